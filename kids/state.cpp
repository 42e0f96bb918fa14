// The day's counts and blocked flags, kept across restarts and reboots.
#include "state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "children.h"
#include "files.h"
#include "common/console.h"
#include "common/text.h"

const char *kids_store_dir = "/etc/kidstimer";
const char *kids_boot_id_path = "/proc/sys/kernel/random/boot_id";

namespace {

// Room for a whole file: the head lines and the records of every slot and
// of as many waiting MACs, each at most "MAC 4294967295 1 4294967295\n".
constexpr size_t RECORD_TEXT_SIZE = 17 + 3 * 11 + 1;
constexpr size_t BOOT_ID_SIZE = 48;
constexpr size_t STATE_TEXT_SIZE = 128 + 2 * MAX_CLIENTS * RECORD_TEXT_SIZE;
constexpr char DATE_KEY[] = "Date=";
constexpr char BOOT_KEY[] = "Boot=";

char boot_id[BOOT_ID_SIZE];
bool restored;

// What each file holds as far as this process knows.
char state_text[STATE_TEXT_SIZE];
char usage_text[STATE_TEXT_SIZE];
// The usage file's values per slot, of the date stored_date.
uint32_t stored_count[MAX_CLIENTS];
bool stored_blocked[MAX_CLIENTS];
int32_t stored_date;
uint32_t last_save;     // monotonic second of the last usage save
bool saving_failed;     // the last try failed (and was reported)
uint32_t last_try;      // monotonic second of that try
bool store_made;        // the store folder was made (once a run)

// Records of MACs no slot stands for at start-up (a device under the rule
// for new devices has no conf file after a reboot): kept for the day whose
// counts began at waiting_since, and taken by the MAC's slot when it gets
// one. listed: the previous run of this boot had it on the access lists.
struct Waiting {
    char mac[MAC_SIZE];
    uint32_t used;
    bool blocked, listed;
};
Waiting waiting[MAX_CLIENTS];
int waiting_count;
uint32_t waiting_since;

void keep_waiting(const char *mac, uint32_t used, bool blocked, bool listed)
{
    if ((!used && !blocked) || waiting_count == MAX_CLIENTS)
        return;
    Waiting &w = waiting[waiting_count++];
    w = Waiting{{}, used, blocked, listed};
    copy_text(w.mac, mac, MAC_SIZE);
}

// The waiting records, none once the day they belong to has ended.
int waiting_today()
{
    if (count_day.since != waiting_since)
        waiting_count = 0;
    return waiting_count;
}

// 1 to 10 digits at p that fit 32 bits into *v: the end of them, or null
// (v untouched) when there are none or too many.
const char *digits_at(const char *p, uint32_t *v)
{
    uint64_t x = 0;
    const char *q = p;
    for (; *q >= '0' && *q <= '9'; q++) {
        x = x * 10 + static_cast<unsigned>(*q - '0');
        if (q - p == 10 || x > 0xFFFFFFFFu)
            return nullptr;
    }
    if (q == p)
        return nullptr;
    *v = static_cast<uint32_t>(x);
    return q;
}

// The blanks of isspace() in the C locale.
constexpr char SPACES[] = " \t\n\v\f\r";

const char *skip_spaces(const char *p) { return p + strspn(p, SPACES); }

// "YYYY-MM-DD" as local_date()'s number; 0 when it is not one.
int32_t parse_date(const char *text)
{
    uint32_t y, m, d;
    if (strlen(text) != 10 || digits_at(text, &y) != text + 4 || text[4] != '-' ||
        digits_at(text + 5, &m) != text + 7 || text[7] != '-' ||
        digits_at(text + 8, &d) != text + 10 || m < 1 || m > 12 || d < 1 || d > 31)
        return 0;
    return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

// The Boot= line's values after the key: "ID DAYSINCE ATMIDNIGHT LASTSAVE"
// (blanks before each, anything after the last ignored); false when they
// are not all there or the id is not this boot's.
bool parse_boot_line(const char *p, uint32_t values[3])
{
    p = skip_spaces(p);
    size_t len = strcspn(p, SPACES);
    if (len == 0 || len >= BOOT_ID_SIZE || strncmp(p, boot_id, len) != 0 || boot_id[len])
        return false;
    p += len;
    for (int i = 0; i < 3; i++)
        if (!(p = digits_at(skip_spaces(p), &values[i])))
            return false;
    return true;
}

// Takes one file's text apart in place into the table (see state.h):
// the state file (usage false) or the usage file, whose counts go to the
// table only when apply. Lines that are not records are reported once (for
// a file applied). false for a state file that is not of this boot: one
// whose first or second line is not "Boot=" with this boot's id (empty,
// cut short, another boot's, or no file of ours), which is left whole.
// now_mono ends a running period whose timer is off now.
bool read_records(char *text, bool cut, const char *path, bool usage, bool apply,
                  uint32_t now_mono)
{
    bool bad = cut;
    bool ours = usage;  // a state file only from its Boot= line of this boot on
    int32_t date = 0;
    int n = 0;
    for (char *line = text; *line; n++) {
        char *end = strchr(line, '\n');
        char *next = end ? end + 1 : line + strlen(line);
        if (end)
            *end = '\0';
        trim_line_end(line);
        char mac[MAC_SIZE];
        uint32_t used = 0, since = 0;
        int32_t blocked = 0;
        int numbers;
        if (n == 0 && strncmp(line, DATE_KEY, sizeof DATE_KEY - 1) == 0) {
            date = parse_date(line + sizeof DATE_KEY - 1);
        } else if (n < 2 && !usage && strncmp(line, BOOT_KEY, sizeof BOOT_KEY - 1) == 0) {
            uint32_t v[3];  // day since, at midnight, last save
            if (!parse_boot_line(line + sizeof BOOT_KEY - 1, v))
                return false;
            count_day.since = v[0];
            count_day.at_midnight = v[1] != 0;
            last_save = v[2];
            ours = true;
        } else if (!ours) {
            return false;
        } else if (*line) {
            numbers = parse_state_record(line, mac, &used, &blocked, &since);
            int slot = numbers ? find_client(mac) : -1;
            if (numbers == 0 || numbers > (usage ? 2 : 3)) {
                bad = true;
            } else if (usage && slot >= 0) {
                stored_count[slot] = used;
                stored_blocked[slot] = blocked != 0;
                if (apply) {
                    // After a reboot the lists are empty: the Wi-Fi watch
                    // puts the block on them again in the first pass.
                    client_table[slot].used_seconds = used;
                    client_table[slot].blocked = blocked != 0;
                }
            } else if (slot >= 0) {
                ClientRecord &rec = client_table[slot];
                rec.used_seconds = used;
                rec.online_since = 0;
                if (since && rec.timer_on && rec.limit_minutes) {
                    rec.online_since = since;  // the period runs on
                    rec.was_connected = 1;
                } else if (since && rec.limit_minutes) {
                    // The global timer is off now: the period ends counted.
                    rec.used_seconds = used + (now_mono - since);
                }
                if (blocked)
                    rec.blocked = 1;
            } else if (apply) {
                keep_waiting(mac, used, blocked != 0, !usage && blocked);
            }
        }
        line = next;
    }
    if (!ours)
        return false;
    if (usage)
        stored_date = date;
    if (apply)
        count_day.date = date;
    if (bad && apply)
        console_printf("kids:restore_state:%d:bad lines of %s ignored!\n", __LINE__, path);
    return true;
}

// DIR/NAME into text (what the file holds, as this process knows it), then
// taken apart by read_records(); its result, false when there is no file.
bool read_file(const char *dir, const char *name, char *text, bool usage, bool apply,
               uint32_t now_mono)
{
    char path[256], work[STATE_TEXT_SIZE];
    bool cut;
    if (!path_of(path, sizeof path, dir, name) || !read_whole(path, text, STATE_TEXT_SIZE, &cut))
        return false;
    memcpy(work, text, STATE_TEXT_SIZE);
    bool ours = read_records(work, cut, path, usage, apply, now_mono);
    if (cut)
        text[0] = '\1';  // matches no text of ours: rewritten
    return ours;
}

uint32_t limit_cap(const ClientRecord &rec)
{
    // Past its limit (extra time included) a client is blocked: a count
    // beyond it changes nothing.
    int32_t limit = own_limit(rec);
    if (rec.timer_on && limit > 0)
        return static_cast<uint32_t>(limit) * 60u + 1;
    return 0xFFFFFFFFu;
}

uint32_t capped_count(const ClientRecord &rec, uint32_t now_mono)
{
    uint32_t used = used_today(rec, now_mono);
    uint32_t cap = limit_cap(rec);
    return used < cap ? used : cap;
}

bool kept(const ClientRecord &rec) { return !rec.free && mac_well_formed(rec.mac); }

// Whether the usage file must be saved now: a count it holds is overtaken
// (or, for a client online, nearly), or a block is not stored yet; an
// unblock after STORE_PERIOD.
bool usage_due(uint32_t now_mono)
{
    bool unblocked = false;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        const ClientRecord &rec = client_table[i];
        if (rec.free)
            continue;
        uint32_t stored = stored_date == count_day.date ? stored_count[i] : 0;
        uint32_t count = capped_count(rec, now_mono);
        bool due = count > stored || (rec.blocked && !stored_blocked[i]) ||
                   (rec.online_since && count < limit_cap(rec) && count + STORE_MARGIN > stored);
        bool unblock = !rec.blocked && stored_blocked[i];
        if ((due || unblock) && !kept(rec))
            continue;
        if (due)
            return true;
        unblocked = unblocked || unblock;
    }
    return unblocked && now_mono - last_save >= STORE_PERIOD;
}

// An entry of sorted_records(): a slot (e >= 0) or waiting record -1 - e,
// and its MAC.
struct Entry {
    int e;
    const char *mac;
};

// Slots in use and the waiting records, by MAC.
int sorted_records(Entry order[2 * MAX_CLIENTS])
{
    int n = 0;
    int w = waiting_today();
    for (int e = -w; e < MAX_CLIENTS; e++) {
        if (e >= 0 && !kept(client_table[e]))
            continue;
        Entry entry{e, e >= 0 ? client_table[e].mac : waiting[-1 - e].mac};
        int j = n++;
        for (; j > 0 && strcmp(order[j - 1].mac, entry.mac) > 0; j--)
            order[j] = order[j - 1];
        order[j] = entry;
    }
    return n;
}

// Text built up in a buffer; what does not fit is left out, and so is all
// after it.
struct Text {
    char *out;
    size_t size;
    size_t len = 0;
    bool fits = true;

