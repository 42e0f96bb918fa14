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
//
// Without the `uci` tool every UCI option reads as missing, and a handler
// that maps options onto the driver would overwrite good settings with
// defaults. So a row whose handler reads UCI is not run then: the dispatcher
// prints "wavecfg: uci: not found, nothing done" on standard error instead.
// Rows that read no UCI (the factory commands, a count by interface name)
// and the usage texts run as ever.
#pragma once

// What a row's handler reads of UCI.
enum class UciUse : unsigned char {
    reads,     // UCI options: the row needs the `uci` tool
    none,      // no UCI
    for_band,  // UCI only when its token 0 is a band, "2_4G" or "5G"
    family,    // a family's dispatcher: its own rows say
};

struct CommandEntry {
    const char *name;         // command word, matched exactly
    const char *description;  // shown in the usage text only
    int (*handler)(int argc, char **argv);
    UciUse uci = UciUse::reads;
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

// Whether the shell finds `uci`: an executable `uci` in a folder of PATH, or
// of the shell's default path when PATH is unset.
bool uci_tool_found();

// Checks the tokens as the family says, then calls the handler of the row
// named by the match token (unless it reads UCI and `uci` is not found), or
// prints hint and/or usage. Always returns 0.
int dispatch_family(const CommandFamily &family, int argc, char **argv);
