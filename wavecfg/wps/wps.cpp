// wps: Wi-Fi Protected Setup control.
//   wavecfg wps <2_4G|5G> <sub-command> [argument]
#include "cmdtable.h"
#include "commands.h"

namespace {

// Sub-command handlers get the band as token 0, the sub-command word as
// token 1 and their own arguments from token 2 on.
int wps_disabled(int, char **) { return 0; }  // not built yet
int wps_pbc_start(int, char **) { return 0; }  // not built yet
int wps_pin_start(int, char **) { return 0; }  // not built yet
int wps_get_pincode(int, char **) { return 0; }  // not built yet
int wps_result(int, char **) { return 0; }  // not built yet
int wps_uuid(int, char **) { return 0; }  // not built yet

constexpr CommandEntry kWpsCommands[] = {
    {"wps_disabled", "enabled/disabled wps function", wps_disabled},
    {"pbc_start", "start wps pbc", wps_pbc_start},
    {"pin_start", "start wps pin", wps_pin_start},
    {"get_pincode", "start wps pin", wps_get_pincode},
    {"wps_restult", "start wps status", wps_result},
    {"uuid", "generate uuid for wireless", wps_uuid},
    {nullptr, nullptr, nullptr},
};

constexpr CommandFamily kWps{
    .rows = kWpsCommands,
    .min_tokens = 3,
    .help_token = 1,
    .match_token = 2,
    .hint = "please input 2_4G or 5G\n",
};

}  // namespace

int cmd_wps(int argc, char **argv) { return dispatch_family(kWps, argc, argv); }