    // What snprintf() makes of fmt, at the end.
    __attribute__((format(printf, 2, 3))) void add(const char *fmt, ...)
    {
        if (!fits)
            return;
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(out + len, size - len, fmt, ap);
        va_end(ap);
        fits = n >= 0 && static_cast<size_t>(n) < size - len;
        if (fits)
            len += static_cast<size_t>(n);
        else
            out[len] = '\0';
    }
};

void put_date(Text &t)
{
    if (!count_day.date)
        return;
    char date[DATE_SIZE];
    format_date(date, sizeof date, count_day.date);
    t.add("%s%s\n", DATE_KEY, date);
}

// What one record line holds.
struct Values {
    uint32_t used;
    uint32_t blocked;
    uint32_t since;  // 0: none
};

// The state file's values of a slot kept; false when it has no line.
bool state_values(const ClientRecord &rec, Values &v)
{
    if (!rec.used_seconds && !rec.online_since && !rec.blocked)
        return false;
    // Past the limit (a blocked client still associated counts on) the
    // record stays as it is.
    uint32_t cap = limit_cap(rec);
    bool over = rec.used_seconds >= cap;
    v = Values{over ? cap : rec.used_seconds, rec.blocked != 0, over ? 0 : rec.online_since};
    return true;
}

// The usage file's values of a slot kept (used: the count stored).
Values usage_values(int i, uint32_t now_mono, SaveWhen when)
{
    const ClientRecord &rec = client_table[i];
    uint32_t c = capped_count(rec, now_mono);
    if (when != SaveWhen::stop && rec.online_since) {
        // Covers the time until the next save.
        uint32_t cap = limit_cap(rec);
        c = cap - c > STORE_AHEAD ? c + STORE_AHEAD : cap;
    }
    // Between two saves a count stays as far ahead as it was.
    if (when == SaveWhen::due && stored_date == count_day.date && stored_count[i] > c)
        c = stored_count[i];
    return Values{c, rec.blocked != 0, 0};
}

// The usage file's values by slot, as its text holds them.
struct Stored {
    uint32_t count[MAX_CLIENTS];
    bool blocked[MAX_CLIENTS];
};

// The text of the state file (stored null) or of the usage file (whose
// values by slot go to *stored), one record a line in the order of
// sorted_records().
void format_file(char *out, size_t size, uint32_t now_mono, SaveWhen when, Stored *stored)
{
    Text t{out, size};
    out[0] = '\0';
    if (stored) {
        memset(stored, 0, sizeof *stored);
    } else {
        put_date(t);
        t.add("%s%s %u %u %u\n", BOOT_KEY, boot_id, static_cast<unsigned>(count_day.since),
              count_day.at_midnight ? 1u : 0u, static_cast<unsigned>(last_save));
    }
    Entry order[2 * MAX_CLIENTS];
    int n = sorted_records(order);
    bool any = false;
    for (int k = 0; k < n && t.fits; k++) {
        int e = order[k].e;
        Values v{};
        if (e < 0)
            v = Values{waiting[-1 - e].used, waiting[-1 - e].blocked, 0};
        else if (stored)
            v = usage_values(e, now_mono, when);
        else if (!state_values(client_table[e], v))
            continue;
        if (!v.used && !v.blocked && !v.since)
            continue;
        if (stored && !any)
            put_date(t);
        any = true;
        // The period's start only when one runs (the shorter format leaves
        // the last number out).
        const char *format = v.since ? "%s %u %u %u\n" : "%s %u %u\n";
        t.add(format, order[k].mac, static_cast<unsigned>(v.used), static_cast<unsigned>(v.blocked),
              static_cast<unsigned>(v.since));
        if (stored && e >= 0 && t.fits) {
            stored->count[e] = v.used;
            stored->blocked[e] = v.blocked;
        }
    }
}

// What the state file's text is made of, but for the order of its
// records: the head line's numbers and, by slot, each line's values and
// MAC (all zero: no line). The text is made again only when this changes.
struct StateSnapshot {
    int32_t date, at_midnight;
    uint32_t since, last_save;
    int waiting;
    struct Slot {
        Values values;
        char mac[MAC_TEXT_LEN + 1];
    } slots[MAX_CLIENTS];
};
StateSnapshot state_seen;
bool state_seen_valid;  // state_seen is that of state_text

// Brings state_seen up to now; true when it changed.
bool state_changed()
{
    StateSnapshot now{};
    now.date = count_day.date;
    now.at_midnight = count_day.at_midnight;
    now.since = count_day.since;
    now.last_save = last_save;
    now.waiting = waiting_today();
    for (int i = 0; i < MAX_CLIENTS; i++) {
        const ClientRecord &rec = client_table[i];
        StateSnapshot::Slot &slot = now.slots[i];
        if (!rec.free && state_values(rec, slot.values))
            memcpy(slot.mac, rec.mac, sizeof slot.mac);
    }
    if (state_seen_valid && memcmp(&now, &state_seen, sizeof now) == 0)
        return false;
    state_seen = now;
    state_seen_valid = true;
    return true;
}

void save_usage(uint32_t now_mono, SaveWhen when)
{
    if (saving_failed && now_mono - last_try < STORE_RETRY && when != SaveWhen::stop)
        return;
    char text[STATE_TEXT_SIZE];
    Stored values;
    format_file(text, sizeof text, now_mono, when, &values);
    char path[256];
    if (!path_of(path, sizeof path, kids_store_dir, "usage"))
        return;
    bool same = strcmp(text, usage_text) == 0;
    if (!same) {
        // Made at the first save of a run, and before a try after a
        // failure; not at every save.
        if (!store_made || saving_failed) {
            mkdir(kids_store_dir, 0755);
            store_made = true;
        }
        if (!write_file_whole(path, text, strlen(text), true)) {
            if (!saving_failed)
                console_printf("kids:save_state:%d:cannot save %s!\n", __LINE__, path);
            saving_failed = true;
            last_try = now_mono;
            return;
        }
        memcpy(usage_text, text, STATE_TEXT_SIZE);
        last_save = now_mono;
    }
    if (saving_failed)
        console_printf("kids:save_state:%d:%s saved again\n", __LINE__, path);
    saving_failed = false;
    memcpy(stored_count, values.count, sizeof stored_count);
    memcpy(stored_blocked, values.blocked, sizeof stored_blocked);
    stored_date = count_day.date;
}

void save_state_file(uint32_t now_mono)
{
    if (!state_changed())
        return;
    char text[STATE_TEXT_SIZE];
    format_file(text, sizeof text, now_mono, SaveWhen::state, nullptr);
    if (strcmp(text, state_text) == 0)
        return;
    char path[256];
    if (path_of(path, sizeof path, kids_dir, "state") &&
        write_file_whole(path, text, strlen(text)))
        memcpy(state_text, text, STATE_TEXT_SIZE);
    else
        state_seen_valid = false;  // tried again in the next pass
}

// The boot's id: the file's first word, at most BOOT_ID_SIZE - 1
// characters of it; "-" when the kernel tells none (every start is then
// taken for the same boot).
void read_boot_id()
{
    char text[2 * BOOT_ID_SIZE];
    bool cut;
    if (!read_whole(kids_boot_id_path, text, sizeof text, &cut))
        text[0] = '\0';
    const char *p = skip_spaces(text);
    size_t len = strcspn(p, SPACES);
    if (len > BOOT_ID_SIZE - 1)
        len = BOOT_ID_SIZE - 1;
    if (len == 0)
        p = "-", len = 1;
    memcpy(boot_id, p, len);
    boot_id[len] = '\0';
}

}  // namespace

