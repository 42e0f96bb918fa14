// advance: one advanced radio setting from UCI into the radio's block.
//   wavecfg advance <2_4G|5G> <tx_power|mcastenhance>
#include <cstring>

#include "cmdtable.h"
#include "commands.h"
#include "libutils.h"
#include "nvram/nvram_env.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

// First character of wireless.wifiN.txpower -> TxPower percentage.
struct TxPowerLevel {
    char first;
    const char *percentage;
};
constexpr TxPowerLevel kTxPowerLevels[] = {
    {'\0', "100"},  // option missing or empty
    {'0', "100"},
    {'1', "60"},
    {'2', "30"},
    {'3', "15"},
};
constexpr const char *kTxPowerOther = "9";

const char *tx_percentage(const char *txpower)
{
    for (const TxPowerLevel &level : kTxPowerLevels)
        if (txpower[0] == level.first)
            return level.percentage;
    return kTxPowerOther;
}

// Handlers get the band as token 0 and the sub-command word as token 1.
int advance_tx_power(int, char **argv)
{
    int radio = check_nvram_id(argv[0]);
    if (radio != 0 && radio != 1)
        return 0;
    const char *percentage = tx_percentage(uci_read("uci get wireless.wifi%d.txpower 2>/dev/null", radio));
    nvram_bufset(radio, "PERCENTAGEenable", "1");
    nvram_bufset(radio, "TxPower", percentage);
    nvram_commit(radio);
    return 0;
}

int advance_mcastenhance(int, char **argv)
{
    int radio = check_nvram_id(argv[0]);
    if (radio != 0 && radio != 1)
        return 0;
    const char *enable = uci_read("uci get qcawifi.wlan%d.multicast_stream_enable 2>/dev/null", radio);
    nvram_bufset(radio, "M2UEnabled", strcmp(enable, "0") == 0 ? "0" : "1");
    nvram_commit(radio);
    return 0;
}

constexpr CommandEntry kAdvanceCommands[] = {
    {"tx_power", "wireless power", advance_tx_power},
    {"mcastenhance", "Muiticast to unicast", advance_mcastenhance},
    {nullptr, nullptr, nullptr},
};

// wavecfg advance BAND SUB: band is token 1, the sub-command token 2.
constexpr CommandFamily kAdvance{
    .rows = kAdvanceCommands,
    .min_tokens = 3,
    .help_token = 1,
    .match_token = 2,
    .hint = "please input 2_4G or 5G\n",
};

}  // namespace

int cmd_advance(int argc, char **argv) { return dispatch_family(kAdvance, argc, argv); }
