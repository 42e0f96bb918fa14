/*
 * Routes one level of the command line through a CommandFamily: dispatch_family tests the token
 * count, a help word and an optional guard token, then looks the match token up in the rows, first
 * match first. A matching row runs with the count less one and the vector advanced by one. It does
 * not run if reads_uci says it reads UCI and uci_tool_found finds no executable uci on PATH. Every
 * hint and usage piece goes through put, so the family's stream alone decides between the console
 * and standard output.
 */
#include "cmdtable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "util.h"

namespace {

void put(const CommandFamily &family, const char *text)
{
    if (family.stream == UsageStream::console)
        console_write(text);
    else
        fputs(text, stdout);
}

// Indexes out of range, including the -1 that turns a test off, and null tokens count as no match.
bool token_is(int argc, char **argv, int index, const char *word)
{
    return index >= 0 && index < argc && argv[index] && strcmp(argv[index], word) == 0;
}

bool guard_passes(const CommandFamily &family, int argc, char **argv)
{
    // No guard token or no value list means matching is always allowed.
    if (family.guard_token < 0 || !family.guard_values)
        return true;
    for (const char *const *v = family.guard_values; *v; ++v)
        if (token_is(argc, argv, family.guard_token, *v))
            return true;
    return false;
}

void hint_and_usage(const CommandFamily &family)
{
    if (family.hint)
        put(family, family.hint);
    print_usage(family);
}

bool is_band(const char *token) { return strcmp(token, "2_4G") == 0 || strcmp(token, "5G") == 0; }

// Whether the row, given the handler's tokens, would read UCI.
bool reads_uci(const CommandEntry &row, int argc, char **argv)
{
    switch (row.uci) {
    case UciUse::reads:
        return true;
    case UciUse::for_band:
        // argv is already the handler's vector: for dispatcher tokens band 5G the handler's token
        // 0 is 5G, which counts as a band.
        return argc > 0 && argv[0] && is_band(argv[0]);
    case UciUse::none:
    // A family row runs its own dispatcher, whose rows say for themselves, so it is never refused
    // here.
    case UciUse::family:
        break;
    }
    return false;
}

}  // namespace

bool uci_tool_found()
{
    const char *path = getenv("PATH");
    if (!path)
        path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    while (*path) {
        size_t len = strcspn(path, ":");
        char file[256];
        // An empty PATH entry, as in a leading colon or two colons in a row, stands for the
        // current folder; a path that would not fit in 256 bytes is skipped, not tried cut short.
        int n = snprintf(file, sizeof file, "%.*s/uci", static_cast<int>(len), len ? path : ".");
        if (n > 0 && static_cast<size_t>(n) < sizeof file && access(file, X_OK) == 0)
            return true;
        path += len;
        if (*path == ':')
            path++;
    }
    return false;
}

void print_usage(const CommandFamily &family)
{
    char line[256];
    put(family, "Usage:\n");
    for (const CommandEntry *row = family.rows; row->name; ++row) {
        snprintf(line, sizeof line, "\t%s: %s\n", row->name, row->description);
        put(family, line);
    }
    if (family.usage_tail)
        for (const char *const *t = family.usage_tail; *t; ++t)
            put(family, *t);
    put(family, "\n");
    if (family.stream == UsageStream::standard_output)
        fflush(stdout);
}

int dispatch_family(const CommandFamily &family, int argc, char **argv)
{
    // Checks run in this order: too few tokens, too many, help word, then guard and match. The
    // first that applies ends the call, and each path returns 0.
    if (argc < family.min_tokens) {
        hint_and_usage(family);
        return 0;
    }
    if (family.max_tokens > 0 && argc > family.max_tokens) {
        print_usage(family);
        return 0;
    }
    if (token_is(argc, argv, family.help_token, "help")) {
        hint_and_usage(family);
        return 0;
    }
    if (guard_passes(family, argc, argv) && family.match_token < argc) {
        for (const CommandEntry *row = family.rows; row->name; ++row) {
            if (token_is(argc, argv, family.match_token, row->name)) {
                if (reads_uci(*row, argc - 1, argv + 1) && !uci_tool_found())
                    fputs("wavecfg: uci: not found, nothing done\n", stderr);
                else
                    row->handler(argc - 1, argv + 1);
                return 0;
            }
        }
    }
    print_usage(family);
    return 0;
}
