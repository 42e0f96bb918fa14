// wps_profile: carries the credential a client interface obtained by WPS
// into the settings block and UCI.
//   wavecfg wps_profile <apcli_2g|apcli_5g>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdtable.h"
#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "uci/radio_ifname.h"
#include "uci/shell_uci.h"
#include "util.h"
#include "wps/wlan_wps.h"
#include "wps/wsc_record.h"

namespace {

// Authentication types of Wi-Fi Simple Configuration.
struct AuthType {
    uint16_t value;
    const char *mode;    // ApCliAuthMode
    const char *prefix;  // start of the client encryption name
};
// Looked up by exact value, so a combined value such as 0x0022 needs its own row and is never
// split into bits. SHARED, WPA and WPA2 add no prefix, so their client encryption name is only the
// cipher suffix.
constexpr AuthType kAuthTypes[] = {
    {0x0002, "WPAPSK", "psk+"},
    {0x0004, "SHARED", ""},
    {0x0008, "WPA", ""},
    {0x0010, "WPA2", ""},
    {0x0020, "WPA2PSK", "psk2+"},
    {0x0022, "WPAPSKWPA2PSK", "psk2+"},
};
// Used for any auth value missing from kAuthTypes, including 0: the driver gets OPEN and the
// client encryption name starts with none.
constexpr AuthType kAuthOther = {0, "OPEN", "none"};

// Checked together with WSC_ENCR_TKIP after the table lookups to move the client to mixed mode.
constexpr uint16_t AUTH_WPAPSK = 0x0002;

// Encryption types of Wi-Fi Simple Configuration.
enum class KeyUse { wpa, wep, none };
// One row per encryption type: the driver setting, the suffix appended to the auth prefix to form
// the UCI encryption name, and how the key is stored.
struct EncrType {
    uint16_t value;
    const char *type;    // ApCliEncrypType
    const char *suffix;  // end of the client encryption name
    KeyUse key;
};
// Example: auth 0x0020 with WSC_ENCR_AES gives ApCliAuthMode WPA2PSK, ApCliEncrypType AES and the
// UCI name psk2+aes.
constexpr EncrType kEncrTypes[] = {
    {WSC_ENCR_TKIP, "TKIP", "tkip", KeyUse::wpa},
    {WSC_ENCR_AES, "AES", "aes", KeyUse::wpa},
    {WSC_ENCR_TKIPAES, "TKIPAES", "both", KeyUse::wpa},
    {0x0002, "WEP", "", KeyUse::wep},
};
// For unknown encryption types no key is written or returned, and the encryption name stays the
// bare auth prefix.
constexpr EncrType kEncrOther = {0, "NONE", "", KeyUse::none};

// Returns a reference into the static tables, so the result outlives the call; the first matching
// row wins.
const AuthType &auth_type(uint16_t value)
{
    for (const AuthType &a : kAuthTypes)
        if (a.value == value)
            return a;
    return kAuthOther;
}

const EncrType &encr_type(uint16_t value)
{
    for (const EncrType &e : kEncrTypes)
        if (e.value == value)
            return e;
    return kEncrOther;
}

// "%s:%s\t" console items of the trace line.
void trace(const char *name, const char *value) { console_printf("%s:%s\t", name, value); }

// The client settings of radio `radio`'s block; returns the client key (the
// WPA key, else empty) and builds the client encryption name.
const char *write_client_block(int radio, const WscCredential &cred, char *encryption, size_t size)
{
    // Paired with nvram_close at the end; nothing between them returns early.
    nvram_init(radio);
    // A ';' in the SSID would spill into the next field of the list.
    set_list_field(radio, 0, "ApCliSsid", cred.ssid);
    // Element 0 of each per-SSID list holds the client's entry.
    set_nth_value_flash(radio, 0, "ApCliEnable", "1");

    const AuthType &auth = auth_type(cred.auth);
    trace("AuthMode", auth.mode);
    set_nth_value_flash(radio, 0, "ApCliAuthMode", auth.mode);
    // Starts the UCI encryption name with the auth prefix; only the wpa case appends a cipher
    // suffix.
    copy_text(encryption, auth.prefix, size);

    // Stays empty for WEP and open credentials, so UCI sta_key and any repeater passphrase are set
    // to the empty text.
    const char *client_key = "";
    const EncrType &encr = encr_type(cred.encr);
    switch (encr.key) {
    case KeyUse::wpa:
        trace("EncrypType", encr.type);
        trace("DefaultKeyID", "2");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", encr.type);
        set_nth_value_flash(radio, 0, "ApCliDefaultKeyID", "2");
        // Appends within the room left, counting the terminator: psk2+both is 9 characters, inside
        // the caller's 16-byte buffer.
        strncat(encryption, encr.suffix, size - strlen(encryption) - 1);
        // Points into cred, so the returned key lives only as long as the caller's credential.
        client_key = cred.key;
        nvram_bufset(radio, "ApCliWPAPSK", cred.key);
        break;
    case KeyUse::wep: {
        trace("EncrypType", "WEP");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", "WEP");
        // Ten or 26 characters are hexadecimal keys, anything else ASCII.
        const char *key_type = cred.key_length == 10 || cred.key_length == 26 ? "0" : "1";
        static constexpr const char *kTypeItems[] = {"Key1Type", "Key2Type", "Key3Type", "Key4Type"};
        static constexpr const char *kTypeKeys[] = {"ApCliKey1Type", "ApCliKey2Type", "ApCliKey3Type",
                                                    "ApCliKey4Type"};
        for (const char *item : kTypeItems)
            trace(item, key_type);
        for (const char *key : kTypeKeys)
            set_nth_value_flash(radio, 0, key, key_type);
        // An index outside 1..4 leaves the default key ID and key strings unchanged. Otherwise '0'
        // + index gives one digit, so index 3 writes ApCliKey3Str and default ID 3.
        if (cred.key_index >= 1 && cred.key_index <= 4) {
            char id[2] = {static_cast<char>('0' + cred.key_index), '\0'};
            char key_name[16];
            snprintf(key_name, sizeof key_name, "ApCliKey%sStr", id);
            trace("DefaultKeyID", id);
            set_nth_value_flash(radio, 0, "ApCliDefaultKeyID", id);
            nvram_bufset(radio, key_name, cred.key);
        }
        break;
    }
    // No key setting is touched for an open network.
    case KeyUse::none:
        trace("EncrypType", "NONE");
        trace("DefaultKeyID", "1");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", "NONE");
        set_nth_value_flash(radio, 0, "ApCliDefaultKeyID", "1");
        break;
    }

    // A WPA-PSK/TKIP upstream is joined in mixed mode; UCI keeps psk+tkip.
    if (cred.auth == AUTH_WPAPSK && cred.encr == WSC_ENCR_TKIP) {
        trace("AuthMode", "WPAPSKWPA2PSK");
        trace("EncrypType", "TKIPAES");
        // Written after the switch, so these replace the WPAPSK and TKIP values the tables
        // produced.
        set_nth_value_flash(radio, 0, "ApCliAuthMode", "WPAPSKWPA2PSK");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", "TKIPAES");
    }
    nvram_commit(radio);
    nvram_close(radio);
    return client_key;
}

// Indexed by radio number; the repeater path writes these sections rather than the one found from
// the interface name.
constexpr const char *kRadioSections[] = {"wlan0", "wlan1"};

// A repeater offers the upstream network's name and passphrase on its own
// first SSID.
void write_repeater_ssid(const char *section, const char *other, const char *ssid,
                         const char *encryption, const char *client_key)
{
    // Only the radio whose client joined keeps its section enabled.
    qcawifi_uci_set(section, "enable", "1");
    qcawifi_uci_set(other, "enable", "0");
    qcawifi_uci_set(section, "vap0_ssid", ssid);

    struct PskPrefix {
        const char *prefix;
        const char *security;
    };
    // The cipher is whatever follows the prefix. tkip stays tkip, and aes, both or nothing all map
    // to aes. For example, psk+tkip gives wpa_psk with tkip.
    static constexpr PskPrefix kPsk[] = {{"psk2+", "wpa2_psk"}, {"psk+", "wpa_psk"}};
    for (const PskPrefix &p : kPsk) {
        size_t n = strlen(p.prefix);
        if (strncmp(encryption, p.prefix, n) != 0)
            continue;
        const char *cipher = encryption + n;
        console_printf("%s[%d] %s %s\n", "apcli_get_wps_status", __LINE__, encryption, cipher);
        qcawifi_uci_set(section, "vap0_security", p.security);
        qcawifi_uci_set(section, "vap0_psk_cipher_type", strcmp(cipher, "tkip") == 0 ? "tkip" : "aes");
        qcawifi_uci_set(section, "vap0_psk_pass_phrase", client_key);
        return;
    }
    // Names without a known prefix, such as aes alone or the empty name of a WEP credential, match
    // no branch and leave the section's security as it was.
    if (strncmp(encryption, "none", 4) == 0) {
        qcawifi_uci_set(section, "vap0_security", "disable");
        qcawifi_uci_set(section, "vap0_psk_cipher_type", "");
    }
}

// Gets the client selector as token 0.
int apcli_get_wps_status(int, char **argv)
{
    // Any selector other than apcli_2g is taken as radio 1.
    int radio = strcmp(argv[0], "apcli_2g") == 0 ? 0 : 1;
    int other = 1 - radio;
    RadioIfname own_if = radio_ifname(radio, "sta_ifname");
    RadioIfname other_if = radio_ifname(other, "sta_ifname");
    char own_section[UCI_NAME_BUF], other_section[UCI_NAME_BUF];
    qcawifi_section_of(own_if.text, own_section);
    qcawifi_section_of(other_if.text, other_section);

    // Runs before the status check, so the other radio's upstream SSID is cleared even when no
    // credential is applied.
    qcawifi_uci_set(other_section, "sta_ssid", "");
    char mode[UCI_NAME_BUF];
    operation_mode(mode);

    // Stops unless the last exchange completed and the interface name contains apcli.
    if (getWscStatus(own_if.text) != WSC_STATUS_COMPLETED || !strstr(own_if.text, "apcli"))
        return 0;

    // Allocated at WSC_PROFILE_SIZE, the size that wsc_applied_credential's offsets assume. It is
    // freed as soon as the credential has been copied out.
    auto *record = static_cast<unsigned char *>(malloc(WSC_PROFILE_SIZE));
    if (!record) {
        // errno is kept across console_write so that perror reports the allocation failure.
        int err = errno;
        console_write("\"apcli_get_wps_status\":\"NG\"}");
        errno = err;
        perror("malloc wsc_profile");
        return 0;
    }
    getWscProfile(own_if.text, record);
    int32_t count;
    uint32_t index;
    WscCredential cred;
    // False when the record's applied index lies outside the slots; then nothing is written.
    bool applied = wsc_applied_credential(record, count, index, cred);
    free(record);
    if (!applied)
        return 0;

    console_printf("\"profile_cnt\":\"%d\",", count);
    console_printf("\"profile_idx\":\"%d\",", static_cast<int>(index));
    console_printf("SSID:%s\t", cred.ssid);

    char encryption[16];
    const char *client_key = write_client_block(radio, cred, encryption, sizeof encryption);
    console_write("\n");
    console_write("apcli_get_wps_status:OK\n");

    qcawifi_uci_set(own_section, "sta_ssid", cred.ssid);
    qcawifi_uci_set(own_section, "sta_encryption", encryption);
    qcawifi_uci_set(own_section, "sta_key", client_key);
    // Exactly one radio keeps its client enabled: the one that ran the exchange.
    qcawifi_uci_set("wlan0", "sta_enable", radio == 0 ? "1" : "0");
    qcawifi_uci_set("wlan1", "sta_enable", radio == 1 ? "1" : "0");

    // The channel goes to the client's own section, or in repeater mode to the radio's wlanN
    // section.
    const char *channel_section = own_section;
    if (strcmp(mode, "repeater") == 0) {
        channel_section = kRadioSections[radio];
        write_repeater_ssid(kRadioSections[radio], kRadioSections[other], cred.ssid, encryption,
                            client_key);
    }
    qcawifi_uci_set(channel_section, "sta_channel", "auto");
    // Commits every UCI change made above in one step. The settings block was already committed
    // inside write_client_block.
    system("uci commit");
    return 0;
}

constexpr CommandEntry kWpsProfileCommands[] = {
    {"wps_profile", "wireless wps profile", apcli_get_wps_status},
    {nullptr, nullptr, nullptr},
};

// Null-terminated list of the values the guard token may take.
constexpr const char *kSelectors[] = {"apcli_2g", "apcli_5g", nullptr};
constexpr const char *kUsageTail[] = {
    "\twavecfg wps_profile apcli_2g\n",
    "\twavecfg wps_profile apcli_5g\n",
    nullptr,
};

// Token 0 is always "wps_profile", so the row matches whenever the selector
// (token 1) is one of the two clients.
constexpr CommandFamily kWpsProfile{
    .rows = kWpsProfileCommands,
    .min_tokens = 2,
    .help_token = 0,
    .match_token = 0,
    .guard_token = 1,
    .guard_values = kSelectors,
    .hint = "please input apcli_2g or apcli_5g\n",
    .usage_tail = kUsageTail,
};

}  // namespace

// Argument count checks, selector checks and usage output all come from dispatch_family with
// kWpsProfile.
int cmd_wps_profile(int argc, char **argv) { return dispatch_family(kWpsProfile, argc, argv); }
