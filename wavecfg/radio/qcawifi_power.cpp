// Power and timing pass of wavecfg qcawifi.
#include "nvram/nvram_env.h"
#include "radio/qcawifi_map.h"
#include "radio/qcawifi_passes.h"
#include "uci/uci_read.h"
#include "util.h"

namespace qcawifi {

void power_pass(int r)
{
    const char *percent = tx_power_percent(uci_read("uci get qcawifi.wlan%d.txpower 2>/dev/null", r));
    // PERCENTAGEenable is written as "1" on every run, whatever txpower holds, and just before
    // TxPower.
    nvram_bufset(r, "PERCENTAGEenable", "1");
    nvram_bufset(r, "TxPower", percent);
    // Each option is copied unchanged into its key, in table order: rts into RTSThreshold,
    // beacon_interval into BeaconPeriod, and so on.
    for (const CopiedOption &t : TIMING_OPTIONS)
        nvram_bufset(r, t.key, uci_read("uci get qcawifi.wlan%d.%s 2>/dev/null", r, t.option));
}

}  // namespace qcawifi
