// mp: manufacturing commands.
//   wavecfg mp <country|channel|macaddress> [up to four arguments]
#include "cmdtable.h"
#include "commands.h"

namespace {

// The handlers get the sub-command word as token 0.
int mp_country(int, char **) { return 0; }  // not built yet
int mp_channel(int, char **) { return 0; }  // not built yet
int mp_macaddress(int, char **) { return 0; }  // not built yet

constexpr CommandEntry kMpCommands[] = {
    {"country", "wireless country code", mp_country},
    {"channel", "2.4G/5G support channel", mp_channel},
    {"macaddress", "2.4G/5G mac address", mp_macaddress},
    {nullptr, nullptr, nullptr},
};

// No help test and no hint: a missing sub-command or more than six tokens
// print the usage text alone.
constexpr CommandFamily kMp{
    .rows = kMpCommands,
    .min_tokens = 2,
    .max_tokens = 6,
    .match_token = 1,
};

}  // namespace

int cmd_mp(int argc, char **argv) { return dispatch_family(kMp, argc, argv); }
