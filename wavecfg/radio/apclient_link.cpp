// apclient repeater|converter: one radio becomes a client of an upstream
// access point (the ApCli* keys, from qcawifi.wlanN.sta_*), the other radio's
// client link is switched off, and the SSID visibility follows the mode.
#include <cstdlib>
#include <cstring>

#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/apclient.h"
#include "radio/settings.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

// The other radio's client link, written in this order.
constexpr Setting kLinkOff[] = {
    {"ApCliSsid", ""},        {"ApCliAuthMode", ""},     {"ApCliEncrypType", ""},
    {"ApCliWPAPSK", ""},      {"ApCliDefaultKeyID", "1"}, {"ApCliKey1Type", ""},
    {"ApCliKey1Str", ""},     {"ApCliEnable", "0"},
};

// Written last on the client radio: features that do not mix with a client link.
constexpr Setting kClientRadioOff[] = {
    {"HT_BSSCoexistence", "0"},
    {"ETxBfEnCond", "0"},
    {"MUTxRxEnable", "0"},
};

// sta_encryption (exact) -> authentication and cipher of the link. The PSK
// rows carry sta_key as pass phrase; the WEP row takes its key from sta_key1.
struct LinkSecurity {
    const char *encryption;
    const char *auth_mode;
    const char *encryp_type;
    bool psk;
    bool wep;
};
constexpr LinkSecurity kLinkSecurity[] = {
    {"psk+tkip", "WPAPSK", "TKIP", true, false},
    {"psk+aes", "WPAPSK", "AES", true, false},
    {"psk2+aes", "WPA2PSK", "AES", true, false},
    {"wep-shared", "OPEN", "WEP", false, true},
};
constexpr LinkSecurity kLinkOpen = {"", "OPEN", "NONE", false, false};

const LinkSecurity &link_security(const char *encryption)
{
    for (const LinkSecurity &row : kLinkSecurity)
        if (strcmp(encryption, row.encryption) == 0)
            return row;
    return kLinkOpen;
}

// An ASCII WEP key is written "s:KEY" in UCI; anything else is hexadecimal.
constexpr char kAsciiKeyPrefix[] = "s:";

// Copy of one option of qcawifi.<section>, taken before the next read
// reuses the library's buffer. Released with free_all().
char *sta_option(const char *section, const char *option)
{
    return strdup(uci_read("uci get qcawifi.%s.%s 2>/dev/null", section, option));
}

}  // namespace

int apclient_link(int, char **argv)
{
    int radio = check_nvram_id(argv[1]);
    if (radio != 0 && radio != 1)
        return 0;
    int other = 1 - radio;
    const char *section = radio == 0 ? "wlan0" : "wlan1";

    nvram_bufset(other, "HideSSID", "1;1;1");
    nvram_bufset(radio, "HideSSID", "0;0;0");
    if (strcmp(argv[0], "converter") == 0)
        nvram_bufset(radio, "HideSSID", "1;1;1");
    put_settings(other, kLinkOff);

    char *channel = sta_option(section, "sta_channel");
    char *ssid = sta_option(section, "sta_ssid");
    char *encryption = sta_option(section, "sta_encryption");
    const LinkSecurity &sec = link_security(encryption ? encryption : "");
    char *key = sta_option(section, sec.wep ? "sta_key1" : "sta_key");
    if (!channel || !ssid || !encryption || !key) {  // out of memory: leave the radio as it is
        free_all(4, channel, ssid, encryption, key);
        return 0;
    }

    const char *key_type = "";
    const char *key_text = "";
    if (sec.wep) {
        bool ascii = strncmp(key, kAsciiKeyPrefix, strlen(kAsciiKeyPrefix)) == 0;
        key_type = ascii ? "1" : "0";
        key_text = ascii ? key + strlen(kAsciiKeyPrefix) : key;
    }

    nvram_bufset(radio, "Channel", strncmp(channel, "auto", 4) == 0 ? "0" : channel);
    nvram_bufset(radio, "ApCliSsid", ssid);
    nvram_bufset(radio, "ApCliAuthMode", sec.auth_mode);
    nvram_bufset(radio, "ApCliEncrypType", sec.encryp_type);
    nvram_bufset(radio, "ApCliWPAPSK", sec.psk ? key : "");
    nvram_bufset(radio, "ApCliDefaultKeyID", "1");
    nvram_bufset(radio, "ApCliKey1Type", key_type);
    nvram_bufset(radio, "ApCliKey1Str", key_text);
    nvram_bufset(radio, "ApCliEnable", "1");
    put_settings(radio, kClientRadioOff);
    nvram_commit(radio);

    free_all(4, channel, ssid, encryption, key);
    return 0;
}
