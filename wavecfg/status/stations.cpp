// Station reports: the station list and the client count of one radio.
//   wavecfg stainfo <2_4G|5G>
//   wavecfg clients <2_4G|5G>
#include "cmdtable.h"
#include "commands.h"

namespace {

// The handlers get the band as token 0.
int stations_info(int, char **) { return 0; }  // not built yet
int stations_count(int, char **) { return 0; }  // not built yet

constexpr CommandEntry kStationCommands[] = {
    {"stainfo", "wireless sta info", stations_info},
    {"clients", "wireless client count", stations_count},
    {nullptr, nullptr, nullptr},
};

// The command word itself (token 0) picks the row. Hint and usage go to
// standard output, where the callers of these reports read.
constexpr CommandFamily kStations{
    .rows = kStationCommands,
    .min_tokens = 2,
    .help_token = 0,
    .match_token = 0,
    .hint = "please input 2_4G or 5G\n",
    .stream = UsageStream::standard_output,
};

}  // namespace

int cmd_stations(int argc, char **argv) { return dispatch_family(kStations, argc, argv); }
