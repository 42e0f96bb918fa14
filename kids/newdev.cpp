// The parent's rule for stations seen for the first time: their default conf
// file, and the slots of devices nobody set up given back after a day.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "files.h"
#include "children.h"
#include "kids.h"
#include "common/console.h"
#include "common/number.h"

int32_t global_new_devices;
int32_t global_new_device_limit;

namespace {

// The rule's words, by NewDevices value.
constexpr const char *RULE_WORDS[] = {"allow", "limit", "hold"};
constexpr char BLANKS[] = " \t";
constexpr int32_t DAY_MINUTES = 24 * 60;

// The decimal digits at p as a number (any past a day's minutes read as
// one more than them), p moved past them; -1 when there are none.
int32_t digits(const char *&p)
{
    if (*p < '0' || *p > '9')
        return -1;  // dec() would take blanks and a sign first
    int32_t n = dec(p, &p);
    return n <= DAY_MINUTES ? n : DAY_MINUTES + 1;
}

// The last bad setting told on the console: the same one is not told again
// until a good one has been read.
char told[96];

}  // namespace

int32_t parse_new_devices(const char *text, bool *bad)
{
    // The word up to the end or a blank: the settings line has the limit
    // after it.
    text += strspn(text, BLANKS);
    size_t len = strcspn(text, BLANKS);
    if (len == 0)
        return NEW_ALLOW;
    for (int32_t rule = NEW_ALLOW; rule <= NEW_HOLD; rule++)
        if (strlen(RULE_WORDS[rule]) == len && strncasecmp(text, RULE_WORDS[rule], len) == 0)
            return rule;
    *bad = true;
    return NEW_HOLD;
}

int32_t parse_new_device_limit(const char *text, bool *bad)
{
    const char *p = text + strspn(text, BLANKS);
    int32_t hours = digits(p), minutes;
    bool bare = *p != ':';
    if (bare) {
        minutes = hours;
        hours = 0;
    } else {
        ++p;
        minutes = digits(p);
    }
    p += strspn(p, BLANKS);
    bool readable = hours >= 0 && minutes >= 0 && *p == '\0';
    int32_t total = hours * 60 + minutes;
    bool in_day = readable && total >= 1 && total <= DAY_MINUTES;
    if (!in_day || bare || minutes > 59)
        *bad = true;
    return in_day ? total : 1;
}

void read_new_devices(const char *word, const char *limit, int32_t *rule, int32_t *minutes)
{
    bool file = !limit, bad_word = false, bad_limit = false;
    *rule = parse_new_devices(word, &bad_word);
    if (file) {
        limit = word + strspn(word, BLANKS);
        limit += strcspn(limit, BLANKS);
    }
    *minutes = *rule == NEW_LIMIT ? parse_new_device_limit(limit, &bad_limit) : 0;
    // Told with the rule as read, as its settings line gives it (never
    // allow's empty one): "NewDevices=limit 0:30\n".
    char line[sizeof told], as[32];
    line[0] = '\0';
    if (bad_word || bad_limit) {
        format_new_devices_line(as, sizeof as, *rule, *minutes);
        snprintf(line, sizeof line, "%s '%.40s' read as %s",
                 file ? "NewDevices" : bad_word ? "global_NewDevices" : "global_NewDeviceLimit",
                 file || bad_word ? word : limit, as + 11);
        if (strcmp(line, told) != 0)
            console_printf("kids:new_devices:%d:%s", __LINE__, line);
    }
    memcpy(told, line, sizeof told);
}

void format_new_devices_line(char *out, size_t size, int32_t rule, int32_t limit)
{
    char text[LIMIT_TEXT_SIZE] = "";
    if (rule == NEW_LIMIT)
        format_limit(text, sizeof text, limit);
    if (rule == NEW_LIMIT || rule == NEW_HOLD)
        snprintf(out, size, "NewDevices=%s%s%s\n", RULE_WORDS[rule], *text ? " " : "", text);
    else if (size > 0)
        out[0] = '\0';
}

const char *default_conf_record(ClientRecord &rec, int32_t rule, int32_t limit)
{
    rec = ClientRecord{};
    rec.id = -1;
    rec.timer_on = rule == NEW_LIMIT;
    rec.limit_minutes = limit;
    rec.valid = rule != NEW_HOLD;
    return rule == NEW_LIMIT ? nullptr : "00:00";
}

