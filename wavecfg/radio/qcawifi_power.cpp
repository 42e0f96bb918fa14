// SSID count pass and power and timing pass of wavecfg qcawifi.
#include <cstdio>
#include <cstring>

#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
#include "util.h"

namespace qcawifi {

int count_pass(int r)
{
    int n = 0;
    for (int j = 0; j < VAP_COUNT; ++j)
        if (uci_read("uci get qcawifi.wlan%d.vap%d_enable 2>/dev/null", r, j)[0] == '1')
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

void power_pass(int r)
{
    const char *percent = tx_power_percent(uci_read("uci get qcawifi.wlan%d.txpower 2>/dev/null", r));
    nvram_bufset(r, "PERCENTAGEenable", "1");
    nvram_bufset(r, "TxPower", percent);
    for (const CopiedOption &t : TIMING_OPTIONS)
        nvram_bufset(r, t.key, uci_read("uci get qcawifi.wlan%d.%s 2>/dev/null", r, t.option));
}

}  // namespace qcawifi
