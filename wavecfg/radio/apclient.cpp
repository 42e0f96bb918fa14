// apclient: repeater, client (converter), site survey and WDS operation.
//   wavecfg apclient <sub-command> <2_4G|5G> ...
#include "cmdtable.h"
#include "commands.h"

namespace {

// Sub-command handlers get the sub-command word as token 0 and the band as
// token 1.
int apclient_repeater(int, char **) { return 0; }  // not built yet
int apclient_converter(int, char **) { return 0; }  // not built yet
int apclient_scan(int, char **) { return 0; }  // not built yet
int apclient_wds(int, char **) { return 0; }  // not built yet

constexpr CommandEntry kApclientCommands[] = {
    {"repeater", "repeater mode", apclient_repeater},
    {"converter", "STA  mode", apclient_converter},
    {"scan", "scan ssid", apclient_scan},
    {"wds", "wds  mode", apclient_wds},
    {nullptr, nullptr, nullptr},
};

constexpr CommandFamily kApclient{
    .rows = kApclientCommands,
    .min_tokens = 3,
    .help_token = 1,
    .match_token = 1,
    .hint = "please input 2_4G or 5G\n",
};

}  // namespace

int cmd_apclient(int argc, char **argv) { return dispatch_family(kApclient, argc, argv); }