size_t default_conf_text(char *out, size_t size, const char *mac, int32_t rule, int32_t limit)
{
    ClientRecord rec;
    const char *set_time = default_conf_record(rec, rule, limit);
    return conf_file_text(out, size, mac, rec, set_time);
}

bool slot_due_back(const ClientRecord &rec, int connected, uint32_t now_mono, int32_t rule)
{
    return (rule == NEW_LIMIT || rule == NEW_HOLD) && !rec.free && rec.id == -1 && !connected &&
           rec.last_seen != 0 && now_mono - rec.last_seen >= NEW_DEVICE_KEEP;
}

bool conf_file_untouched(const char *mac)
{
    constexpr size_t kSize = 512;  // a default conf file is about 300 bytes
    char path[LINE_SIZE], lower[MAC_TEXT_LEN + 1], file[kSize], def[kSize];
    if (!mac_lower(lower, mac) || !find_conf_file(path, sizeof path, lower))
        return false;
    bool cut;
    if (!read_whole(path, file, sizeof file, &cut) || cut)
        return false;
    size_t len = strlen(file);
    // Whichever of the two rules wrote it, and for limit with the limit of
    // now. Not allow's: that is also a held device the parent only made
    // valid.
    const int32_t rules[] = {NEW_LIMIT, NEW_HOLD};
    for (int32_t rule : rules) {
        size_t n = default_conf_text(def, sizeof def, lower, rule, global_new_device_limit);
        if (n && n == len && memcmp(def, file, n) == 0)
            return true;
    }
    return false;
}

namespace {

// Stations held under hold while the table has no slot for them: on the
// access lists, and released when they get a slot (which then takes them
// with their list state) or have not been seen for a day, or dropped to
// keep the lists within the bound. A released one stays here, not blocked,
// until its delete has gone through on every list.
struct HeldStation {
    char mac[MAC_TEXT_LEN + 1];
    uint32_t seen;
    int32_t blocked;
    int32_t pending;  // as ClientRecord::acl_pending
};
static_assert(KIDS_ACL_BOUND > 0, "KIDS_ACL_BOUND: at least one MAC");
constexpr int MAX_HELD = KIDS_ACL_BOUND;

HeldStation held[MAX_HELD];
int held_count;

// fn(record, arg) on a record standing for held station h, whose list
// state it then takes.
void with_record(HeldStation &h, void (*fn)(ClientRecord &, int), int arg)
{
    ClientRecord rec{};
    memcpy(rec.mac, h.mac, MAC_TEXT_LEN + 1);
    rec.blocked = h.blocked;
    rec.acl_pending = h.pending;
    fn(rec, arg);
    h.blocked = rec.blocked;
    h.pending = rec.acl_pending;
}

int find_held(const char *mac)
{
    for (int i = 0; i < held_count; i++)
        if (strcmp(held[i].mac, mac) == 0)
            return i;
    return -1;
}

void forget_held(int i) { held[i] = held[--held_count]; }

// Off the lists; forgotten once the deletes have gone through.
void release_held(int i)
{
    if (held[i].blocked)
        with_record(held[i], set_acl, 1);
    if (!held[i].pending)
        forget_held(i);
}

// A MAC off the lists whose delete is still pending on some: kept among the
// held stations, not blocked, so that the delete is tried again.
void keep_pending_delete(const char *mac, int32_t pending)
{
    if (!pending || held_count == MAX_HELD || !mac_well_formed(mac))
        return;
    HeldStation &h = held[held_count++];
    memcpy(h.mac, mac, MAC_TEXT_LEN + 1);
    h.blocked = 0;
    h.pending = pending;
}

// As del_client: off the lists, the slot zeroed and free, the conf file gone.
void give_back(ClientRecord &rec)
{
    char mac[MAC_SIZE];
    memcpy(mac, rec.mac, sizeof mac);
    release_slot(rec);
    remove_conf_files(mac);
}

// The held stranger seen longest ago, other than mac, off the lists: a
// station held without a slot, or, under hold, a client nobody set up that
// is held (id -1, Valid=0, its conf file the default one). false when there
// is none.
bool drop_oldest_stranger(const char *mac)
{
    bool passed[MAX_CLIENTS] = {};
    for (;;) {
        int pick = -1;
        bool pick_held = false;
        uint32_t oldest = 0;
        auto consider = [&](int i, bool is_held, uint32_t seen) {
            if (pick < 0 || seen < oldest) {
                pick = i;
                pick_held = is_held;
                oldest = seen;
            }
        };
        for (int i = 0; i < held_count; i++)
            if (held[i].blocked && strcmp(held[i].mac, mac) != 0)
                consider(i, true, held[i].seen);
        for (int i = 0; i < MAX_CLIENTS && global_new_devices == NEW_HOLD; i++) {
            const ClientRecord &rec = client_table[i];
            // A child's device is blocked for its child, not held.
            if (!rec.free && rec.blocked && !rec.valid && rec.id == -1 && !passed[i] &&
                strcmp(rec.mac, mac) != 0 && child_of(rec) < 0)
                consider(i, false, rec.last_seen);
        }
        if (pick < 0)
            return false;
        if (pick_held) {
            release_held(pick);
            return true;
        }
        if (conf_file_untouched(client_table[pick].mac)) {
            give_back(client_table[pick]);
            return true;
        }
        passed[pick] = true;
    }
}

// The MACs the daemon has on the lists or is taking off, mac aside.
int macs_on_lists(const char *mac)
{
    int n = 0;
    for (const ClientRecord &rec : client_table)
        n += !rec.free && (rec.blocked || rec.acl_pending) && strcmp(rec.mac, mac) != 0;
    for (int i = 0; i < held_count; i++)
        n += strcmp(held[i].mac, mac) != 0;
    return n;
}

}  // namespace

