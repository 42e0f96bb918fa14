#include "cmdtable.h"

#include <cstdio>
#include <cstring>

#include "util.h"

namespace {

void put(const CommandFamily &family, const char *text)
{
    if (family.stream == UsageStream::console)
        console_write(text);
    else
        fputs(text, stdout);
}

bool token_is(int argc, char **argv, int index, const char *word)
{
    return index >= 0 && index < argc && argv[index] && strcmp(argv[index], word) == 0;
}

bool guard_passes(const CommandFamily &family, int argc, char **argv)
{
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

}  // namespace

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
                row->handler(argc - 1, argv + 1);
                return 0;
            }
        }
    }
    print_usage(family);
    return 0;
}
