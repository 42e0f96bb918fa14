#include "status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "daemon.h"
#include "files.h"
#include "kids.h"

namespace {

bool cont(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the well-formed UTF-8 sequence at s (non-ASCII lead byte), or 0.
size_t utf8_sequence(const unsigned char *s)
{
    unsigned char c = s[0];
    // Lead bytes C2 to F4; a few of them allow their second byte only a
    // part of the continuation range (no overlong form, no surrogate, no
    // code point past U+10FFFF).
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (c < 0xC2 || c > 0xF4 || s[1] < lo || s[1] > hi)
        return 0;
    for (size_t i = 2; i < len; i++)
        if (!cont(s[i]))
            return 0;
    return len;
}

// The letter that follows the backslash in the short escape of an ASCII
// byte, or 0 when it has none (the NUL finds the table's terminator).
char short_escape(unsigned char c)
{
    static constexpr char from[] = "\"\\\b\f\n\r\t", to[] = "\"\\bfnrt";
    const char *p = strchr(from, c);
    return p ? to[p - from] : 0;
}

// The next blank-separated word from *p on, or an empty one; *p moves past
// it.
const char *next_word(const char **p, size_t *len)
{
    const char *w = *p + strspn(*p, " \t");
    *len = strcspn(w, " \t\r\n");
    *p = w + *len;
    return w;
}


const char *ip_text(const ClientRecord &rec) { return rec.ip[0] ? rec.ip : "不明"; }

// The line's true/false values as StatusLine::flags.
uint8_t flags_of(const ClientRecord &rec, int connected)
{
    return static_cast<uint8_t>((rec.timer_on != 0) | (rec.schedule_on != 0) << 1 |
                                (connected != 0) << 2 | (rec.valid == 0) << 3);
}

// The values of a line beside its texts (StatusField), in one row each;
// from LV_TIMER on, its true/false values, in the order of their bits in
// StatusLine::flags.
enum LineValue : uint8_t {
    LV_ID = SF_COUNT, LV_LIMIT, LV_NONE, LV_TIMER, LV_SCHEDULE, LV_CONNECTED, LV_REMOVED,
};

// A line: each row's text, then its value (a StatusField's text escaped,
// the others as they are), in this order.
constexpr struct {
    const char *lead;
    uint8_t value;
} LINE_ROWS[] = {
    {"{\"id\":\"", LV_ID},
    {"\",\"mac\":\"", SF_MAC},
    {"\",\"type\":\"", SF_TYPE},
    {"\",\"name\":\"", SF_NAME},
    {"\",\"host\":\"", SF_HOST},
    {"\",\"timer\":{\"timerEnabled\":", LV_TIMER},
    {",\"scheduleEnabled\":", LV_SCHEDULE},
    {",\"limit\":\"", LV_LIMIT},
    {"\"},\"status\":{\"remaining\":\"", SF_REMAINING},
    {"\",\"connected\":", LV_CONNECTED},
    {",\"ip\":\"", SF_IP},
    {"\",\"removed\":", LV_REMOVED},
    {"}}\n", LV_NONE},
};

// piece put at buf[n] (STATUS_LINE_SIZE bytes); the new length. At its
// longest, every text escaped, a line fits the buffer: the bound only keeps
// a mistake from writing past it.
size_t put(char *buf, size_t n, const char *piece)
{
    size_t len = strlen(piece);
    len = len < STATUS_LINE_SIZE - 1 - n ? len : STATUS_LINE_SIZE - 1 - n;
    memcpy(buf + n, piece, len);
    return n + len;
}

// Makes rec's line with its line end into buf (flags: its true/false
// values, flags_of()) and notes in l what it was made from and where its
// texts and remaining time stand; its length.
size_t make_line(char (&buf)[STATUS_LINE_SIZE], StatusLine &l, const ClientRecord &rec,
                 uint8_t flags, uint32_t remaining)
{
    char id[16], limit[LIMIT_TEXT_SIZE], left[16];
    snprintf(id, sizeof id, "%d", static_cast<int>(rec.id));
    format_limit(limit, sizeof limit, rec.limit_minutes);
    remaining_text(left, remaining);
    const char *values[LV_TIMER] = {
        rec.mac, rec.type, rec.name, rec.host, ip_text(rec), left, id, limit, "",
    };
    l.flags = flags;
    size_t n = 0;
    l.verbatim = 0;
    for (const auto &row : LINE_ROWS) {
        n = put(buf, n, row.lead);
        size_t start = n;
        bool flag = row.value >= LV_TIMER && (l.flags >> (row.value - LV_TIMER) & 1);
        const char *value = row.value < LV_TIMER ? values[row.value] : flag ? "true" : "false";
        if (row.value < SF_REMAINING) {
            n += json_escape(buf + n, sizeof buf - n, value);
            if (n - start == strlen(value))
                l.verbatim = static_cast<uint8_t>(l.verbatim | 1u << row.value);
        } else {
            n = put(buf, n, value);
        }
        if (row.value <= SF_REMAINING) {
            l.at[row.value] = static_cast<uint16_t>(start);
            l.size[row.value] = static_cast<uint16_t>(n - start);
        }
    }
    l.id = rec.id;
    l.limit_minutes = rec.limit_minutes;
    l.remaining = remaining;
    return n;
}

// The line shows text t as field f: the text stands there unescaped.
bool shows(const StatusLine &l, StatusField f, const char *t)
{
    return (l.verbatim >> f & 1) && strncmp(l.text + l.at[f], t, l.size[f]) == 0 &&
           t[l.size[f]] == '\0';
}

// The line makes the same text from rec and flags, but for the remaining
// time.
bool same_but_remaining(const StatusLine &l, const ClientRecord &rec, uint8_t flags)
{
    return l.text && l.id == rec.id && l.limit_minutes == rec.limit_minutes &&
           l.flags == flags && shows(l, SF_MAC, rec.mac) &&
           shows(l, SF_TYPE, rec.type) && shows(l, SF_NAME, rec.name) &&
           shows(l, SF_HOST, rec.host) && shows(l, SF_IP, ip_text(rec));
}

// The line of the slot made again (the file changes when its text does);
// when its buffer cannot grow, the line is forgotten and the pass does not
// publish.
void remake(StatusFile &sf, StatusLine &l, const ClientRecord &rec, uint8_t flags,
            uint32_t remaining)
{
    char buf[STATUS_LINE_SIZE];
    size_t n = make_line(buf, l, rec, flags, remaining);
    // A line with a text that escaping changed is made again in every pass,
    // mostly the same.
    if (l.text && n == l.len && memcmp(l.text, buf, n) == 0)
        return;
    if (n > l.room) {
        // What it held is made again whole below.
        free(l.text);
        l.text = static_cast<char *>(malloc(n));
        if (!l.text) {
            l.len = l.room = 0;
            sf.incomplete = true;
            return;
        }
        l.room = static_cast<uint16_t>(n);
    }
    memcpy(l.text, buf, n);
    l.len = static_cast<uint16_t>(n);
    sf.current = false;
}

// The slots from sf.next up to end have no line in this pass. One copy for
// both callers (the compiler would put one into each).
__attribute__((noinline)) void drop_lines(StatusFile &sf, int end)
{
    for (; sf.next < end; sf.next++) {
        StatusLine &l = sf.lines[sf.next];
        if (l.listed) {
            l.listed = false;
            sf.current = false;
        }
    }
}

}  // namespace

size_t remaining_text(char out[16], uint32_t r)
{
    // From the end: seconds and minutes of two digits each, then the hours.
    char digits[16], *p = digits + sizeof digits;
    *--p = '\0';
    for (int i = 0; i < 2; i++, r /= 60) {
        uint32_t v = r % 60;
        p -= 3;
        p[0] = ':';
        p[1] = static_cast<char>('0' + v / 10);
        p[2] = static_cast<char>('0' + v % 10);
    }
    do
        *--p = static_cast<char>('0' + r % 10);
    while (r /= 10);
    size_t len = static_cast<size_t>(digits + sizeof digits - p);
    memcpy(out, p, len);
    return len - 1;
}

size_t json_escape(char *dst, size_t size, const char *text)
{
    if (size == 0)
        return 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t out = 0;
    while (*s) {
        char piece[8];
        size_t take = 1, len;
        if (*s < 0x80) {
            piece[0] = '\\';
            piece[1] = short_escape(*s);
            if (piece[1])
                len = 2;
            else if (*s < 0x20)
                len = static_cast<size_t>(snprintf(piece, sizeof piece, "\\u%04x", *s));
            else {
                piece[0] = static_cast<char>(*s);
                len = 1;
            }
        } else if ((take = utf8_sequence(s)) != 0) {
            memcpy(piece, s, take);
            len = take;
        } else {
            take = 1;
            len = 6;
            memcpy(piece, "\\ufffd", len);
        }
        if (out + len > size - 1)
            break;
        memcpy(dst + out, piece, len);
        out += len;
        s += take;
    }
    dst[out] = '\0';
    return out;
}

bool lookup_lease(const char *path, const char *mac, char *ip, size_t size)
{
    // The DHCP server's file, in a folder others write to: a FIFO or a
    // device under its name is no lease list and is never waited on.
    FILE *f = open_for_reading(path);
    if (!f)
        return false;
    // Only the first piece of a longer line counts; the rest is passed over.
    char line[LEASE_LINE_MAX + 1];
    bool found = false;
    bool next_blank = false;
    for (LineRead got; (got = read_line(f, line, sizeof line, &next_blank)) != LineRead::end;) {
        // The lease's own MAC is the first word of the line that is a MAC
        // text; a host name or client id after it that holds a MAC is not.
        const char *p = line, *word;
        size_t len;
        do {
            word = next_word(&p, &len);
        } while (len > 0 && !(len == MAC_TEXT_LEN && mac_text_at(word)));
        if (len == 0 || strlen(mac) != MAC_TEXT_LEN || strncasecmp(word, mac, len) != 0)
            continue;
        const char *at = next_word(&p, &len);
        // An address cut by the end of the piece is not the address.
        bool whole = *p != '\0' || got == LineRead::ok || next_blank;
        if (len > 0 && len < size && whole) {
            memcpy(ip, at, len);
            ip[len] = '\0';
            found = true;
        }
        break;
    }
    fclose(f);
    return found;
}

void format_status_line(char *line, size_t size, const ClientRecord &rec, int connected,
                        uint32_t remaining)
{
    char buf[STATUS_LINE_SIZE];
    StatusLine l;
    size_t n = make_line(buf, l, rec, flags_of(rec, connected), remaining);
    buf[n - 1] = '\0';  // no line end
    snprintf(line, size, "%s", buf);
}

void status_begin(StatusFile &sf, const char *dir)
{
    // Another folder (tests point kids_dir elsewhere) has no file yet.
    if (sf.dir != dir)
        sf.current = false;
    sf.dir = dir;
    sf.next = 0;
    sf.incomplete = false;
}

void status_put(StatusFile &sf, int slot, const ClientRecord &rec, int connected,
                uint32_t remaining)
{
    if (slot < sf.next || slot >= MAX_CLIENTS)
        return;
    drop_lines(sf, slot);
    sf.next = slot + 1;
    StatusLine &l = sf.lines[slot];
    if (!l.listed) {
        l.listed = true;
        sf.current = false;
    }
    uint8_t flags = flags_of(rec, connected);
    if (same_but_remaining(l, rec, flags)) {
        if (l.remaining == remaining)
            return;
        // The time alone changed: put in place when it is as long.
        char left[16];
        size_t len = remaining_text(left, remaining);
        if (len == l.size[SF_REMAINING]) {
            memcpy(l.text + l.at[SF_REMAINING], left, len);
            l.remaining = remaining;
            sf.current = false;
            return;
        }
    }
    remake(sf, l, rec, flags, remaining);
}

bool status_publish(StatusFile &sf)
{
    drop_lines(sf, MAX_CLIENTS);
    if (sf.incomplete)
        return false;
    if (sf.current)
        return true;
    char path[STATUS_PATH_SIZE], next_path[STATUS_PATH_SIZE];
    path_of(path, sizeof path, sf.dir, "status");
    path_of(next_path, sizeof next_path, sf.dir, "status.new");
    int fd = create_fd_afresh(next_path);
    if (fd < 0)
        return false;
    // The lines go out through one buffer: a few writes, not one a line.
    static char out[32768];
    size_t used = 0;
    bool whole = true;
    for (StatusLine &l : sf.lines) {
        if (!l.listed)
            continue;
        if (used + l.len > sizeof out) {
            whole = whole && write_all(fd, out, used);
            used = 0;
        }
        if (l.len > sizeof out)
            whole = whole && write_all(fd, l.text, l.len);
        else {
            memcpy(out + used, l.text, l.len);
            used += l.len;
        }
    }
    whole = write_all(fd, out, used) && whole;
    whole = close(fd) == 0 && whole;
    if (whole && rename(next_path, path) == 0) {
        sf.current = true;
        return true;
    }
    unlink(next_path);
    return false;
}
