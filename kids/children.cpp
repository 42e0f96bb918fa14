// Children: their sections read from kidsconf, and the one question of the
// pass (children.h).
#include "children.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "files.h"
#include "state.h"
#include "status.h"
#include "uci_utils.h"
#include "common/console.h"
#include "common/number.h"
#include "common/text.h"

// The children of kidsconf in file order; read_children() zeroes every entry past child_count.
Child children[MAX_CHILDREN];
int child_count;
// The date of the counts read at start-up ("YYYY-MM-DD"; "": saved before
// the clock was set, taken by the day as it is, as the clients' are), while
// they wait for the pass to take them.
char restored_date[DATE_SIZE];
// Set by restore_children() when a counts file was read; update_children() clears it once the day
// is known or the counts were taken.
bool restore_waits;
// For each client table slot, the index of the child whose device the slot's record is, or -1
// (free slot, no child); filled each pass by update_children().
int8_t slot_child[MAX_CLIENTS];
// Pause and extra time of devices that belong to no child, from the levers file;
// device_lever_count of them are in use.
DeviceLever device_levers[MAX_DEVICE_LEVERS];
int device_lever_count;
const char *kids_conf_path = "/etc/config/kidsconf";

namespace {

// lever_command() reads the children with this false, so a command prints nothing on the console.
bool tell_bad = true;  // this read of the children tells what is wrong

// The word of a UCI file line at p, quoted ('...' or "...") or bare, into
// out (size bytes, cut when longer); past it, or null when there is none.
const char *uci_word(const char *p, char *out, size_t size)
{
    // Examples: "config child 'anna'" gives "config", then "child", then "anna"; a bare word ends
    // at a blank, tab, line end or '#'.
    p += strspn(p, " \t");
    char quote = *p == '\'' || *p == '"' ? *p++ : 0;
    const char quote_end[2] = {quote, '\0'};
    size_t n = strcspn(p, quote ? quote_end : " \t\n#");
    // A quote that is never closed, or no bare word at all, is no word; an empty quoted word ('')
    // is one.
    if (quote ? p[n] != quote : n == 0)
        return nullptr;
    snprintf(out, size, "%.*s", static_cast<int>(n), p);
    // Past the closing quote as well, when the word was quoted.
    return p + n + (quote != 0);
}

// The section names of type child in the kidsconf file, in its order, into
// names; how many.
int read_child_names(char names[MAX_CHILDREN][CHILD_NAME_LEN + 1])
{
    FILE *f = open_for_reading(kids_conf_path);
    if (!f)
        return 0;
    int count = 0;
    // One byte more than a name may have: a name too long is cut to CHILD_NAME_LEN + 1 characters,
    // so it still fails child_name_ok() instead of passing as a shorter name.
    char line[LINE_SIZE], word[CHILD_NAME_LEN + 2];
    // Children past MAX_CHILDREN are not read.
    while (count < MAX_CHILDREN && read_line(f, line, sizeof line) != LineRead::end) {
        const char *p = uci_word(line, word, sizeof word);
        // Only lines whose first two words are config and child; options and other sections are
        // passed over.
        if (!p || strcmp(word, "config") != 0 || !(p = uci_word(p, word, sizeof word)) ||
            strcmp(word, "child") != 0)
            continue;
        // The third word is the section name; an anonymous child section has none and is reported.
        if (uci_word(p, word, sizeof word) && child_name_ok(word))
            copy_text(names[count++], word, CHILD_NAME_LEN + 1);
        else if (tell_bad)
            console_printf("kids:children:%d:a child section without a name of letters, digits "
                           "and _ (not digits alone) passed over\n",
                           __LINE__);
    }
    fclose(f);
    return count;
}

// Section cut to 32 characters, option to 40, to fit key. read_child() calls uci_free() once all
// its values are copied, so a value is used before that.
const char *child_get(const char *section, const char *option)
{
    char key[96];
    snprintf(key, sizeof key, "kidsconf.%.32s.%.40s", section, option);
    return uci_safe_get(key);
}

// Tells what bit stands for, unless this child was told already.
struct Teller {
    Child &child;
    // The told bits of the same-named child before this read; a problem told then is not told
    // again.
    uint32_t was;
    // How many messages this child's read printed; summed by read_children().
    int told;
    void bad(uint32_t bit, const char *option, const char *value, const char *as)
    {
        // The bit is recorded even when nothing is printed, so a problem stays told only while it
        // lasts: a fixed option leaves the bit unset on the next read, and a later fault is told
        // again.
        if (tell_bad && !(was & bit) && !(child.told & bit)) {
            console_printf("kids:children:%d:%s: %s '%.60s' %s\n", __LINE__, child.section,
                           option, value, as);
            told++;
        }
        child.told |= bit;
    }
};

// "0" or "1"; none: missing; anything else: strict (told).
int32_t read_switch(Teller &t, uint32_t bit, const char *option, int32_t missing, int32_t strict)
{
    const char *v = child_get(t.child.section, option);
    // An absent option reads as empty text.
    if (!*v)
        return missing;
    // Exactly one character, 0 or 1; "01" or "yes" fall through to strict.
    if ((v[0] == '0' || v[0] == '1') && !v[1])
        return v[0] - '0';
    // Example: Enabled "yes" reads as 0 (strict 0); TimerEnabled "2" reads as 1 (strict 1).
    t.bad(bit, option, v, strict ? "read as 1" : "read as 0");
    return strict;
}

void read_macs(Teller &t, int self)
{
    Child &c = t.child;
    const char *p = child_get(c.section, "MAC");
    char mac[MAC_TEXT_LEN + 1];
    for (;;) {
        // MAC holds the devices separated by blanks; each piece is cut to 39 characters for the
        // checks.
        p += strspn(p, " ");
        size_t n = strcspn(p, " ");
        if (n == 0)
            break;
        char text[40];
        snprintf(text, sizeof text, "%.*s", static_cast<int>(n), p);
        p += n;
        uint8_t bytes[6];
        // mac_lower() gives the lowercase text that device levers and messages use; a piece that
        // fails either conversion is passed over.
        if (!mac_lower(mac, text) || !mac_bytes_of(bytes, mac)) {
            t.bad(CHILD_TOLD_MAC, "MAC", text, "passed over");
            continue;
        }
        // An earlier child's device (or this child's, listed twice) stays
        // where it was first listed.
        child_count = self + 1;
        int owner = child_of_station(bytes);
        if (owner >= 0) {
            // The same device listed twice in one child is dropped without a message.
            if (owner != self)
                t.bad(CHILD_TOLD_TWICE, "MAC", mac, "belongs to an earlier child, passed over");
            continue;
        }
        // At most CHILD_DEVICES devices per child; the rest are reported.
        if (c.device_count == CHILD_DEVICES) {
            t.bad(CHILD_TOLD_MAC, "MAC", mac, "one device too many, passed over");
            continue;
        }
        memcpy(c.devices[c.device_count++], bytes, 6);
    }
}

void read_child(Child &c, int self, Teller &t)
{
    ClientRecord &r = c.rule;
    // Not a client table entry.
    r.id = -1;
    copy_text(r.name, child_get(c.section, "Name"), sizeof r.name);
    // Missing Enabled: 1; a bad value disables the child. Missing TimerEnabled or ScheduleEnabled:
    // 0; a bad value turns it on.
    r.valid = read_switch(t, CHILD_TOLD_ENABLED, "Enabled", 1, 0);
    r.timer_own = read_switch(t, CHILD_TOLD_TIMER, "TimerEnabled", 0, 1);
    r.timer_on = effective_switch(global_timer_on, r.timer_own);
    r.schedule_on = effective_switch(global_schedule_on,
                                     read_switch(t, CHILD_TOLD_SCHEDULE_ON, "ScheduleEnabled", 0, 1));
    const char *v = child_get(c.section, "TimerLimit");
    r.limit_minutes = parse_child_limit(v);
    // A missing TimerLimit (empty text fails the parse) reads as 0 without a message.
    if (r.limit_minutes < 0) {
        r.limit_minutes = 0;
        if (*v)
            t.bad(CHILD_TOLD_LIMIT, "TimerLimit", v, "read as 0:00");
    }
    for (int d = 0; d < WEEKDAYS; d++) {
        char option[16];
        snprintf(option, sizeof option, "TimerLimit%d", d);
        v = child_get(c.section, option);
        // -1: no limit of its own for that weekday, child_limit() falls back to TimerLimit; a bad
        // value is a day limit of 0, not the fallback.
        c.day_limit[d] = *v ? parse_child_limit(v) : -1;
        if (c.day_limit[d] < 0 && *v) {
            c.day_limit[d] = 0;
            // The told bits of day limits and schedule rows go up one bit per weekday.
            t.bad(CHILD_TOLD_DAY_LIMIT << d, option, v, "read as 0:00");
        }
        snprintf(option, sizeof option, "Schedule%d", d);
        v = child_get(c.section, option);
        // A malformed row is parsed from empty text, which the message calls no hour allowed.
        if (!parse_child_row(r.schedule[d], v) && *v)
            t.bad(CHILD_TOLD_ROW << d, option, v, "read as no hour allowed");
    }
    read_macs(t, self);
    uci_free();
}

}  // namespace

