// apclient: repeater, client (converter), site survey and WDS operation.
//   wavecfg apclient <sub-command> <2_4G|5G>
#include "radio/apclient.h"

#include "cmdtable.h"
#include "commands.h"

namespace {

constexpr CommandEntry kApclientCommands[] = {
    {"repeater", "repeater mode", apclient_link},
    {"converter", "STA  mode", apclient_link},
    {"scan", "scan ssid", apclient_scan},
    {"wds", "wds  mode", apclient_wds},
    {nullptr, nullptr, nullptr},
};

// wavecfg apclient SUB BAND: the sub-command is token 1, the band token 2.
constexpr CommandFamily kApclient{
    .rows = kApclientCommands,
    .min_tokens = 3,
    .help_token = 1,
    .match_token = 1,
    .hint = "please input 2_4G or 5G\n",
};

}  // namespace

int cmd_apclient(int argc, char **argv) { return dispatch_family(kApclient, argc, argv); }
