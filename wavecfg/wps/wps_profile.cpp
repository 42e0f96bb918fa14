// wps_profile: carries the credential a client interface obtained by WPS
// into the settings block and UCI.
//   wavecfg wps_profile <apcli_2g|apcli_5g>
#include "cmdtable.h"
#include "commands.h"

namespace {

// Gets the client selector as token 0.
int apcli_get_wps_status(int, char **) { return 0; }  // not built yet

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
