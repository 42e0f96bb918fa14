/*
 * A UCI-style configuration store. Each package is a file in confdir, parsed into typed sections
 * holding single-value or list options. Edits are not applied to that file; they are appended as
 * change lines to a delta file of the same name in savedir. Every load replays those changes onto
 * the parsed package. Commit writes the merged package over the config through a temporary file
 * and rename, then removes the delta. Each operation first takes an flock on a per-package lock
 * file in savedir, shared for reads and exclusive for edits and commit, and holds it until the
 * Lock goes out of scope.
 */
#include "uci_core.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ucisim {

namespace {

bool is_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Empty strings are rejected. Underscore and dash are allowed per caller: package names and types
// accept '-', while section and option names do not.
bool all_chars(const std::string &s, bool allow_dash, bool allow_underscore)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (is_alnum(c) || (allow_underscore && c == '_') || (allow_dash && c == '-'))
            continue;
        return false;
    }
    return true;
}

// ---- files -------------------------------------------------------------

bool read_file(const std::string &path, std::string *out, int *err_no)
{
    // On a read error, *out keeps the bytes read so far. err_no is written only on failure.
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err_no = errno;
        return false;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        // An interrupted read is retried rather than reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err_no = errno;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool write_all(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// mkdir -p
bool make_dirs(const std::string &dir)
{
    if (dir.empty())
        return false;
    std::string path;
    size_t pos = 0;
    // Each prefix ending at a slash is tried, and then the whole path. For "/a/b" this gives ""
    // (skipped), "/a", then "/a/b". EEXIST is ignored at every step, so the final stat checks that
    // the result is really a directory.
    while (pos <= dir.size()) {
        size_t slash = dir.find('/', pos);
        if (slash == std::string::npos)
            slash = dir.size();
        path = dir.substr(0, slash);
        pos = slash + 1;
        if (path.empty())
            continue;
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string conf_path(const Store &store, const std::string &pkg)
{
    return store.confdir + "/" + pkg;
}

std::string delta_path(const Store &store, const std::string &pkg)
{
    return store.savedir + "/" + pkg;
}

std::string lock_path(const Store &store, const std::string &pkg)
{
    // The lock file's name contains dots, which valid_package_name rejects, so list_dir keeps lock
    // files out of staged_packages.
    return store.savedir + "/." + pkg + ".lock";
}

std::vector<std::string> list_dir(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return names;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // This filters out ".", "..", lock files, commit's temporary files and any other name that
        // cannot be a package.
        if (!valid_package_name(name))
            continue;
        struct stat st;
        if (stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.push_back(name);
    }
    closedir(d);
    // The names are sorted so listings and op_show do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the word reader of package and change files -------------------------

struct Reader {
    // Reader holds a reference, so the text must outlive the Reader.
    const std::string &s;
    size_t pos = 0;
    int line = 1;
    size_t line_start = 0;

    explicit Reader(const std::string &text) : s(text) {}
    bool at_end() const { return pos >= s.size(); }
    char peek() const { return s[pos]; }
    // Consumes s[pos], counting line ends.
    char take()
    {
        char c = s[pos++];
        if (c == '\n') {
            line++;
            line_start = pos;
        }
        return c;
    }
    // Gives the 1-based byte column: the first character of a line is byte 1.
    int byte() const { return static_cast<int>(pos - line_start) + 1; }
};

// A word together with the 1-based line and byte where it starts, used to place parse errors.
struct Token {
    std::string text;
    int line;
    int byte;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The position is recorded only when err is non-null; parse_changes passes null. The function
// always returns false, so callers can return its result directly.
bool fail(ParseError *err, int line, int byte, const char *reason)
{
    if (err) {
        err->line = line;
        err->byte = byte;
        err->reason = reason;
    }
    return false;
}

// Records the token's position and returns ST_PARSE.
Status parse_error(ParseError *err, const Token &at, const char *reason)
{
    fail(err, at.line, at.byte, reason);
    return ST_PARSE;
}

// One word: unquoted characters, '...' (taken as is), "..." (backslash
// takes the next character) and backslash escapes, glued together until an
// unquoted blank or line end. A backslash before a line end joins lines.
bool read_word(Reader &r, std::string *word, ParseError *err)
{
    word->clear();
    while (!r.at_end()) {
        char c = r.peek();
        if (is_blank(c) || c == '\n')
            break;
        // Single-quoted text keeps blanks, backslashes and line ends as they are. The error for an
        // unclosed quote points at the opening quote. For example, a'b c'"d" reads as the one word
        // "ab cd".
        if (c == '\'') {
            int line = r.line, byte = r.byte();
            r.take();
            while (!r.at_end() && r.peek() != '\'')
                *word += r.take();
            if (r.at_end())
                return fail(err, line, byte, "unterminated '");
            r.take();
        } else if (c == '"') {
            int line = r.line, byte = r.byte();
            r.take();
            while (!r.at_end() && r.peek() != '"') {
                char d = r.take();
                // Inside double quotes, a backslash before a line end is dropped, which joins the
                // lines. Any other escaped character is kept literally, so a backslash followed by
                // n gives 'n', not a newline.
                if (d == '\\' && !r.at_end()) {
                    char e = r.take();
                    if (e != '\n')
                        *word += e;
                    continue;
                }
                *word += d;
            }
            if (r.at_end())
                return fail(err, line, byte, "unterminated \"");
            r.take();
        } else if (c == '\\') {
            r.take();
            // A backslash at the very end of the text is dropped.
            if (r.at_end())
                break;
            char e = r.take();
            if (e != '\n')
                *word += e;
        } else {
            *word += r.take();
        }
    }
    return true;
}

// The words of one statement: up to an unquoted line end; '#' at the start
// of a word comments out the rest of the line.
bool read_statement(Reader &r, std::vector<Token> *toks, ParseError *err)
{
    toks->clear();
    while (!r.at_end()) {
        char c = r.peek();
        if (is_blank(c)) {
            r.take();
            continue;
        }
        if (c == '\n') {
            r.take();
            // A line end returns even when no tokens were read, so a blank line gives an empty
            // statement.
            return true;
        }
        // '#' is only recognised here, at the start of a word. read_word keeps a '#' inside a
        // word, so a#b is one word.
        if (c == '#') {
            while (!r.at_end() && r.peek() != '\n')
                r.take();
            continue;
        }
        Token t;
        t.line = r.line;
        t.byte = r.byte();
        if (!read_word(r, &t.text, err))
            return false;
        toks->push_back(t);
    }
    // The last statement may end at the end of the text without a line end.
    return true;
}

// Anonymous sections have empty names and are never matched, so looking up an empty name gives -1.
int find_named(const Package &pkg, const std::string &name)
{
    for (size_t i = 0; i < pkg.sections.size(); i++)
        if (!pkg.sections[i].name.empty() && pkg.sections[i].name == name)
            return static_cast<int>(i);
    return -1;
}

Option *find_option(Section &sec, const std::string &name)
{
    for (Option &o : sec.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

const Option *find_option(const Section &sec, const std::string &name)
{
    for (const Option &o : sec.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

void set_value(Section &sec, const std::string &name, const std::string &value)
{
    Option *o = find_option(sec, name);
    if (!o) {
        // set_value always leaves a single non-list value. An option line following list lines of
        // the same name replaces the whole list.
        sec.options.push_back(Option{name, false, {}});
        o = &sec.options.back();
    }
    o->list = false;
    o->values.assign(1, value);
}

void add_list_value(Section &sec, const std::string &name, const std::string &value)
{
    Option *o = find_option(sec, name);
    if (!o) {
        sec.options.push_back(Option{name, true, {}});
        o = &sec.options.back();
    }
    // Adding a list value to a plain option turns it into a list that keeps the earlier value: "x"
    // plus "y" gives ["x", "y"].
    o->list = true;
    o->values.push_back(value);
}

bool erase_option(Section &sec, const std::string &name)
{
    for (size_t i = 0; i < sec.options.size(); i++) {
        if (sec.options[i].name == name) {
            sec.options.erase(sec.options.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

// "@type[N]" or a section name.
bool parse_section_part(const std::string &text, Ref *ref)
{
    // Both index fields are reset, so a plain name leaves by_index false.
    ref->by_index = false;
    ref->index = 0;
    if (!text.empty() && text[0] == '@') {
        size_t open = text.find('[');
        if (open == std::string::npos || text.back() != ']')
            return false;
        // For "@rule[-1]" this gives type "rule" and num "-1". A missing '[' or a missing final
        // ']' was rejected above.
        std::string type = text.substr(1, open - 1);
        std::string num = text.substr(open + 1, text.size() - open - 2);
        size_t i = 0;
        bool neg = false;
        if (i < num.size() && num[i] == '-') {
            neg = true;
            i++;
        }
        // At most six digits are allowed, so n stays below 1000000 and cannot overflow. An empty
        // number, as in "@t[]" or "@t[-]", is rejected.
        if (i == num.size() || num.size() - i > 6)
            return false;
        int n = 0;
        for (; i < num.size(); i++) {
            if (num[i] < '0' || num[i] > '9')
                return false;
            n = n * 10 + (num[i] - '0');
        }
        if (!valid_type(type))
            return false;
        ref->section = type;
        ref->by_index = true;
        ref->index = neg ? -n : n;
        return true;
    }
    if (!valid_name(text))
        return false;
    ref->section = text;
    return true;
}

// All changes are formatted first and written with one write_all call to the delta, which is
// opened for appending and created if missing. The callers in this module hold the package's
// exclusive lock while doing this.
Status append_changes(const Store &store, const std::string &pkg, const std::vector<Change> &chs)
{
    std::string text;
    for (const Change &ch : chs)
        text += format_change(pkg, ch);
    int fd = open(delta_path(store, pkg).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return ST_IO;
    bool ok = write_all(fd, text);
    if (close(fd) != 0)
        ok = false;
    return ok ? ST_OK : ST_IO;
}

void show_option(std::string *out, const std::string &pkg, const std::string &label, const Option &o)
{
    *out += pkg + "." + label + "." + o.name + "=";
    for (size_t i = 0; i < o.values.size(); i++) {
        if (i)
            *out += ' ';
        *out += quote(o.values[i]);
    }
    *out += '\n';
}

void show_section(std::string *out, const Package &pkg, int index)
{
    const Section &sec = pkg.sections[static_cast<size_t>(index)];
    // Anonymous sections are shown under their @type[N] label, the same form that find_section
    // accepts.
    std::string label = section_label(pkg, index);
    *out += pkg.name + "." + label + "=" + sec.type + "\n";
    for (const Option &o : sec.options)
        show_option(out, pkg.name, label, o);
}

void show_package(std::string *out, const Package &pkg)
{
    for (size_t i = 0; i < pkg.sections.size(); i++)
        show_section(out, pkg, static_cast<int>(i));
}

}  // namespace

// ---- names and keys ------------------------------------------------------

const char *status_text(Status st)
{
    switch (st) {
    case ST_OK:
        return "Success";
    case ST_NOTFOUND:
        return "Entry not found";
    case ST_INVAL:
        return "Invalid argument";
    case ST_PARSE:
        return "Parse error";
    case ST_IO:
        return "I/O error";
    }
    // Reached only for a value outside the listed statuses.
    return "Unknown error";
}

bool valid_package_name(const std::string &s)
{
    return all_chars(s, true, true);
}

bool valid_name(const std::string &s)
{
    return all_chars(s, false, true);
}

bool valid_type(const std::string &s)
{
    return all_chars(s, true, true);
}

Status parse_ref(const char *text, bool allow_value, Ref *out)
{
    *out = Ref();
    if (!text)
        return ST_INVAL;
    std::string key = text;
    size_t eq = key.find('=');
    if (eq != std::string::npos) {
        if (!allow_value)
            return ST_INVAL;
        out->has_value = true;
        out->value = key.substr(eq + 1);
        key.resize(eq);
    }
    std::vector<std::string> parts;
    size_t pos = 0;
    // Every dot starts a new part. "a..b" has an empty middle part, which parse_section_part
    // rejects. A trailing dot gives an empty option name, which valid_name rejects.
    for (;;) {
        size_t dot = key.find('.', pos);
        parts.push_back(key.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
        if (dot == std::string::npos)
            break;
        pos = dot + 1;
    }
    // parts[0] always exists. A lone package name gives a Ref with neither section nor option.
    if (parts.size() > 3 || !valid_package_name(parts[0]))
        return ST_INVAL;
    out->package = parts[0];
    if (parts.size() >= 2) {
        if (!parse_section_part(parts[1], out))
            return ST_INVAL;
        out->has_section = true;
    }
    if (parts.size() == 3) {
        if (!valid_name(parts[2]))
            return ST_INVAL;
        out->option = parts[2];
        out->has_option = true;
    }
    return ST_OK;
}

// ---- package file syntax -------------------------------------------------

Status parse_package(const std::string &text, Package *pkg, ParseError *err)
{
    // Only the sections are cleared; the caller sets pkg->name.
    pkg->sections.clear();
    Reader r(text);
    std::vector<Token> toks;
    int current = -1;
    while (!r.at_end()) {
        if (!read_statement(r, &toks, err))
            return ST_PARSE;
        if (toks.empty())
            continue;
        const Token &kw = toks[0];
        // The package statement is checked for exactly one argument and otherwise ignored.
        if (kw.text == "package") {
            if (toks.size() != 2)
                return parse_error(err, kw, "invalid package statement");
        } else if (kw.text == "config") {
            if (toks.size() < 2)
                return parse_error(err, kw, "missing section type");
            if (toks.size() > 3)
                return parse_error(err, toks[3], "too many arguments");
            if (!valid_type(toks[1].text))
                return parse_error(err, toks[1], "invalid character in type field");
            std::string name = toks.size() == 3 ? toks[2].text : std::string();
            if (!name.empty() && !valid_name(name))
                return parse_error(err, toks[2], "invalid character in name field");
            // An anonymous config always starts a new section. A repeated name merges into the
            // earlier section, which takes the newer type.
            int existing = name.empty() ? -1 : find_named(*pkg, name);
            if (existing >= 0) {
                // A second block of the same section adds to the first.
                pkg->sections[static_cast<size_t>(existing)].type = toks[1].text;
                current = existing;
            } else {
                pkg->sections.push_back(Section{toks[1].text, name, {}});
                current = static_cast<int>(pkg->sections.size()) - 1;
            }
        } else if (kw.text == "option" || kw.text == "list") {
            // current carries over between statements, so option and list lines attach to the most
            // recent config.
            if (current < 0)
                return parse_error(err, kw, "option/list command found before the first section");
            if (toks.size() < 3)
                return parse_error(err, kw, "missing name or value");
            if (toks.size() > 3)
                return parse_error(err, toks[3], "too many arguments");
            if (!valid_name(toks[1].text))
                return parse_error(err, toks[1], "invalid character in name field");
            Section &sec = pkg->sections[static_cast<size_t>(current)];
            // A repeated option line replaces the value, while list lines append.
            if (kw.text == "option")
                set_value(sec, toks[1].text, toks[2].text);
            else
                add_list_value(sec, toks[1].text, toks[2].text);
        } else {
            return parse_error(err, kw, "invalid command");
        }
    }
    return ST_OK;
}

// The value is single-quoted, and each embedded quote becomes '\'' (close, escaped quote, reopen).
// read_word reads the result back as one word: it's becomes 'it'\''s'.
std::string quote(const std::string &value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

// A blank line precedes each section and ends the text. The package statement is not written, and
// an empty package gives empty text. Each list element is written on its own list line.
std::string format_package(const Package &pkg)
{
    std::string out;
    for (const Section &sec : pkg.sections) {
        out += "\nconfig " + sec.type;
        if (!sec.name.empty())
            out += " " + quote(sec.name);
        out += '\n';
        for (const Option &o : sec.options)
            for (const std::string &v : o.values)
                out += std::string(o.list ? "\tlist " : "\toption ") + o.name + " " + quote(v) + "\n";
    }
    if (!pkg.sections.empty())
        out += '\n';
    return out;
}

int find_section(const Package &pkg, const Ref &ref)
{
    if (!ref.has_section)
        return -1;
    if (!ref.by_index)
        return find_named(pkg, ref.section);
    int count = 0;
    for (const Section &sec : pkg.sections)
        if (sec.type == ref.section)
            count++;
    // Negative indexes count from the end. With three sections of the type, [-1] selects the third
    // and [-3] the first. Out of range gives -1.
    int want = ref.index < 0 ? count + ref.index : ref.index;
    if (want < 0 || want >= count)
        return -1;
    // want-- == 0 compares before decrementing, so the want-th match (counting from 0) is
    // returned.
    for (size_t i = 0; i < pkg.sections.size(); i++)
        if (pkg.sections[i].type == ref.section && want-- == 0)
            return static_cast<int>(i);
    return -1;
}

std::string section_label(const Package &pkg, int index)
{
    const Section &sec = pkg.sections[static_cast<size_t>(index)];
    if (!sec.name.empty())
        return sec.name;
    // Earlier sections of the same type, named or not, are counted, which matches how find_section
    // resolves a non-negative index. The second "interface" section is labelled @interface[1].
    int n = 0;
    for (int i = 0; i < index; i++)
        if (pkg.sections[static_cast<size_t>(i)].type == sec.type)
            n++;
    char buf[32];
    snprintf(buf, sizeof buf, "[%d]", n);
    return "@" + sec.type + buf;
}

// ---- staged changes ------------------------------------------------------

std::string format_change(const std::string &pkg, const Change &ch)
{
    std::string out;
    // An add-list or delete is marked by its op character written before the key; a set has no
    // prefix.
    if (ch.op == CH_ADD_LIST || ch.op == CH_DELETE)
        out += ch.op;
    out += pkg + "." + ch.section;
    if (!ch.option.empty())
        out += "." + ch.option;
    // A set of a section type has no option part, as in net.lan='interface'. A delete has no
    // value.
    if (ch.op != CH_DELETE)
        out += "=" + quote(ch.value);
    out += '\n';
    return out;
}

std::vector<Change> parse_changes(const std::string &pkg, const std::string &text)
{
    std::vector<Change> out;
    Reader r(text);
    while (!r.at_end()) {
        if (r.peek() == '\n') {
            r.take();
            continue;
        }
        Change ch;
        // Only the add-list and delete characters are consumed here; any other first character
        // belongs to the key.
        if (r.peek() == CH_ADD_LIST || r.peek() == CH_DELETE)
            ch.op = r.take();
        std::string key;
        // The key runs up to '=' or the line end and is taken raw. Quoting is read only in the
        // value, through read_word.
        while (!r.at_end() && r.peek() != '=' && r.peek() != '\n')
            key += r.take();
        bool has_value = false;
        bool ok = true;
        if (!r.at_end() && r.peek() == '=') {
            r.take();
            has_value = true;
            ok = read_word(r, &ch.value, nullptr);
        }
        // Discards the rest of the line, including any further words after the value.
        while (!r.at_end() && r.take() != '\n') {
        }
        // An unterminated quote in a value stops the parse. Changes read earlier are kept, and all
        // later lines are lost.
        if (!ok)
            break;
        Ref ref;
        // Lines for another package, lines without a section, and malformed keys are skipped
        // rather than failing the load.
        if (parse_ref(key.c_str(), false, &ref) != ST_OK || ref.package != pkg || !ref.has_section)
            continue;
        // A delete must have no value, while a set or an add must have one.
        if ((ch.op == CH_DELETE) == has_value)
            continue;
        if (ch.op == CH_ADD_LIST && !ref.has_option)
            continue;
        // Negative indexes are skipped. section_label only writes non-negative ones.
        if (ref.by_index && ref.index < 0)
            continue;
        // The section part is kept as written, such as "@rule[2]" from "fw.@rule[2].name".
        // apply_change then resolves it against the package as it stands at that point in the
        // replay.
        size_t dot = key.find('.');
        size_t dot2 = key.find('.', dot + 1);
        ch.section = key.substr(dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1);
        ch.option = ref.option;
        out.push_back(ch);
    }
    return out;
}

// Returns false when the change does not fit the package. load_package ignores this result, so
// such a change is dropped.
bool apply_change(Package *pkg, const Change &ch)
{
    Ref ref;
    if (!parse_section_part(ch.section, &ref))
        return false;
    ref.has_section = true;
    int i = find_section(*pkg, ref);
    // A set without an option changes a section's type, or creates a named section when none
    // exists. An @type[N] reference cannot create a section.
    if (ch.op == CH_SET && ch.option.empty()) {
        if (!valid_type(ch.value))
            return false;
        if (i >= 0) {
            pkg->sections[static_cast<size_t>(i)].type = ch.value;
            return true;
        }
        if (ref.by_index)
            return false;
        pkg->sections.push_back(Section{ch.value, ch.section, {}});
        return true;
    }
    if (i < 0)
        return false;
    Section &sec = pkg->sections[static_cast<size_t>(i)];
    switch (ch.op) {
    case CH_SET:
        // A set with an empty value erases the option.
        if (ch.value.empty())
            return erase_option(sec, ch.option);
        set_value(sec, ch.option, ch.value);
        return true;
    case CH_ADD_LIST:
        add_list_value(sec, ch.option, ch.value);
        return true;
    case CH_DELETE:
        if (ch.option.empty()) {
            // Deleting a section shifts the indexes of later sections of its type. Later changes'
            // @type[N] labels therefore refer to the sections as they stand after this deletion,
            // as they were when those changes were staged.
            pkg->sections.erase(pkg->sections.begin() + i);
            return true;
        }
        return erase_option(sec, ch.option);
    }
    return false;
}

// ---- store ---------------------------------------------------------------

Lock::~Lock()
{
    if (fd >= 0)
        close(fd);  // releases the flock
}

Status lock_package(const Store &store, const std::string &pkg, bool exclusive, Lock *lock)
{
    if (!valid_package_name(pkg))
        return ST_INVAL;
    std::string path = lock_path(store, pkg);
    int fd = -1;
    // First savedir and the lock file are created. If that fails, a shared lock falls back to
    // opening an existing lock file read-only.
    if (make_dirs(store.savedir))
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && !exclusive)
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A reader without a lock file proceeds unlocked with ST_OK, while a writer fails with ST_IO.
    // In both cases lock->fd is left untouched.
    if (fd < 0)
        return exclusive ? ST_IO : ST_OK;
    int rc;
    do {
        rc = flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    // A failed flock is treated the same way: readers go on unlocked, and writers get ST_IO.
    if (rc != 0) {
        close(fd);
        return exclusive ? ST_IO : ST_OK;
    }
    lock->fd = fd;
    return ST_OK;
}

Status load_package(const Store &store, const std::string &pkg, Package *out,
                    std::vector<Change> *staged, ParseError *err)
{
    if (!valid_package_name(pkg))
        return ST_INVAL;
    std::string text;
    int err_no = 0;
    if (!read_file(conf_path(store, pkg), &text, &err_no))
        return err_no == ENOENT || err_no == ENOTDIR ? ST_NOTFOUND : ST_IO;
    out->name = pkg;
    Status st = parse_package(text, out, err);
    if (st != ST_OK)
        return st;
    std::string delta;
    // A missing delta just means nothing is staged.
    if (!read_file(delta_path(store, pkg), &delta, &err_no) && err_no != ENOENT && err_no != ENOTDIR)
        return ST_IO;
    std::vector<Change> changes = parse_changes(pkg, delta);
    // A change that no longer fits (its section went away in a commit made
    // meanwhile) is dropped, as it is at commit time.
    for (const Change &ch : changes)
        apply_change(out, ch);
    // staged receives every parsed change, including those that apply_change refused.
    if (staged)
        *staged = changes;
    return ST_OK;
}

// Locks the package (shared or exclusive) and loads it with its staged
// changes applied; the lock stays held as long as `lock` lives.
static Status open_package(const Store &store, const std::string &name, bool exclusive, Lock *lock,
                           Package *pkg, ParseError *err, std::vector<Change> *staged = nullptr)
{
    Status st = lock_package(store, name, exclusive, lock);
    return st == ST_OK ? load_package(store, name, pkg, staged, err) : st;
}

std::vector<std::string> list_packages(const Store &store)
{
    return list_dir(store.confdir);
}

std::vector<std::string> staged_packages(const Store &store)
{
    return list_dir(store.savedir);
}

// ---- operations ----------------------------------------------------------

Status op_get(const Store &store, const Ref &ref, std::string *out, ParseError *err,
              bool quote_spaced_elements)
{
    // op_get needs a section and refuses a key with '='.
    if (!ref.has_section || ref.has_value)
        return ST_INVAL;
    Lock lock;
    Package pkg;
    Status st = open_package(store, ref.package, false, &lock, &pkg, err);
    if (st != ST_OK)
        return st;
    int i = find_section(pkg, ref);
    if (i < 0)
        return ST_NOTFOUND;
    const Section &sec = pkg.sections[static_cast<size_t>(i)];
    // Without an option, the result is the section's type.
    if (!ref.has_option) {
        *out = sec.type;
        return ST_OK;
    }
    const Option *o = find_option(sec, ref.option);
    if (!o)
        return ST_NOTFOUND;
    out->clear();
    for (size_t k = 0; k < o->values.size(); k++) {
        if (k)
            *out += ' ';
        const std::string &v = o->values[k];
        // Only list elements containing blanks are quoted, and only when asked: ["a b", "c"] gives
        // 'a b' c. Plain options stay raw.
        bool spaced = v.find_first_of(" \t\r\n") != std::string::npos;
        *out += quote_spaced_elements && o->list && spaced ? quote(v) : v;
    }
    return ST_OK;
}

Status op_set(const Store &store, const Ref &ref, const char *create_type, ParseError *err)
{
    if (!ref.has_section || !ref.has_value)
        return ST_INVAL;
    // Without an option, a non-empty value sets the section type, so it must be a valid type.
    if (!ref.has_option && !ref.value.empty() && !valid_type(ref.value))
        return ST_INVAL;
    if (create_type && !valid_type(create_type))
        return ST_INVAL;
    Lock lock;
    Package pkg;
    Status st = open_package(store, ref.package, true, &lock, &pkg, err);
    if (st != ST_OK)
        return st;
    std::vector<Change> chs;
    int i = find_section(pkg, ref);
    std::string label;
    if (i >= 0) {
        label = section_label(pkg, i);
    } else if (ref.by_index) {
        return ST_NOTFOUND;
    } else if (ref.value.empty()) {
        // Nothing to remove; only the library may ask for that without fault.
        return ref.has_option && create_type ? ST_OK : ST_INVAL;
    } else {
        // A missing named section is created by a type change staged before the option. For
        // example, net.new.ip=x with create_type "interface" stages net.new='interface', then
        // net.new.ip='x'.
        label = ref.section;  // a new named section
        if (ref.has_option) {
            if (!create_type)
                return ST_INVAL;
            chs.push_back(Change{CH_SET, label, "", create_type});
        }
    }
    // An empty value removes the section or option.
    if (!ref.has_option) {
        // Here an empty value deletes an existing section, since a missing one already returned
        // above.
        chs.push_back(Change{ref.value.empty() ? CH_DELETE : CH_SET, label, "", ref.value});
    } else if (!ref.value.empty()) {
        chs.push_back(Change{CH_SET, label, ref.option, ref.value});
    } else if (i >= 0 && find_option(pkg.sections[static_cast<size_t>(i)], ref.option)) {
        chs.push_back(Change{CH_DELETE, label, ref.option, ""});
    }
    // Nothing is appended when no change was staged, so no empty delta is created.
    if (chs.empty())
        return ST_OK;
    return append_changes(store, ref.package, chs);
}

Status op_add_list(const Store &store, const Ref &ref, ParseError *err)
{
    if (!ref.has_option || !ref.has_value)
        return ST_INVAL;
    Lock lock;
    Package pkg;
    Status st = open_package(store, ref.package, true, &lock, &pkg, err);
    if (st != ST_OK)
        return st;
    int i = find_section(pkg, ref);
    // A missing named section gives ST_INVAL here, unlike in op_set, which can create one.
    if (i < 0)
        return ref.by_index ? ST_NOTFOUND : ST_INVAL;
    // The change is staged under the section's current label. An anonymous section reached by a
    // negative index is recorded as @type[N].
    return append_changes(store, ref.package,
                          {Change{CH_ADD_LIST, section_label(pkg, i), ref.option, ref.value}});
}

Status op_delete(const Store &store, const Ref &ref, ParseError *err)
{
    if (!ref.has_section || ref.has_value)
        return ST_INVAL;
    Lock lock;
    Package pkg;
    Status st = open_package(store, ref.package, true, &lock, &pkg, err);
    if (st != ST_OK)
        return st;
    int i = find_section(pkg, ref);
    if (i < 0)
        return ST_NOTFOUND;
    // Deleting an option that is absent gives ST_NOTFOUND rather than staging anything.
    if (ref.has_option && !find_option(pkg.sections[static_cast<size_t>(i)], ref.option))
        return ST_NOTFOUND;
    return append_changes(store, ref.package,
                          {Change{CH_DELETE, section_label(pkg, i), ref.option, ""}});
}

Status op_show(const Store &store, const Ref &ref, std::string *out, ParseError *err)
{
    if (ref.has_value)
        return ST_INVAL;
    // An empty package name shows every package in confdir in sorted order, each under its own
    // lock. The loop stops at the first failure, and output from earlier packages stays in *out.
    if (ref.package.empty()) {
        for (const std::string &name : list_packages(store)) {
            Ref whole;
            whole.package = name;
            Status st = op_show(store, whole, out, err);
            if (st != ST_OK)
                return st;
        }
        return ST_OK;
    }
    Lock lock;
    Package pkg;
    Status st = open_package(store, ref.package, false, &lock, &pkg, err);
    if (st != ST_OK)
        return st;
    if (!ref.has_section) {
        show_package(out, pkg);
        return ST_OK;
    }
    int i = find_section(pkg, ref);
    if (i < 0)
        return ST_NOTFOUND;
    if (!ref.has_option) {
        show_section(out, pkg, i);
        return ST_OK;
    }
    const Option *o = find_option(pkg.sections[static_cast<size_t>(i)], ref.option);
    if (!o)
        return ST_NOTFOUND;
    show_option(out, pkg.name, section_label(pkg, i), *o);
    return ST_OK;
}

Status op_changes(const Store &store, const std::string &pkg, std::string *out)
{
    if (!valid_package_name(pkg))
        return ST_INVAL;
    Lock lock;
    Status st = lock_package(store, pkg, false, &lock);
    if (st != ST_OK)
        return st;
    std::string delta;
    int err_no = 0;
    if (!read_file(delta_path(store, pkg), &delta, &err_no))
        return err_no == ENOENT || err_no == ENOTDIR ? ST_OK : ST_IO;
    // Lines that parse_changes skips are not listed. Deletes are shown with a leading '-' and list
    // adds with "+=", as in "-net.lan.ip".
    for (const Change &ch : parse_changes(pkg, delta)) {
        std::string key = pkg + "." + ch.section;
        if (!ch.option.empty())
            key += "." + ch.option;
        if (ch.op == CH_DELETE)
            *out += "-" + key + "\n";
        else if (ch.op == CH_ADD_LIST)
            *out += key + "+=" + quote(ch.value) + "\n";
        else
            *out += key + "=" + quote(ch.value) + "\n";
    }
    return ST_OK;
}

Status op_commit(const Store &store, const std::string &name, ParseError *err)
{
    if (!valid_package_name(name))
        return ST_INVAL;
    Lock lock;
    Package pkg;
    std::vector<Change> staged;
    // The exclusive lock is held through the rename and the delta removal, so nothing can be
    // staged in between.
    Status st = open_package(store, name, true, &lock, &pkg, err, &staged);
    if (st != ST_OK)
        return st;
    std::string dpath = delta_path(store, name);
    // When nothing is staged, any delta holding only lines that parse_changes skips is removed,
    // and the config is left untouched.
    if (staged.empty()) {
        unlink(dpath.c_str());
        return ST_OK;
    }

    std::string path = conf_path(store, name);
    // The temporary file is created in confdir, so rename replaces the config in one step. Its
    // leading dot keeps it out of list_packages.
    std::string tmp = store.confdir + "/." + name + ".XXXXXX";
    std::vector<char> tmpl(tmp.begin(), tmp.end());
    tmpl.push_back('\0');
    int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return ST_IO;
    struct stat old;
    // The permission bits of the existing config are kept; 0644 is used if stat fails.
    mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // format_package writes the merged package, so comments in the old file are not kept. fsync
    // runs before rename, so the new contents are on disk when the file takes the config's name.
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, format_package(pkg)) && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    // On failure the temporary file is removed. The old config and the delta stay in place, so
    // nothing staged is lost.
    if (!ok || rename(tmpl.data(), path.c_str()) != 0) {
        unlink(tmpl.data());
        return ST_IO;
    }
    // A delta that is already gone is not an error.
    if (unlink(dpath.c_str()) != 0 && errno != ENOENT)
        return ST_IO;
    return ST_OK;
}

}  // namespace ucisim
