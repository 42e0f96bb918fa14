// SSID count pass and SSID pass of wavecfg qcawifi.
//
// Every per-VAP pass takes the same VAPs (vap_enabled()), so element s of a
// per-SSID list always belongs to SSID<s+1>.
#include <cstdio>
#include <cstring>

#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
#include "uci/uci_read.h"
#include "util.h"

namespace qcawifi {

namespace {

// One element per SSID, "1" or "0", joined by ';'.
struct FlagList {
    char text[2 * VAP_COUNT] = {};
    size_t len = 0;

    void add(bool on)
    {
        if (len > 0)
            text[len++] = ';';
        text[len++] = on ? '1' : '0';
        text[len] = '\0';
    }
};

bool contains_one(const char *value) { return strchr(value, '1') != nullptr; }

}  // namespace

int count_pass(int r)
{
    int n = 0;
    for (int j = 0; j < VAP_COUNT; ++j)
        if (vap_enabled(uci_read("uci get qcawifi.wlan%d.vap%d_enable 2>/dev/null", r, j)))
            ++n;
    nvram_bufset(r, "WiFiOff", n == 0 ? "1" : "0");

    // Rewritten only when it changes, so an unchanged block stays unchanged.
    if (dec(nvram_bufget(r, "BssidNum")) != n) {
        char count[12];
        snprintf(count, sizeof count, "%d", n);
        nvram_bufset(r, "BssidNum", count);
    }

    const char *sku = strcmp(uci_read("uci -q get mp.sku.enable"), "1") == 0 ? "1" : "0";
    nvram_bufset(r, "SKUenable", sku);
    nvram_bufset(r, "BFBACKOFFenable", sku);
    return n;
}

void ssid_pass(int r)
{
    FlagList hide;
    FlagList isolate;
    int k = 0;
    for (int j = 0; j < VAP_COUNT; ++j) {
        if (!vap_enabled(uci_read("uci get qcawifi.wlan%d.vap%d_enable", r, j)))
            continue;
        char ssid[SSID_MAX + 1];
        copy_text(ssid, uci_read("uci get qcawifi.wlan%d.vap%d_ssid 2>/dev/null", r, j),
                  sizeof ssid);
        bool hidden = contains_one(uci_read("uci get qcawifi.wlan%d.vap%d_hidden 2>/dev/null", r, j));
        bool isolated =
            contains_one(uci_read("uci get qcawifi.wlan%d.vap%d_isolate 2>/dev/null", r, j));

        ++k;
        nvram_bufset(r, racat("SSID", k), ssid);
        hide.add(hidden);
        isolate.add(isolated);
        nvram_bufset(r, "HideSSID", hide.text);
        nvram_bufset(r, "NoForwarding", isolate.text);
        nvram_bufset(r, "NoForwardingBTNBSSID", isolate.text);
    }
}

}  // namespace qcawifi
