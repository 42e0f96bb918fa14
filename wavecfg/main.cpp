// wavecfg: one command per run, chosen by the first argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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

// Every command maps UCI options, read through `uci` command lines, onto the
// driver. Without the tool each option would read as missing and a command
// would overwrite good settings with defaults, so then none runs at all.
// Looks `uci` up as the shell does (PATH, else the shell's default path).
bool uci_tool_found()
{
    const char *path = getenv("PATH");
    if (!path)
        path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    while (*path) {
        size_t len = strcspn(path, ":");
        char file[256];
        int n = snprintf(file, sizeof file, "%.*s/uci", static_cast<int>(len), len ? path : ".");
        if (n > 0 && static_cast<size_t>(n) < sizeof file && access(file, X_OK) == 0)
            return true;
        path += len;
        if (*path == ':')
            path++;
    }
    return false;
}

bool names_a_command(const char *word)
{
    for (const CommandEntry *row = kCommands; row->name; row++)
        if (strcmp(row->name, word) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && names_a_command(argv[1]) && !uci_tool_found()) {
        fputs("wavecfg: uci: not found, nothing done\n", stderr);
        return 0;
    }
    settings_lock_use(SETTINGS_LOCK_FILE);
    dispatch_family(kTopLevel, argc, argv);
    return 0;
}