int parse_state_record(const char *line, char mac[MAC_SIZE], uint32_t *used, int32_t *blocked,
                       uint32_t *since)
{
    // MAC, then blanks each followed by 1 to 10 digits that fit 32 bits.
    if (strlen(line) < MAC_TEXT_LEN + 2 || line[MAC_TEXT_LEN] != ' ')
        return 0;
    char m[MAC_SIZE];
    memcpy(m, line, MAC_TEXT_LEN);
    m[MAC_TEXT_LEN] = '\0';
    if (!mac_well_formed(m))
        return 0;
    uint32_t v[3] = {0, 0, 0};
    int n = 0;
    for (const char *p = line + MAC_TEXT_LEN; *p; n++) {
        if (n == 3 || *p != ' ' || !(p = digits_at(p + 1, &v[n])))
            return 0;
    }
    if (v[1] > 1)
        return 0;
    memcpy(mac, m, MAC_TEXT_LEN + 1);
    *used = v[0];
    *blocked = static_cast<int32_t>(v[1]);
    *since = v[2];
    return n;
}

uint32_t used_today(const ClientRecord &rec, uint32_t now_mono)
{
    return rec.used_seconds + (rec.online_since ? now_mono - rec.online_since : 0);
}

void restore_state(uint32_t now_mono)
{
    read_boot_id();
    waiting_count = 0;
    memset(stored_count, 0, sizeof stored_count);
    memset(stored_blocked, 0, sizeof stored_blocked);
    saving_failed = store_made = false;
    state_seen_valid = false;
    state_text[0] = usage_text[0] = '\0';
    count_day = DayClock{0, now_mono, 0, 0};
    last_save = now_mono - STORE_PERIOD;

    bool have_state = read_file(kids_dir, "state", state_text, false, true, now_mono);
    // The usage file's counts are older than the state file's: taken only
    // when there is none of this boot.
    read_file(kids_store_dir, "usage", usage_text, true, !have_state, now_mono);
    stored_date = usage_text[0] ? stored_date : count_day.date;
    waiting_since = count_day.since;
    restored = true;
}

