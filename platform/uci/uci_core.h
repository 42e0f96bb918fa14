// Core of the UCI stand-in: packages in UCI's file syntax, staged changes,
// commits, and the per-package lock. Shared by the `uci` tool and the UCI
// utility library (uci_utils.h).
//
// Files:
//   CONFDIR/PACKAGE        the committed package, UCI file syntax
//   SAVEDIR/PACKAGE        staged changes of PACKAGE, one change a line:
//                            pkg.sec.opt='value'   set an option
//                            pkg.sec='type'        create a named section or
//                                                  change a section's type
//                            |pkg.sec.opt='value'  append to a list option
//                            -pkg.sec.opt          delete an option
//                            -pkg.sec              delete a section
//                          Values are quoted as in package files (' written
//                          as '\''), so a value may span lines. An anonymous
//                          section is named @type[N], N counted from 0 among
//                          the sections of that type as the change found
//                          them; changes are replayed in order over the file.
//   SAVEDIR/.PACKAGE.lock  flock()ed: shared while reading, exclusive while
//                          staging or committing. Never removed.
//
// Everything here reports failure by Status, never by exceptions.
#pragma once

#include <string>
#include <vector>

namespace ucisim {

enum Status {
    ST_OK = 0,
    ST_NOTFOUND,  // package, section or option does not exist
    ST_INVAL,     // malformed key or value, or an operation that cannot apply
    ST_PARSE,     // the package file is not in UCI syntax (see ParseError)
    ST_IO,        // a file could not be read, written or locked
};

// "Entry not found", "Invalid argument", ... as the uci tool prints them.
const char *status_text(Status st);

struct ParseError {
    int line = 0;  // 1-based
    int byte = 0;  // 1-based offset in that line
    const char *reason = "";
};

struct Option {
    std::string name;
    bool list = false;
    std::vector<std::string> values;  // exactly one value unless `list`
};

struct Section {
    std::string type;
    std::string name;  // empty: anonymous section
    std::vector<Option> options;
};

struct Package {
    std::string name;
    std::vector<Section> sections;
};

// A parsed key "pkg[.sec[.opt]][=value]". A section given as @type[N]
// sets by_index with type in `section` and N in `index` (may be negative).
struct Ref {
    std::string package;
    std::string section;
    std::string option;
    bool has_section = false;
    bool by_index = false;
    int index = 0;
    bool has_option = false;
    bool has_value = false;
    std::string value;
};

// Splits and checks a key. With allow_value the text after the first '='
// is the value; without it a '=' makes the key invalid.
Status parse_ref(const char *text, bool allow_value, Ref *out);

bool valid_package_name(const std::string &s);
bool valid_name(const std::string &s);  // section and option names
bool valid_type(const std::string &s);

// Package file syntax.
Status parse_package(const std::string &text, Package *pkg, ParseError *err);
std::string format_package(const Package &pkg);
// 'value' with each ' written as '\''.
std::string quote(const std::string &value);

// Index of the section a ref names, -1 when there is none.
int find_section(const Package &pkg, const Ref &ref);
// The name under which the tool shows a section: its own name, or
// @type[N] for an anonymous one.
std::string section_label(const Package &pkg, int index);

enum ChangeOp : char { CH_SET = '=', CH_ADD_LIST = '|', CH_DELETE = '-' };

struct Change {
    char op = CH_SET;
    std::string section;  // a name, or @type[N] with N >= 0
    std::string option;   // empty: the change is about the section itself
    std::string value;    // option value, or the type of a section set
};

std::string format_change(const std::string &pkg, const Change &ch);
// Parses a staged-changes file; malformed lines are skipped.
std::vector<Change> parse_changes(const std::string &pkg, const std::string &text);
// Applies a change; false when it does not fit the package (section gone,
// ...), in which case the package is unchanged.
bool apply_change(Package *pkg, const Change &ch);

struct Store {
    std::string confdir = "/etc/config";
    std::string savedir = "/tmp/.uci";
};

// Holds the package's flock until destroyed.
struct Lock {
    int fd = -1;
    Lock() = default;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock();
};

// Exclusive locks create SAVEDIR when needed and fail with ST_IO when they
// cannot be had; a shared lock that cannot be had (read-only SAVEDIR) is
// skipped, since there are then no staged changes to race with.
Status lock_package(const Store &store, const std::string &pkg, bool exclusive, Lock *lock);

// Package file with its staged changes applied. Call with the lock held.
Status load_package(const Store &store, const std::string &pkg, Package *out,
                    std::vector<Change> *staged, ParseError *err);

// Packages in CONFDIR, and packages with staged changes, sorted by name.
std::vector<std::string> list_packages(const Store &store);
std::vector<std::string> staged_packages(const Store &store);

// The operations of the tool and the library. Each takes the lock itself.
//
// get: option value (list values joined by single blanks) or section type.
// With quote_spaced_elements, as the uci tool prints it: a list element that
// holds a blank, tab or line end is quoted as in `show` ('a b', "'" as '\'').
Status op_get(const Store &store, const Ref &ref, std::string *out, ParseError *err,
              bool quote_spaced_elements = false);
// set: ref.has_value is required. With an option: the section must exist,
// unless create_type is given and the section is named, in which case it is
// created with that type first. Without an option: creates the named
// section or changes the section's type. As with the router's own uci, an
// empty value deletes the option (nothing to do when there is none) or the
// section (which must exist).
Status op_set(const Store &store, const Ref &ref, const char *create_type, ParseError *err);
Status op_add_list(const Store &store, const Ref &ref, ParseError *err);
Status op_delete(const Store &store, const Ref &ref, ParseError *err);
// show: appends the listing lines to *out. A ref with only a package (or
// none at all, has package empty) lists whole packages.
Status op_show(const Store &store, const Ref &ref, std::string *out, ParseError *err);
// changes of one package as the tool prints them, appended to *out.
Status op_changes(const Store &store, const std::string &pkg, std::string *out);
// Writes the package with its staged changes (temporary file + rename)
// and drops the staged changes.
Status op_commit(const Store &store, const std::string &pkg, ParseError *err);

}  // namespace ucisim
