// wavecfg: one command per run, chosen by the first argument.
#include "cmdtable.h"
#include "commands.h"
#include "nvram/settings_lock.h"

namespace {

constexpr CommandEntry kCommands[] = {
    {"init", "wireless init", cmd_init},
    {"basic", "wireless basic", cmd_basic},
    {"security", "wireless security", cmd_security},
    {"advance", "wireless advacne", cmd_advance},
    {"wps", "wireless wps", cmd_wps},
    {"apclient", "wireless repeater and client mode", cmd_apclient},
    {"stainfo", "wireless stainfo", cmd_stations},
    {"clients", "wireless client count", cmd_stations},
    {"default", "wireless default", cmd_default},
    {"qcawifi", "qcawifi config", cmd_qcawifi},
    {"mp", "for mp function", cmd_mp},
    {"wps_profile", "wireless wps_profile", cmd_wps_profile},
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
    settings_lock_use(SETTINGS_LOCK_FILE);
    dispatch_family(kTopLevel, argc, argv);
    return 0;
}
