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
#include "radio_ifname.h"
#include "shell_uci.h"
#include "util.h"
#include "wps/wlan_wps.h"

namespace {

// The WSC profile record getWscProfile() fills, in the platform's byte order.
constexpr size_t WSC_PROFILE_SIZE = 936;
constexpr size_t PROFILE_COUNT_AT = 0;
constexpr size_t PROFILE_INDEX_AT = 4;
constexpr size_t CREDENTIALS_AT = 8;
constexpr uint32_t CREDENTIAL_SLOTS = 8;
constexpr size_t CREDENTIAL_SIZE = 116;
static_assert(CREDENTIALS_AT + CREDENTIAL_SLOTS * CREDENTIAL_SIZE == WSC_PROFILE_SIZE);

// Fields of one credential.
constexpr size_t SSID_AT = 4;
constexpr size_t SSID_SIZE = 32;
constexpr size_t AUTH_TYPE_AT = 36;
constexpr size_t ENCR_TYPE_AT = 38;
constexpr size_t KEY_AT = 40;
constexpr size_t KEY_SIZE = 64;
constexpr size_t KEY_LENGTH_AT = 104;
constexpr size_t KEY_INDEX_AT = 112;

// Authentication types of Wi-Fi Simple Configuration.
struct AuthType {
    uint16_t value;
    const char *mode;    // ApCliAuthMode
    const char *prefix;  // start of the client encryption name
};
constexpr AuthType kAuthTypes[] = {
    {0x0002, "WPAPSK", "psk+"},
    {0x0004, "SHARED", ""},
    {0x0008, "WPA", ""},
    {0x0010, "WPA2", ""},
    {0x0020, "WPA2PSK", "psk2+"},
    {0x0022, "WPAPSKWPA2PSK", "psk2+"},
};
constexpr AuthType kAuthOther = {0, "OPEN", "none"};

constexpr uint16_t AUTH_WPAPSK = 0x0002;

// Encryption types of Wi-Fi Simple Configuration.
enum class KeyUse { wpa, wep, none };
struct EncrType {
    uint16_t value;
    const char *type;    // ApCliEncrypType
    const char *suffix;  // end of the client encryption name
    KeyUse key;
};
constexpr EncrType kEncrTypes[] = {
    {0x0004, "TKIP", "tkip", KeyUse::wpa},
    {0x0008, "AES", "aes", KeyUse::wpa},
    {0x000C, "TKIPAES", "both", KeyUse::wpa},
    {0x0002, "WEP", "", KeyUse::wep},
};
constexpr EncrType kEncrOther = {0, "NONE", "", KeyUse::none};

constexpr uint16_t ENCR_TKIP = 0x0004;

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

template <typename T>
T field(const unsigned char *at)
{
    T v;
    memcpy(&v, at, sizeof v);
    return v;
}

// Text of a fixed field: up to its first NUL, at most `max` bytes.
void field_text(char *out, const unsigned char *at, size_t max)
{
    size_t n = 0;
    while (n < max && at[n] != '\0')
        ++n;
    memcpy(out, at, n);
    out[n] = '\0';
}

// The credential the client applied, as the import uses it.
struct Credential {
    char ssid[SSID_SIZE + 1];
    uint16_t auth;
    uint16_t encr;
    char key[KEY_SIZE + 1];  // WPA: key-length bytes; WEP: up to the NUL
    uint16_t key_length;
    uint8_t key_index;
};

Credential credential_at(const unsigned char *c)
{
    Credential cred{};
    field_text(cred.ssid, c + SSID_AT, SSID_SIZE);
    cred.auth = field<uint16_t>(c + AUTH_TYPE_AT);
    cred.encr = field<uint16_t>(c + ENCR_TYPE_AT);
    cred.key_length = field<uint16_t>(c + KEY_LENGTH_AT);
    cred.key_index = c[KEY_INDEX_AT];
    size_t len = encr_type(cred.encr).key == KeyUse::wpa
                     ? (cred.key_length < KEY_SIZE ? cred.key_length : KEY_SIZE)
                     : KEY_SIZE;
    // Either way a NUL inside the key ends the text: nothing behind it can
    // reach a setting or UCI.
    field_text(cred.key, c + KEY_AT, len);
    return cred;
}

// "%s:%s\t" console items of the trace line.
void trace(const char *name, const char *value) { console_printf("%s:%s\t", name, value); }

// The client settings of radio `radio`'s block; returns the client key (the
// WPA key, else empty) and builds the client encryption name.
const char *write_client_block(int radio, const Credential &cred, char *encryption, size_t size)
{
    nvram_init(radio);
    // A ';' in the SSID would spill into the next field of the list.
    set_list_field(radio, 0, "ApCliSsid", cred.ssid);
    set_nth_value_flash(radio, 0, "ApCliEnable", "1");

    const AuthType &auth = auth_type(cred.auth);
    trace("AuthMode", auth.mode);
    set_nth_value_flash(radio, 0, "ApCliAuthMode", auth.mode);
    copy_text(encryption, auth.prefix, size);

    const char *client_key = "";
    const EncrType &encr = encr_type(cred.encr);
    switch (encr.key) {
    case KeyUse::wpa:
        trace("EncrypType", encr.type);
        trace("DefaultKeyID", "2");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", encr.type);
        set_nth_value_flash(radio, 0, "ApCliDefaultKeyID", "2");
        strncat(encryption, encr.suffix, size - strlen(encryption) - 1);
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
    case KeyUse::none:
        trace("EncrypType", "NONE");
        trace("DefaultKeyID", "1");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", "NONE");
        set_nth_value_flash(radio, 0, "ApCliDefaultKeyID", "1");
        break;
    }

    // A WPA-PSK/TKIP upstream is joined in mixed mode; UCI keeps psk+tkip.
    if (cred.auth == AUTH_WPAPSK && cred.encr == ENCR_TKIP) {
        trace("AuthMode", "WPAPSKWPA2PSK");
        trace("EncrypType", "TKIPAES");
        set_nth_value_flash(radio, 0, "ApCliAuthMode", "WPAPSKWPA2PSK");
        set_nth_value_flash(radio, 0, "ApCliEncrypType", "TKIPAES");
    }
    nvram_commit(radio);
    nvram_close(radio);
    return client_key;
}

constexpr const char *kRadioSections[] = {"wlan0", "wlan1"};

// A repeater offers the upstream network's name and passphrase on its own
// first SSID.
void write_repeater_ssid(const char *section, const char *other, const char *ssid,
                         const char *encryption, const char *client_key)
{
    qcawifi_uci_set(section, "enable", "1");
    qcawifi_uci_set(other, "enable", "0");
    qcawifi_uci_set(section, "vap0_ssid", ssid);

    struct PskPrefix {
        const char *prefix;
        const char *security;
    };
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
    if (strncmp(encryption, "none", 4) == 0) {
        qcawifi_uci_set(section, "vap0_security", "disable");
        qcawifi_uci_set(section, "vap0_psk_cipher_type", "");
    }
}

// Gets the client selector as token 0.
int apcli_get_wps_status(int, char **argv)
{
    int radio = strcmp(argv[0], "apcli_2g") == 0 ? 0 : 1;
    int other = 1 - radio;
    RadioIfname own_if = radio_ifname(radio, "sta_ifname");
    RadioIfname other_if = radio_ifname(other, "sta_ifname");
    char own_section[UCI_NAME_BUF], other_section[UCI_NAME_BUF];
    qcawifi_section_of(own_if.text, own_section);
    qcawifi_section_of(other_if.text, other_section);

    qcawifi_uci_set(other_section, "sta_ssid", "");
    char mode[UCI_NAME_BUF];
    operation_mode(mode);

    if (getWscStatus(own_if.text) != WSC_STATUS_COMPLETED || !strstr(own_if.text, "apcli"))
        return 0;

    auto *record = static_cast<unsigned char *>(malloc(WSC_PROFILE_SIZE));
    if (!record) {
        int err = errno;
        console_write("\"apcli_get_wps_status\":\"NG\"}");
        errno = err;
        perror("malloc wsc_profile");
        return 0;
    }
    getWscProfile(own_if.text, record);
    int32_t count = field<int32_t>(record + PROFILE_COUNT_AT);
    uint32_t index = field<uint32_t>(record + PROFILE_INDEX_AT);
    // The applied index names one of the eight slots; anything else points
    // outside the record and is not used.
    if (index >= CREDENTIAL_SLOTS) {
        free(record);
        return 0;
    }
    Credential cred = credential_at(record + CREDENTIALS_AT + CREDENTIAL_SIZE * index);
    free(record);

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
    qcawifi_uci_set("wlan0", "sta_enable", radio == 0 ? "1" : "0");
    qcawifi_uci_set("wlan1", "sta_enable", radio == 1 ? "1" : "0");

    const char *channel_section = own_section;
    if (strcmp(mode, "repeater") == 0) {
        channel_section = kRadioSections[radio];
        write_repeater_ssid(kRadioSections[radio], kRadioSections[other], cred.ssid, encryption,
                            client_key);
    }
    qcawifi_uci_set(channel_section, "sta_channel", "auto");
    system("uci commit");
    return 0;
}

constexpr CommandEntry kWpsProfileCommands[] = {
    {"wps_profile", "wireless wps profile", apcli_get_wps_status},
    {nullptr, nullptr, nullptr},
};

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

int cmd_wps_profile(int argc, char **argv) { return dispatch_family(kWpsProfile, argc, argv); }
