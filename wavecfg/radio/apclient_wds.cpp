// apclient wds: the WDS links of one radio from qcawifi.wlanN (switch and
// peers) and qcawifi.wdsN (security). The links know one kind of encryption,
// open WEP with 64-bit keys; any other security runs them unencrypted. The
// block is not committed here: the next commit of the radio stores it.
#include <cstdio>
#include <cstring>

#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/apclient.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

constexpr int kLinks = 4;
constexpr size_t kMacText = 17;  // aa:bb:cc:dd:ee:ff
constexpr char kWepSecurity[] = "wep_open_64_64_64_64";

// The default key number picks the option wep64_key_<d> and so lands in a
// shell command line: only a character that can be part of an option name.
bool key_number_ok(char d)
{
    return (d >= '0' && d <= '9') || (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || d == '_';
}

}  // namespace

int apclient_wds(int, char **argv)
{
    int radio = check_nvram_id(argv[1]);
    if (radio != 0 && radio != 1)
        return 0;
    const char *section = radio == 0 ? "wlan0" : "wlan1";
    const char *wds_section = radio == 0 ? "wds0" : "wds1";

    char enable[4];
    copy_text(enable, uci_read("uci get qcawifi.%s.wds_enable 2>/dev/null", section), sizeof enable);
    if (enable[0] != '1') {
        nvram_bufset(radio, "WdsEnable", "0");
        if (radio == 0)
            nvram_bufset(radio, "G_BAND_256QAM", "1");
        return 0;
    }
    nvram_bufset(radio, "WdsEnable", "3");
    nvram_bufset(radio, "WdsPhyMode", "HTMIX;HTMIX;HTMIX;HTMIX");

    // Each peer cut to a MAC text and followed by ';'.
    char peers[kLinks * (kMacText + 1) + 1] = "";
    size_t used = 0;
    for (int n = 1; n <= kLinks; ++n) {
        const char *mac = uci_read("uci get qcawifi.%s.wds_mac_%d 2>/dev/null", section, n);
        if (!*mac)
            continue;
        size_t len = strnlen(mac, kMacText);
        memcpy(peers + used, mac, len);
        used += len;
        peers[used++] = ';';
        peers[used] = '\0';
    }
    nvram_bufset(radio, "WdsList", peers);

    char security[24];
    copy_text(security, uci_read("uci get qcawifi.%s.security 2>/dev/null", wds_section),
              sizeof security);
    const char *encryp_type = "NONE";
    char key[64] = "";
    if (strcmp(security, kWepSecurity) == 0) {
        encryp_type = "WEP";
        char number[2] = {uci_read("uci get qcawifi.%s.wep_default_key 2>/dev/null", wds_section)[0],
                          '\0'};
        if (!key_number_ok(number[0]))
            number[0] = '\0';
        copy_text(key, uci_read("uci get qcawifi.%s.wep64_key_%s 2>/dev/null", wds_section, number),
                  sizeof key);
    }
    for (int link = 0; link < kLinks; ++link) {
        set_nth_value_flash(radio, link, "WdsEncrypType", encryp_type);
        char name[16];
        snprintf(name, sizeof name, "Wds%dKey", link);
        nvram_bufset(radio, name, key);
    }
    if (radio == 0)
        nvram_bufset(radio, "G_BAND_256QAM", "0");
    return 0;
}
