#include "uci_snapshot.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

#include "util.h"

namespace {

bool name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Section labels: names, and @type[N] for anonymous sections.
bool label_char(char c)
{
    return name_char(c) || c == '-' || c == '@' || c == '[' || c == ']';
}

// A blank, tab or line end: `uci get` quotes such list elements.
bool spaced(const char *s, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')
            return true;
    return false;
}

// Reads the listing's lines. Each option's value goes into `vals` as the
// text `uci get` prints for it; the listing itself is left as it is. No
// value is longer than its part of the listing, so `vals` needs no more
// room than the listing.
class Parser {
public:
    Parser(const char *text, size_t len, char *vals) : t_(text), len_(len), v_(vals) {}

    bool parse(const char *package, UciListingEntry *entries, size_t *count)
    {
        size_t plen = strlen(package);
        *count = 0;
        while (pos_ < len_) {
            if (len_ - pos_ <= plen || memcmp(t_ + pos_, package, plen) != 0 || t_[pos_ + plen] != '.')
                return false;
            pos_ += plen + 1;
            size_t sec = pos_;
            // Section label: a name, or @type[N] for an anonymous section.
            while (pos_ < len_ && label_char(t_[pos_]))
                ++pos_;
            size_t sec_len = pos_ - sec;
            if (sec_len == 0 || sec_len > 255 || pos_ >= len_ || (t_[pos_] != '.' && t_[pos_] != '='))
                return false;
            if (t_[pos_] == '=') {  // pkg.sec=type
                ++pos_;
                size_t type = pos_;
                while (pos_ < len_ && (name_char(t_[pos_]) || t_[pos_] == '-'))
                    ++pos_;
                if (pos_ == type || pos_ >= len_ || t_[pos_] != '\n')
                    return false;
                ++pos_;
                continue;
            }
            ++pos_;  // '.'
            size_t opt = pos_;
            while (pos_ < len_ && name_char(t_[pos_]))
                ++pos_;
            size_t opt_len = pos_ - opt;
            if (opt_len == 0 || opt_len > 255 || pos_ >= len_ || t_[pos_] != '=')
                return false;
            ++pos_;
            UciListingEntry &e = entries[(*count)++];
            e.section = static_cast<uint32_t>(sec);
            e.section_len = static_cast<uint8_t>(sec_len);
            e.option = static_cast<uint32_t>(opt);
            e.option_len = static_cast<uint8_t>(opt_len);
            e.value = static_cast<uint32_t>(w_);
            if (!values(&e))
                return false;
        }
        return true;
    }

private:
    // 'v1' 'v2' ...\n, each ' inside a value written as '\''. `uci get`
    // prints the elements joined by one blank, but quotes an element with
    // a blank again; and one value may be an option or a one-element list.
    // So a value with a blank in any element is left to `uci get` itself.
    bool values(UciListingEntry *e)
    {
        bool any_spaced = false;
        for (size_t n = 0; pos_ < len_ && t_[pos_] != '\n'; ++n) {
            if (n > 0) {
                if (t_[pos_] != ' ')
                    return false;
                ++pos_;
                v_[w_++] = ' ';
            }
            if (pos_ >= len_ || t_[pos_] != '\'')
                return false;
            ++pos_;
            size_t start = w_;
            for (;;) {
                if (pos_ >= len_)
                    return false;
                if (t_[pos_] != '\'') {
                    v_[w_++] = t_[pos_++];
                } else if (len_ - pos_ >= 4 && memcmp(t_ + pos_, "'\\''", 4) == 0) {
                    v_[w_++] = '\'';
                    pos_ += 4;
                } else {
                    ++pos_;
                    break;
                }
            }
            any_spaced = any_spaced || spaced(v_ + start, w_ - start);
        }
        if (pos_ >= len_)
            return false;  // no line end
        ++pos_;
        e->ambiguous = any_spaced;
        v_[w_++] = '\0';
        return true;
    }

    const char *t_;
    size_t len_;
    char *v_;
    size_t pos_ = 0;
    size_t w_ = 0;
};

}  // namespace
bool uci_listing_parse(const char *package, const char *output, size_t len, UciListing *out)
{
    *out = UciListing{};
    if (len >= UINT32_MAX)
        return false;
    size_t lines = 0;
    for (size_t i = 0; i < len; ++i)
        lines += output[i] == '\n';
    auto *text = static_cast<char *>(malloc(len + 1));
    auto *vals = static_cast<char *>(malloc(len + 1));
    auto *entries = static_cast<UciListingEntry *>(malloc((lines + 1) * sizeof(UciListingEntry)));
    size_t count = 0;
    bool ok = text && vals && entries;
    if (ok) {
        memcpy(text, output, len);
        text[len] = '\0';
        ok = Parser(text, len, vals).parse(package, entries, &count);
    }
    if (!ok) {
        free(text);
        free(vals);
        free(entries);
        return false;
    }
    out->text = text;
    out->values = vals;
    out->entries = entries;
    out->count = count;
    return true;
}

