// Command tables and the one dispatcher that serves every level.
//
// A table is a constant array of CommandEntry rows closed by a row whose name
// is null; its order is the order of matching and of the usage lines. Each
// level (the top level and every second-level family) is a CommandFamily:
// the rows plus how that family checks its tokens and where it talks. The
// families differ only in that data; dispatch_family() is the same for all.
//
// Calling convention: a handler gets the dispatcher's own count less one and
// its vector advanced by one, so its token 0 is the token after the
// dispatcher's token 0. Handler results are not used.
#pragma once

struct CommandEntry {
    const char *name;         // command word, matched exactly
    const char *description;  // shown in the usage text only
    int (*handler)(int argc, char **argv);
};

enum class UsageStream {
    console,          // one open/write/close of /dev/console per piece
    standard_output,  // stdout
};

struct CommandFamily {
    const CommandEntry *rows;
    // Fewer tokens than this: hint, then usage.
    int min_tokens = 0;
    // More tokens than this: usage alone. 0 means no upper bound.
    int max_tokens = 0;
    // When this token is "help": hint, then usage. -1: no help test.
    int help_token = -1;
    // The token looked up in rows.
    int match_token = 0;
    // When set, matching happens only if token guard_token is one of these
    // (null-terminated list); any other value gets the usage text alone.
    int guard_token = -1;
    const char *const *guard_values = nullptr;
    // Printed before the usage text on too few tokens or a help request;
    // null: none.
    const char *hint = nullptr;
    // Extra usage lines between the rows and the closing blank line
    // (null-terminated list), or null.
    const char *const *usage_tail = nullptr;
    UsageStream stream = UsageStream::console;
};

// "Usage:\n", "\t<name>: <description>\n" per row, the tail lines, "\n";
// each piece written on its own.
void print_usage(const CommandFamily &family);

// Checks the tokens as the family says, then calls the handler of the row
// named by the match token, or prints hint and/or usage. Always returns 0.
int dispatch_family(const CommandFamily &family, int argc, char **argv);