void settle_lists()
{
    for (int i = 0; i < waiting_count; i++) {
        if (!waiting[i].listed)
            continue;
        ClientRecord rec{};
        copy_text(rec.mac, waiting[i].mac, MAC_SIZE);
        rec.blocked = 1;
        set_acl(rec, 1);
        waiting[i].listed = false;
    }
}

void take_waiting_record(ClientRecord &rec)
{
    int n = waiting_today();
    for (int i = 0; i < n; i++) {
        if (strcmp(waiting[i].mac, rec.mac) != 0)
            continue;
        rec.used_seconds = waiting[i].used;
        bool blocked = waiting[i].blocked;
        waiting[i] = waiting[--waiting_count];
        if (blocked && !rec.blocked)
            set_acl(rec, 0);
        return;
    }
}

void save_state(uint32_t now_mono, SaveWhen when)
{
    if (!restored)
        return;
    if (when != SaveWhen::state && (when != SaveWhen::due || usage_due(now_mono)))
        save_usage(now_mono, when);
    save_state_file(now_mono);
}

void save_state_now() { save_state(mono_seconds(), SaveWhen::state); }

const char *this_boot() { return boot_id; }

void format_date(char *out, size_t size, int32_t date)
{
    snprintf(out, size, "%04d-%02d-%02d", static_cast<int>(date / 10000 % 10000),
             static_cast<int>(date / 100 % 100), static_cast<int>(date % 100));
}