void release_slot(ClientRecord &rec)
{
    if (rec.blocked)
        set_acl(rec, 1);
    keep_pending_delete(rec.mac, rec.acl_pending);
    memset(&rec, 0, sizeof rec);
    rec.free = 1;
    rec.id = -1;
}

void make_room_on_lists(const char *mac)
{
    while (macs_on_lists(mac) >= KIDS_ACL_BOUND && drop_oldest_stranger(mac)) {
    }
}

void hold_station(const char *mac, uint32_t now_mono)
{
    int i = find_held(mac);
    if (i < 0 || !held[i].blocked) {
        // Room first: dropping others reorders the held stations.
        make_room_on_lists(mac);
        if ((i = find_held(mac)) < 0) {
            if (held_count == MAX_HELD)
                return;  // every one of them is a delete still pending
            i = held_count++;
            held[i] = HeldStation{};
            memcpy(held[i].mac, mac, MAC_TEXT_LEN + 1);
        }
        with_record(held[i], set_acl, 0);
    }
    held[i].seen = now_mono;
}

bool claim_held_station(ClientRecord &rec)
{
    int i = find_held(rec.mac);
    if (i < 0)
        return false;
    rec.blocked = held[i].blocked;
    rec.acl_pending = held[i].pending;
    forget_held(i);
    return true;
}

bool any_held() { return held_count > 0; }

void each_held_block(void (*fn)(const char *mac))
{
    for (int i = 0; i < held_count; i++)
        if (held[i].blocked)
            fn(held[i].mac);
}

void held_add_again(int ifc)
{
    for (int i = 0; i < held_count; i++)
        if (held[i].blocked)
            with_record(held[i], acl_add_again, ifc);
}

void tend_new_devices(const int connected[MAX_CLIENTS], uint32_t now_mono)
{
    for (int i = held_count - 1; i >= 0; i--) {
        HeldStation &h = held[i];
        with_record(h, [](ClientRecord &rec, int) { retry_acl(rec); }, 0);
        if (!h.blocked && !h.pending)
            forget_held(i);
        else if (h.blocked &&
                 (global_new_devices != NEW_HOLD || now_mono - h.seen >= NEW_DEVICE_KEEP))
            release_held(i);
    }
    for (int i = 0; i < MAX_CLIENTS; i++) {
        ClientRecord &rec = client_table[i];
        if (rec.free)
            continue;
        retry_acl(rec);
        if (connected[i] || rec.last_seen == 0)
            rec.last_seen = now_mono;
        if (!slot_due_back(rec, connected[i], now_mono, global_new_devices))
            continue;
        // A device a child lists keeps its slot: its child decides for it.
        if (child_of(rec) < 0 && conf_file_untouched(rec.mac))
            give_back(rec);
        else
            rec.last_seen = now_mono;  // set up: looked at again a day later
    }
}
