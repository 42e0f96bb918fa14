// UCI values of a run, read once per package.
//
// A command reads dozens of options, each through a "uci get" command line:
// a shell and a uci process per value. Instead, the first plain read of a
// package runs "uci show PACKAGE 2>/dev/null" once and later plain reads of
// that package are answered from its listing, with exactly the text that
// get_config_value() gives for the command line: what `uci get` prints,
// without its line end.
//
// Answered: exactly "uci get P.S.O" or "uci -q get P.S.O", optionally
// followed by " 2>/dev/null", with P, S and O plain names. Everything else
// goes through the shell as before, and so does a read whose answer the
// listing cannot give byte for byte:
//   - the package could not be listed (no package, a parse error, no uci);
//   - a missing option read without -q or redirection (the shell shows
//     uci's error message on our standard error);
//   - a value with a blank, tab or line end in it: `uci get` quotes such an
//     element of a list but not an option's value, and the listing does not
//     tell a one-element list from an option.
//
// Staged changes are part of the listing, as they are of `uci get`. A
// command that changes a package itself calls uci_snapshot_drop() before
// its next read of it, so that it reads back what it wrote. Changes made by
// other processes during the run are not seen (a run reads one state).
//
// Single-threaded. Texts returned stay valid until the next read of the run
// (the next uci_snapshot_answer()).
#pragma once

#include <cstddef>
#include <cstdint>

// True when `cmdline` was answered: *value is then the read's text.
bool uci_snapshot_answer(const char *cmdline, const char **value);

// The next read of `package` lists it again.
void uci_snapshot_drop(const char *package);

// ---- the listing itself, for tests and the fuzz target ---------------------

struct UciListingEntry {
    uint32_t section;  // offset of the section label in UciListing::text
    uint32_t option;   // offset of the option name there
    uint32_t value;    // offset of the value in UciListing::values, NUL-terminated
    uint8_t section_len;
    uint8_t option_len;
    bool ambiguous;  // a blank in it: how `uci get` prints it is not known
};

// One package's `uci show PACKAGE` output, parsed. Owns its buffer.
struct UciListing {
    char *text = nullptr;    // the output as listed
    char *values = nullptr;  // each option's value as `uci get` prints it
    UciListingEntry *entries = nullptr;
    size_t count = 0;
};

// Parses the output (len bytes, may hold NULs) of `uci show PACKAGE`. False,
// with an empty listing, when it is not such a listing in every line.
bool uci_listing_parse(const char *package, const char *output, size_t len, UciListing *out);
void uci_listing_free(UciListing *listing);

enum class UciLookup { value, missing, unknown };
// value: *text is what `uci get PACKAGE.SECTION.OPTION` prints, line end
// dropped; missing: no such option or section; unknown: see above.
UciLookup uci_listing_get(const UciListing &listing, const char *section, const char *option,
                          const char **text);