void uci_listing_free(UciListing *listing)
{
    free(listing->text);
    free(listing->values);
    free(listing->entries);
    *listing = UciListing{};
}

UciLookup uci_listing_get(const UciListing &listing, const char *section, const char *option,
                          const char **text)
{
    size_t slen = strlen(section), olen = strlen(option);
    for (size_t i = 0; i < listing.count; ++i) {
        const UciListingEntry &e = listing.entries[i];
        if (e.section_len != slen || e.option_len != olen ||
            memcmp(listing.text + e.section, section, slen) != 0 ||
            memcmp(listing.text + e.option, option, olen) != 0)
            continue;
        if (e.ambiguous)
            return UciLookup::unknown;
        *text = listing.values + e.value;
        return UciLookup::value;
    }
    return UciLookup::missing;
}

// ---- the run's snapshots ---------------------------------------------------

namespace {

constexpr size_t PACKAGE_MAX = 32;  // name and terminator
constexpr size_t SNAPSHOTS = 8;     // packages a run reads: five at most

enum class State { empty, listed, failed };

struct Snapshot {
    char package[PACKAGE_MAX] = {};
    State state = State::empty;
    bool stale = false;  // dropped: list again before the next answer
    UciListing listing;
};

Snapshot g_snapshots[SNAPSHOTS];

// The whole output of "uci show PACKAGE 2>/dev/null" (PACKAGE a plain
// name). False when it cannot be run or read, or does not end with status 0.
bool list_package(const char *package, char **output, size_t *len)
{
    *output = nullptr;
    *len = 0;
    char cmd[PACKAGE_MAX + 32];
    snprintf(cmd, sizeof cmd, "uci show %.31s 2>/dev/null", package);
    FILE *p = popen(cmd, "r");
    if (!p)
        return false;
    size_t cap = 0, n;
    bool ok = true;
    do {
        if (*len == cap) {
            cap = cap ? cap * 2 : 8192;
            char *grown = static_cast<char *>(realloc(*output, cap));
            if (!grown) {
                ok = false;
                break;
            }
            *output = grown;
        }
        n = fread(*output + *len, 1, cap - *len, p);
        *len += n;
    } while (n > 0);
    int status = pclose(p);
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        free(*output);
        *output = nullptr;
        return false;
    }
    return true;
}

Snapshot *snapshot_of(const char *package)
{
    Snapshot *free_slot = nullptr;
    for (Snapshot &s : g_snapshots) {
        if (s.state != State::empty && strcmp(s.package, package) == 0)
            return &s;
        if (s.state == State::empty && !free_slot)
            free_slot = &s;
    }
    if (free_slot && strlen(package) < PACKAGE_MAX) {
        copy_text(free_slot->package, package, PACKAGE_MAX);
        free_slot->stale = true;
        free_slot->state = State::failed;
        return free_slot;
    }
    return nullptr;
}

void relist(Snapshot *s)
{
    uci_listing_free(&s->listing);
    s->stale = false;
    char *output;
    size_t len;
    bool listed = list_package(s->package, &output, &len) &&
                  uci_listing_parse(s->package, output, len, &s->listing);
    free(output);
    s->state = listed ? State::listed : State::failed;
}

}  // namespace

bool uci_snapshot_answer(const char *cmdline, const char **value)
{
    bool quiet = strncmp(cmdline, "uci -q get ", 11) == 0;
    const char *key = cmdline + (quiet ? 11 : 8);
    if (!quiet && strncmp(cmdline, "uci get ", 8) != 0)
        return false;
    // P.S.O, plain names only.
    char package[PACKAGE_MAX], section[256], option[256];
    int used = -1;
    if (sscanf(key, "%31[A-Za-z0-9_-].%255[A-Za-z0-9_].%255[A-Za-z0-9_]%n", package, section, option,
               &used) != 3 ||
        used < 0 || package[0] == '-')
        return false;
    const char *rest = key + used;
    if (*rest != '\0') {
        if (strcmp(rest, " 2>/dev/null") != 0)
            return false;
        quiet = true;
    }

    Snapshot *s = snapshot_of(package);
    if (!s)
        return false;
    if (s->stale)
        relist(s);
    if (s->state != State::listed)
        return false;
    switch (uci_listing_get(s->listing, section, option, value)) {
    case UciLookup::value:
        return true;
    case UciLookup::missing:
        *value = "";
        return quiet;
    case UciLookup::unknown:
        break;
    }
    return false;
}

void uci_snapshot_drop(const char *package)
{
    for (Snapshot &s : g_snapshots)
        if (s.state != State::empty && strcmp(s.package, package) == 0)
            s.stale = true;
}
