// SSID pass and MAC filter pass of wavecfg qcawifi.
//
// The two passes disagree on which VAPs count, and both rules are kept on
// purpose: the SSID pass (like the SSID count) takes a VAP only when its
// enable value begins with '1'; the MAC filter pass (like the security pass)
// skips a VAP only when the value begins with '0', so an empty or missing
// enable value still takes a filter number.
#include <cstdio>
#include <cstring>

#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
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

void ssid_pass(int r)
{
    FlagList hide;
    FlagList isolate;
    int k = 0;
    for (int j = 0; j < VAP_COUNT; ++j) {
        if (uci_read("uci get qcawifi.wlan%d.vap%d_enable", r, j)[0] != '1')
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

void macfilter_pass(int r)
{
    int m = 0;
    for (int j = 0; j < VAP_COUNT; ++j) {
        if (uci_read("uci get qcawifi.wlan%d.vap%d_enable 2>/dev/null", r, j)[0] == '0')
            continue;
        const char *policy =
            mac_policy(uci_read("uci get qcawifi.wlan%d.vap%d_macfilter 2>/dev/null", r, j));
        nvram_bufset(r, racat("AccessPolicy", m), policy);

        char acl[MACLIST_MAX + 1];
        acl_from_maclist(uci_read("uci get qcawifi.wlan%d.vap%d_maclist 2>/dev/null", r, j), acl,
                         sizeof acl);
        nvram_bufset(r, racat("AccessControlList", m), acl);
        ++m;
    }
}

}  // namespace qcawifi