bool child_name_ok(const char *name)
{
    // Digits alone name the client sections ("kidsconf.0.MAC").
    size_t n = strlen(name);
    // Empty, longer than CHILD_NAME_LEN, or digits alone are refused before the characters are
    // looked at.
    if (n == 0 || n > CHILD_NAME_LEN || strspn(name, "0123456789") == n)
        return false;
    for (size_t i = 0; i < n; i++) {
        // Setting bit 5 maps A-Z onto a-z and leaves a-z as they are; other characters land
        // outside a-z and must be a digit or _.
        char c = name[i], letter = static_cast<char>(c | 0x20);  // A-Z as a-z
        if (!(letter >= 'a' && letter <= 'z') && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

int32_t parse_child_limit(const char *text)
{
    const char *p = text + strspn(text, " \t"), *end;
    // The digit check refuses a sign, which dec() would take.
    if (!isdigit(static_cast<unsigned char>(*p)))
        return -1;
    int hours = dec(p, &end);
    // Hours of one or two digits, then ':' and two digit minutes; the short-circuit keeps end[2]
    // from being read past a terminator.
    if (end - p > 2 || *end != ':' || !isdigit(static_cast<unsigned char>(end[1])) ||
        !isdigit(static_cast<unsigned char>(end[2])))
        return -1;
    int minutes = (end[1] - '0') * 10 + (end[2] - '0');
    p = end + 3;
    p += strspn(p, " \t");
    int32_t total = hours * 60 + minutes;
    // Trailing blanks only. Examples: "1:30" gives 90, "24:00" 1440, "24:01" and "100:00" -1,
    // "1:60" -1.
    return *p || minutes > 59 || total > 24 * 60 ? -1 : total;
}

bool parse_child_row(int8_t row[HOURS], const char *text)
{
    // Length first, so the loop never reads past the terminator: HOURS digits 0 or 1, commas
    // between them, nothing else.
    bool ok = strlen(text) == HOURS * 2 - 1;
    for (int i = 0; ok && i < HOURS * 2 - 1; i++)
        ok = i % 2 ? text[i] == ',' : text[i] == '0' || text[i] == '1';
    parse_schedule_row(row, ok ? text : "");
    return ok;
}

int read_children(bool tell)
{
    tell_bad = tell;
    // The children as they were: one that keeps its section name keeps
    // its count, today's extra time, its pause and what it was told.
    static Child kept[MAX_CHILDREN];
    int kept_count = child_count;
    memcpy(kept, children, sizeof kept);
    char names[MAX_CHILDREN][CHILD_NAME_LEN + 1];
    int count = read_child_names(names);
    int told = 0;
    for (int n = 0; n < count; n++) {
        Child &c = children[n];
        c = Child{};
        copy_text(c.section, names[n], sizeof c.section);
        uint32_t was = 0;
        for (int b = 0; b < kept_count; b++) {
            const Child &k = kept[b];
            if (strcmp(k.section, c.section) != 0)
                continue;
            // Counts, pause, extra time, stored value and decision carry over; every option from
            // kidsconf is then read afresh by read_child().
            c.rule.used_seconds = k.rule.used_seconds;
            c.rule.online_since = k.rule.online_since;
            c.rule.was_connected = k.rule.was_connected;
            c.rule.blocked = k.rule.blocked;
            c.extra_minutes = k.extra_minutes;
            c.extra_date = k.extra_date;
            c.pause = k.pause;
            c.stored = k.stored;
            c.reason = k.reason;
            was = k.told;
            break;
        }
        Teller t{c, was, 0};
        read_child(c, n, t);
        // The slot bit belongs to take_in_members(), which clears and sets it; the other bits come
        // back only when bad() is called again.
        c.told |= was & CHILD_TOLD_SLOT;  // take_in_members() tells it
        told += t.told;
    }
    // Past the last child every entry stays empty.
    memset(&children[count], 0, sizeof children - count * sizeof children[0]);
    child_count = count;
    // The number of console messages this read printed.
    return told;
}

int take_in_members()
{
    int told = 0;
    // Made for a device no child lists any more: as if never listed.
    for (ClientRecord &rec : client_table)
        if (rec.for_child && child_of(rec) < 0)
            release_slot(rec);
    for (int n = 0; n < child_count; n++) {
        Child &c = children[n];
        uint32_t was = c.told;
        // Cleared and set again below only while a device still finds no slot, so a full table is
        // told once until a slot is found.
        c.told &= ~CHILD_TOLD_SLOT;
        for (int d = 0; d < c.device_count; d++) {
            // A device that already has a record needs no new one.
            if (find_station(c.devices[d]) >= 0)
                continue;
            char mac[MAC_TEXT_LEN + 1];
            mac_text(mac, c.devices[d]);
            int slot = 0;
            // The first free slot of the table.
            while (slot < MAX_CLIENTS && !client_table[slot].free)
                slot++;
            if (slot == MAX_CLIENTS) {
                if (!(was & CHILD_TOLD_SLOT)) {
                    console_printf("kids:children:%d:%s: %s '%.60s' %s\n", __LINE__, c.section,
                                   "MAC", mac, "has no slot, the table is full");
                    told++;
                }
                c.told |= CHILD_TOLD_SLOT;
                continue;
            }
            ClientRecord &rec = client_table[slot];
            default_conf_record(rec, NEW_ALLOW, 0);
            set_client_mac(rec, mac);
            // Marks the record as made for a child, so the loop above can release it later.
            rec.for_child = 1;
            take_waiting_record(rec);
            claim_held_station(rec);
        }
    }
    return told;
}

int child_of_station(const uint8_t mac[6])
{
    // Linear search; read_macs() keeps each device in one child only.
    for (int n = 0; n < child_count; n++)
        for (int d = 0; d < children[n].device_count; d++)
            if (memcmp(children[n].devices[d], mac, 6) == 0)
                return n;
    return -1;
}

// -1 for a record whose MAC was not taken as valid.
int child_of(const ClientRecord &rec) { return rec.mac_ok ? child_of_station(rec.mac_bytes) : -1; }

int find_child(const char *name)
{
    for (int n = 0; n < child_count; n++)
        if (strcmp(children[n].section, name) == 0)
            return n;
    return -1;
}

int32_t child_limit(const Child &c, int weekday)
{
    // Example: TimerLimit 2:00 and TimerLimit3 0:30 give 30 for weekday 3 and 120 for a weekday
    // without its own limit; an out-of-range weekday uses TimerLimit.
    int32_t day = weekday >= 0 && weekday < WEEKDAYS ? c.day_limit[weekday] : -1;
    return day >= 0 ? day : c.rule.limit_minutes;
}

int32_t child_allowance(const Child &c, int weekday)
{
    // Extra minutes count only on the date they were given for.
    return child_limit(c, weekday) + (c.extra_date == count_day.date ? c.extra_minutes : 0);
}

void update_children(const int connected[MAX_CLIENTS], const PassClock &clock, bool new_day,
                     time_t now)
{
    for (int n = 0; n < child_count; n++)
        children[n].online = 0;
    // A child is online when any of its devices' slots is connected.
    for (int i = 0; i < MAX_CLIENTS; i++) {
        const ClientRecord &rec = client_table[i];
        int n = rec.free ? -1 : child_of(rec);
        slot_child[i] = static_cast<int8_t>(n);
        if (n >= 0 && connected[i])
            children[n].online = 1;
    }
    // The schedule applies only when the clock's date is the counting day's.
    bool clock_set = clock.date != 0 && clock.date == count_day.date;
    uint32_t t = clock.now_mono;
    char today[DATE_SIZE] = "";
    if (count_day.date)
        format_date(today, sizeof today, count_day.date);
    // Saved counts are taken when waiting and their date is today's or empty (saved before the
    // clock was set).
    bool take = restore_waits && (!*restored_date || strcmp(today, restored_date) == 0);
    for (int n = 0; n < child_count; n++) {
        Child &c = children[n];
        ClientRecord &r = c.rule;
        if (new_day)
            clear_counts(r);
        // The count saved before the start, once the day is its day.
        if (take && r.used_seconds < c.restored)
            r.used_seconds = c.stored = c.restored;
        // restored_since is nonzero only from this boot's state file (read_counts()), so a
        // monotonic start from another boot is never taken.
        if (take && c.restored_since && !r.online_since)
            r.online_since = c.restored_since;  // ends counted if no member is online
        drop_stale_period(r, t, t - count_day.since);
        // A period runs while the timer is on and the child is online; example: online_since 1000,
        // now 1300, the child goes offline: used_seconds grows by 300.
        if (r.timer_on && c.online && !r.online_since) {
            r.online_since = t;
        } else if (r.online_since && !(r.timer_on && c.online)) {
            r.used_seconds += t - r.online_since;
            r.online_since = 0;
        }
        // The used time includes the running period, without closing it.
        c.used = r.used_seconds + (r.online_since ? t - r.online_since : 0);
        uint32_t allowance = static_cast<uint32_t>(child_allowance(c, clock.weekday)) * 60;
        // Remaining saturates at 0 instead of wrapping.
        c.remaining = c.used < allowance ? allowance - c.used : 0;
        // Priority: a disabled child, then a pause, then a spent limit (only with the timer on),
        // then the schedule.
        int32_t reason = !r.valid                     ? CHILD_REMOVED
                         : pause_holds(c.pause, now)  ? CHILD_PAUSED
                         : r.timer_on && !c.remaining ? CHILD_LIMIT
                                                      : CHILD_ALLOWED;
        // The schedule only on a set clock; else the hour's decision stays.
        if (reason == CHILD_ALLOWED)
            reason = !clock_set ? (c.reason == CHILD_SCHEDULE ? CHILD_SCHEDULE : CHILD_ALLOWED)
                     : client_allowed(r, clock.weekday, clock.hour) ? CHILD_ALLOWED
                                                                    : CHILD_SCHEDULE;
        c.reason = reason;
    }
    // A saved date while the day is unknown keeps the counts waiting; once the day is known,
    // counts of another date are dropped.
    if (count_day.date || take)
        restore_waits = false;
}

__attribute__((noinline)) bool pause_holds(uint32_t &pause, time_t now)
{
    // A pause with an end lasts while the clock is not set.
    if (pause > 1 && now >= KIDS_CLOCK_FLOOR && now >= static_cast<time_t>(pause))
        pause = 0;
    return pause != 0;
}

DeviceLever *device_lever(const char *mac)
{
    // Exact text match, so mac must be in the lowercase form mac_lower() makes.
    for (int i = 0; i < device_lever_count; i++)
        if (strcmp(device_levers[i].mac, mac) == 0)
            return &device_levers[i];
    return nullptr;
}

int32_t own_limit(const ClientRecord &rec)
{
    const DeviceLever *l = device_lever(rec.mac);
    int32_t limit = rec.limit_minutes;
    // Extra time only for a device with a positive limit and only on the date it was given; a
    // limit of 0 stays 0.
    return l && limit > 0 && l->extra_date == count_day.date ? limit + l->extra_minutes : limit;
}

ClientUsage follow_child(ClientRecord &rec, const Child &c, int connected, bool new_day)
{
    if (new_day)
        clear_counts(rec);
    // A child's device counts nothing of its own: the child's period counts for it.
    rec.online_since = 0;
    rec.was_connected = connected;
    bool block = c.reason != CHILD_ALLOWED;
    // set_acl() only when the decision differs from the record's blocked state.
    if (block != (rec.blocked != 0))
        set_acl(rec, !block);
    return ClientUsage{0, c.used, c.remaining};
}

// ---- status ------------------------------------------------------------------

namespace {

// Indexed by c.reason, so its order must follow the CHILD_ reason values.
const char *const REASON_WORDS[] = {"", "removed", "schedule", "limit", "pause"};

// The JSON line of c, with its line end, at out; its length (0: no room).
size_t child_line(char *out, size_t size, const Child &c, const PassClock &clock)
{
    // Room for the JSON escape of every name character; the device list takes each MAC text with
    // two quotes and a comma.
    char name[TEXT_SIZE * 6], devices[CHILD_DEVICES * 20 + 1], limit[LIMIT_TEXT_SIZE],
        extra[LIMIT_TEXT_SIZE], used[16], left[16], until[64] = "";
    json_escape(name, sizeof name, c.rule.name);
    char *p = devices;
    for (int d = 0; d < c.device_count; d++) {
        if (d)
            *p++ = ',';
        *p++ = '"';
        mac_text(p, c.devices[d]);
        p += MAC_TEXT_LEN;
        *p++ = '"';
    }
    *p = '\0';
    format_limit(limit, sizeof limit, child_limit(c, clock.weekday));
    // Today's extra minutes: the allowance less the day's limit, 0 when the extra is of another
    // date.
    format_limit(extra, sizeof extra, child_allowance(c, clock.weekday) - child_limit(c, clock.weekday));
    remaining_text(used, c.used);
    remaining_text(left, c.remaining);
    // Only a pause with an end has pausedUntil; a pause of 1 shows paused true and an empty date.
    if (c.pause > 1) {
        time_t end = static_cast<time_t>(c.pause);
        struct tm tm{};
        if (localtime_r(&end, &tm))
            snprintf(until, sizeof until, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    }
    auto yes = [](bool v) { return v ? "true" : "false"; };
    int n = snprintf(out, size,
                     "{\"child\":\"%s\",\"name\":\"%s\",\"devices\":[%s],\"online\":%s,"
                     "\"timer\":{\"timerEnabled\":%s,\"scheduleEnabled\":%s,\"limit\":\"%s\","
                     "\"extra\":\"%s\"},\"status\":{\"used\":\"%s\",\"remaining\":\"%s\","
                     "\"paused\":%s,\"pausedUntil\":\"%s\",\"blocked\":%s,\"reason\":\"%s\"}}\n",
                     c.section, name, devices, yes(c.online), yes(c.rule.timer_on),
                     yes(c.rule.schedule_on), limit, extra, used, left, yes(c.pause != 0), until,
                     yes(c.reason != CHILD_ALLOWED), REASON_WORDS[c.reason]);
    // 0 when the line did not fit, so the next child's line is written at the same place and this
    // one is left out.
    return n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
}

}  // namespace

void publish_children(const PassClock &clock)
{
    // What the file holds, as its length and hash: written again only when
    // a line changed (and never while there was no child).
    static char text[MAX_CHILDREN * 1400];
    static size_t last_len;
    static uint32_t last_hash;
    static const char *last_dir;
    size_t len = 0;
    for (int n = 0; n < child_count; n++)
        len += child_line(text + len, sizeof text - len, children[n], clock);
    // FNV-1a over the text; together with the length it stands for what was last written.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < len; i++)
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    // Written when the length changes (a last child removed writes an empty file), or the text or
    // kids_dir changes; nothing is written while there has never been a child.
    if (len == last_len && (len == 0 || (hash == last_hash && last_dir == kids_dir)))
        return;
    char path[LINE_SIZE];
    path_of(path, sizeof path, kids_dir, "children");
    // On a failed write the last values stay, so the next pass tries again.
    if (!write_file_whole(path, text, len))
        return;
    last_len = len;
    last_hash = hash;
    last_dir = kids_dir;
}

// ---- the levers --------------------------------------------------------------

namespace {

bool levers_path(char *path, size_t size)
{
    return path_of(path, size, kids_store_dir, "child_levers");
}

// The levers file into children[] and device_levers[]: each child or
// device named there takes its pause and extra time; the others have none.
void read_levers()
{
    // Anything the file does not name has no pause or extra time.
    for (int n = 0; n < child_count; n++)
        children[n].pause = children[n].extra_minutes = children[n].extra_date = 0;
    device_lever_count = 0;
    char path[LINE_SIZE], line[LINE_SIZE], name[CHILD_NAME_LEN + 2];
    FILE *f = levers_path(path, sizeof path) ? open_for_reading(path) : nullptr;
    if (!f)
        return;
    // Lines "NAME PAUSE EXTRA DATE": pause unsigned, extra and date decimal; missing numbers read
    // as 0.
    while (read_line(f, line, sizeof line) == LineRead::ok) {
        const char *p = uci_word(line, name, sizeof name);
        if (!p)
            continue;
        uint32_t pause = udec(p, &p);
        int32_t extra = dec(p, &p), date = dec(p);
        // Extra minutes outside 0 to MAX_LEVER_MINUTES read as 0.
        if (extra < 0 || extra > MAX_LEVER_MINUTES)
            extra = 0;
        int n = find_child(name);
        // The next free entry; filled in place and counted only when the name is a device MAC of
        // no child.
        DeviceLever &d = device_levers[device_lever_count];
        uint8_t bytes[6];
        if (n >= 0) {
            Child &c = children[n];
            c.pause = pause;
            c.extra_minutes = extra;
            c.extra_date = date;
        } else if (device_lever_count < MAX_DEVICE_LEVERS && mac_lower(d.mac, name) &&
                   mac_bytes_of(bytes, d.mac) && child_of_station(bytes) < 0) {
            // A device in a child has no levers of its own: the next
            // command writes the file without them.
            d.pause = pause;
            // A name that is neither a child nor such a MAC is passed over.
            d.extra_minutes = extra;
            d.extra_date = date;
            device_lever_count++;
        }
    }
    fclose(f);
}

// The line of a child's or a device's levers at out, when it has any; its
// length. One copy for both callers.
__attribute__((noinline)) size_t lever_line(char *out, size_t size, const char *name,
                                            uint32_t pause, int32_t extra, int32_t date)
{
    // Levers that are over are left out of the file.
    if (!pause && !extra)
        return 0;
    return static_cast<size_t>(snprintf(out, size, "%s %u %d %d\n", name,
                                        static_cast<unsigned>(pause), static_cast<int>(extra),
                                        static_cast<int>(date)));
}

// The levers of every child, then of every device, into the file; false
// when it was not written.
bool write_levers()
{
    // Children first, then devices, as read_levers() takes them back.
    char path[LINE_SIZE], text[(MAX_CHILDREN + MAX_DEVICE_LEVERS) * 80];
    size_t len = 0;
    for (int n = 0; n < child_count; n++) {
        const Child &c = children[n];
        len += lever_line(text + len, sizeof text - len, c.section, c.pause, c.extra_minutes,
                          c.extra_date);
    }
    for (int i = 0; i < device_lever_count; i++) {
        const DeviceLever &d = device_levers[i];
        len += lever_line(text + len, sizeof text - len, d.mac, d.pause, d.extra_minutes,
                          d.extra_date);
    }
    // make_folder() before the write, since kids_store_dir may not exist yet.
    return levers_path(path, sizeof path) && make_folder(kids_store_dir) &&
           write_file_whole(path, text, len, true);
}

// MINUTES: 1 to 1440 in plain digits; -1 for anything else.
int32_t lever_minutes(const char *text)
{
    const char *end;
    // The first character must be a digit, so blanks and signs are refused; "30" gives 30, "30m"
    // and "0" give -1.
    int32_t m = isdigit(static_cast<unsigned char>(*text)) ? dec(text, &end) : -1;
    return m >= 1 && m <= MAX_LEVER_MINUTES && !*end ? m : -1;
}

}  // namespace

int lever_command(const char *word, int argc, char **argv)
{
    // p: pause CHILD [MINUTES]; e: extra CHILD MINUTES; any other word takes CHILD alone and ends
    // a pause.
    bool pause = word[0] == 'p', extra = word[0] == 'e';
    if (argc < 1 + extra || argc > 1 + (pause || extra)) {
        fprintf(stderr, "kids: usage: kids %s CHILD%s\n", word,
                pause ? " [MINUTES]" : extra ? " MINUTES" : "");
        return 1;
    }
    // Read silently, only to find the child names and their devices.
    read_children(false);
    int n = find_child(argv[0]);
    // A MAC's text and bytes, for a name that is no child's.
    char mac[MAC_TEXT_LEN + 1];
    uint8_t bytes[6];
    // A name that is no child must be a MAC.
    if (n < 0 && !(mac_lower(mac, argv[0]) && mac_bytes_of(bytes, mac))) {
        fprintf(stderr, "kids: %s: no child %.40s in kidsconf\n", word, argv[0]);
        return 1;
    }
    // A member's levers are its child's.
    int owner = n < 0 ? child_of_station(bytes) : -1;
    if (owner >= 0) {
        fprintf(stderr, "kids: %s: %s belongs to child %s\n", word, mac,
                children[owner].section);
        return 1;
    }
    int32_t minutes = argc > 1 ? lever_minutes(argv[1]) : 0;
    if (minutes < 0) {
        fprintf(stderr, "kids: %s: MINUTES from 1 to %d, not '%.20s'\n", word,
                static_cast<int>(MAX_LEVER_MINUTES), argv[1]);
        return 1;
    }
    time_t now = time(nullptr);
    int32_t today = local_date(now, now_local());
    // A timed pause or extra time needs a date; a pause without an end, or its end, does not.
    if (minutes && !today) {
        fprintf(stderr, "kids: %s: the clock is not set yet\n", word);
        return 1;
    }
    // After read_children(), so each child named in the file is found.
    read_levers();
    DeviceLever *d = nullptr;
    if (n < 0) {
        // Devices whose levers are over make room.
        int kept = 0;
        // Keeps only devices with a pause that holds or extra minutes for today (any extra while
        // the date is unknown).
        for (int i = 0; i < device_lever_count; i++) {
            DeviceLever &l = device_levers[i];
            if (pause_holds(l.pause, now) || (l.extra_minutes && (!today || l.extra_date == today)))
                device_levers[kept++] = l;
        }
        device_lever_count = kept;
        d = device_lever(mac);
        // Ending the pause of a device that has none: nothing to write.
        if (!d && !pause && !extra)
            return 0;  // no pause to end
        if (!d && device_lever_count == MAX_DEVICE_LEVERS) {
            fprintf(stderr, "kids: %s: levers of %d devices kept already\n", word,
                    MAX_DEVICE_LEVERS);
            return 1;
        }
        if (!d) {
            d = &device_levers[device_lever_count++];
            *d = DeviceLever{};
            copy_text(d->mac, mac, sizeof d->mac);
        }
    }
    // The fields changed below are the child's, or the device entry's.
    uint32_t &paused = d ? d->pause : children[n].pause;
    int32_t &more = d ? d->extra_minutes : children[n].extra_minutes;
    int32_t &date = d ? d->extra_date : children[n].extra_date;
    if (extra) {
        // Added to today's extra, else replacing an older day's; example: 30 then 20 on one day
        // gives 50, 20 on the next day gives 20; capped at MAX_LEVER_MINUTES.
        more = date == today ? more + minutes : minutes;
        if (more > MAX_LEVER_MINUTES)
            more = MAX_LEVER_MINUTES;
        date = today;
    } else {
        // No MINUTES: 1, a pause without end; MINUTES: its end as epoch seconds; any other word:
        // 0.
        paused = !pause ? 0 : minutes ? static_cast<uint32_t>(now + minutes * 60) : 1;
    }
    if (!write_levers()) {
        fprintf(stderr, "kids: %s: cannot write the levers file\n", word);
        return 1;
    }
    return 0;
}

void take_levers(bool again)
{
    static struct stat was;
    // again forgets the last look, so the file is read whatever it holds.
    if (again)
        was = {};
    struct stat st{};
    char path[LINE_SIZE];
    if (levers_path(path, sizeof path))
        stat(path, &st);
    // A file with the same inode, size and modification time is not read again; a missing file
    // stats as zeros, so one that disappears is read once as empty and clears every lever.
    if (st.st_ino == was.st_ino && st.st_size == was.st_size &&
        st.st_mtim.tv_sec == was.st_mtim.tv_sec && st.st_mtim.tv_nsec == was.st_mtim.tv_nsec)
        return;
    was = st;
    read_levers();
}

// ---- the counts kept ----------------------------------------------------------

namespace {

// -1 until restore_children() sets it, so the first save_children() call is due.
int32_t stored_date = -1;  // the date the usage file of the children holds

uint32_t child_used(const Child &c, uint32_t now_mono)
{
    // Counts the running period too, without closing it.
    return c.rule.used_seconds + (c.rule.online_since ? now_mono - c.rule.online_since : 0);
}

constexpr size_t COUNTS_TEXT_SIZE = MAX_CHILDREN * 60 + 128;

// The head lines of a counts file into text: this boot's (state file
// only), then the date of the counts, if any; its length.
size_t counts_head(char *text, bool state)
{
    // The Boot line goes first: read_counts() takes no count lines of a state file until it has
    // seen a matching one.
    size_t len = state ? static_cast<size_t>(snprintf(text, COUNTS_TEXT_SIZE, "Boot=%s\n", this_boot())) : 0;
    if (count_day.date) {
        memcpy(text + len, "Date=", 5);
        format_date(text + len + 5, DATE_SIZE, count_day.date);
        len += strlen(text + len);
        text[len++] = '\n';
        text[len] = '\0';
    }
    return len;
}

// The state file of the children when a line changed since the last
// write: the counts and running periods as they are.
void save_child_state()
{
    static char was[COUNTS_TEXT_SIZE];
    char text[COUNTS_TEXT_SIZE], path[LINE_SIZE];
    size_t len = counts_head(text, true);
    for (int n = 0; n < child_count; n++) {
        const ClientRecord &r = children[n].rule;
        // Children with no count and no running period get no line.
        if (r.used_seconds || r.online_since)
            len += static_cast<size_t>(snprintf(text + len, sizeof text - len, "%s %u %u\n",
                                                children[n].section,
                                                static_cast<unsigned>(r.used_seconds),
                                                static_cast<unsigned>(r.online_since)));
    }
    // The same text as the last successful write is not written again.
    if (strcmp(text, was) == 0 || !path_of(path, sizeof path, kids_dir, "child_state") ||
        !write_file_whole(path, text, len))
        return;
    // Remembered only after the write succeeded, so a failed write is tried again.
    memcpy(was, text, len + 1);
}

// The counts file at path into the children's restored counts; false when
// there is none, or (state) it is not this boot's.
bool read_counts(const char *path, bool state)
{
    char line[LINE_SIZE], name[CHILD_NAME_LEN + 2];
    FILE *f = open_for_reading(path);
    if (!f)
        return false;
    // The usage file is always taken; a state file only after a Boot line of this boot.
    bool ours = !state;
    while (read_line(f, line, sizeof line) == LineRead::ok) {
        trim_line_end(line);
        if (strncmp(line, "Boot=", 5) == 0) {
            ours = strcmp(line + 5, this_boot()) == 0;
        } else if (strncmp(line, "Date=", 5) == 0) {
            copy_text(restored_date, line + 5, sizeof restored_date);
        } else if (ours) {
            const char *p = uci_word(line, name, sizeof name);
            int n = p ? find_child(name) : -1;
            if (n >= 0) {
                // Lines "NAME USED" in the usage file, "NAME USED SINCE" in the state file; names
                // no child has are passed over.
                children[n].restored = udec(p, &p);
                children[n].restored_since = state ? udec(p) : 0;
            }
        }
    }
    fclose(f);
    // A state file of another boot leaves nothing restored.
    if (!ours) {
        restored_date[0] = '\0';
        for (int n = 0; n < child_count; n++)
            children[n].restored = children[n].restored_since = 0;
    }
    return ours;
}

}  // namespace

void save_children(uint32_t now_mono, bool exact)
{
    // Without children nothing is written, and an existing file stays as it was.
    if (!child_count)
        return;
    save_child_state();
    // Due on an exact save or when the counting day changed since the last write.
    bool due = exact || count_day.date != stored_date;
    for (int n = 0; n < child_count; n++) {
        const Child &c = children[n];
        uint32_t used = child_used(c, now_mono);
        // While a period runs, due once the count comes within STORE_MARGIN of the value stored;
        // else due once it passes that value.
        due = due || (c.rule.online_since ? used + STORE_MARGIN > c.stored : used > c.stored);
    }
    if (!due)
        return;
    char text[COUNTS_TEXT_SIZE], path[LINE_SIZE];
    size_t len = counts_head(text, false);
    uint32_t values[MAX_CHILDREN];
    for (int n = 0; n < child_count; n++) {
        const Child &c = children[n];
        // A running count is written STORE_AHEAD ahead, so the margin check above finds it due
        // again only after that much more use.
        values[n] = child_used(c, now_mono) + (c.rule.online_since && !exact ? STORE_AHEAD : 0);
        // Zero counts are left out of the file.
        if (values[n])
            len += static_cast<size_t>(snprintf(text + len, sizeof text - len, "%s %u\n",
                                                c.section, static_cast<unsigned>(values[n])));
    }
    if (!path_of(path, sizeof path, kids_store_dir, "child_usage") ||
        !make_folder(kids_store_dir) || !write_file_whole(path, text, len, true))
        return;
    // The stored values change only after the write succeeded.
    for (int n = 0; n < child_count; n++)
        children[n].stored = values[n];
    stored_date = count_day.date;
}

void restore_children()
{
    char path[LINE_SIZE];
    // The day at start counts as stored, so the first save is not due for a day change alone.
    stored_date = count_day.date;
    restored_date[0] = '\0';
    // The state file of this boot comes first, since it also holds running periods; the usage file
    // only when it is missing or not this boot's.
    restore_waits = (path_of(path, sizeof path, kids_dir, "child_state") && read_counts(path, true)) ||
                    (path_of(path, sizeof path, kids_store_dir, "child_usage") &&
                     read_counts(path, false));
}
