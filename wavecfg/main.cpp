// wavecfg: one command per run, chosen by the first argument.
#include <cstdio>
#include <cstring>

#include "cmdtable.h"
#include "commands.h"
#include "nvram/settings_lock.h"

namespace {

constexpr CommandEntry kCommands[] = {
    {"init", "wireless init", cmd_init, UciUse::reads},
    {"basic", "wireless basic", cmd_basic, UciUse::reads},
    {"security", "wireless security", cmd_security, UciUse::reads},
    {"advance", "wireless advacne", cmd_advance, UciUse::family},
    {"wps", "wireless wps", cmd_wps, UciUse::family},
    {"apclient", "wireless repeater and client mode", cmd_apclient, UciUse::family},
    {"stainfo", "wireless stainfo", cmd_stations, UciUse::family},
    {"clients", "wireless client count", cmd_stations, UciUse::family},
    {"default", "wireless default", cmd_default, UciUse::none},
    {"qcawifi", "qcawifi config", cmd_qcawifi, UciUse::reads},
    {"mp", "for mp function", cmd_mp, UciUse::family},
    {"wps_profile", "wireless wps_profile", cmd_wps_profile, UciUse::family},
    {nullptr, nullptr, nullptr},
};

// Token 0 is the program name: no command word, "help" or an unknown word
// all print the usage text on the console.
constexpr CommandFamily kTopLevel{
    .rows = kCommands,
    .min_tokens = 2,
    .help_token = 1,
    .match_token = 1,
};

}  // namespace

int main(int argc, char **argv)
{
    // Not a command word: the table's usage texts stay as they are.
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        fputs("wavecfg " WAVE_VERSION "\n", stdout);
        return 0;
    }
    settings_lock_use(SETTINGS_LOCK_FILE);
    dispatch_family(kTopLevel, argc, argv);
    return 0;
}
