// MAC filter pass of wavecfg qcawifi: per SSID, its access policy and list.
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
#include "uci/uci_read.h"
#include "util.h"

namespace qcawifi {

// m numbers the enabled VAPs only: with vap0 off and vap1 on, vap1's policy and list go under
// index 0, so disabled VAPs leave no gaps in the driver's per-SSID settings.
void macfilter_pass(int r)
{
    int m = 0;
    for (int j = 0; j < VAP_COUNT; ++j) {
        if (!vap_enabled(uci_read("uci get qcawifi.wlan%d.vap%d_enable 2>/dev/null", r, j)))
            continue;
        const char *policy =
            mac_policy(uci_read("uci get qcawifi.wlan%d.vap%d_macfilter 2>/dev/null", r, j));
        nvram_bufset(r, racat("AccessPolicy", m), policy);

        // One byte past MACLIST_MAX holds the terminator; longer lists are cut after a whole
        // address.
        char acl[MACLIST_MAX + 1];
        acl_from_maclist(uci_read("uci get qcawifi.wlan%d.vap%d_maclist 2>/dev/null", r, j), acl,
                         sizeof acl);
        nvram_bufset(r, racat("AccessControlList", m), acl);
        ++m;
    }
}

}  // namespace qcawifi
