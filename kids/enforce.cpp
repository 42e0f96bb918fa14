// Enforcement: access from validity and schedule, the day's accounting, and
// the decision carried out in layers (the Wi-Fi driver's access list here).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include "children.h"
#include "kids.h"
#include "layers.h"
#include "uci_utils.h"
#include "wifi_watch.h"
#include "common/console.h"
#include "common/ifname.h"
#include "common/text.h"

extern char **environ;

char interface_names[ACL_IF_COUNT][IFNAME_SIZE];

namespace {

// Limit in seconds in the 32-bit unsigned arithmetic the counts use, the
// extra time of the device's lever included.
uint32_t limit_seconds(const ClientRecord &rec)
{
    return static_cast<uint32_t>(own_limit(rec)) * 60u;
}

}  // namespace

bool run_and_wait(const char *const argv[], int out)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&fa, out, 1);
        posix_spawn_file_actions_adddup2(&fa, out, 2);
    }
    pid_t pid;
    int failed = posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (failed)
        return false;
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Three names from one radio's prefix. The prefix is cut so that the digit
// always fits; what is left of it must be a plain interface name (one that
// begins with '-' would be an option of iwpriv), else it counts as missing,
// as wavecfg reads interface names.
void radio_names(char names[][IFNAME_SIZE], const char *prefix)
{
    char cut[IFNAME_SIZE - 1];
    copy_text(cut, prefix, sizeof cut);
    if (!ifname_ok(cut))
        cut[0] = '\0';
    for (int i = 0; i < 3; i++) {
        copy_text(names[i], cut, IFNAME_SIZE - 1);
        size_t len = strlen(names[i]);
        names[i][len] = static_cast<char>('0' + i);
        names[i][len + 1] = '\0';
    }
}

}  // namespace

void build_interface_names()
{
    const char *p0 = uci_safe_get("qcawifi.wlan0.ifprename");
    const char *p1 = uci_safe_get("qcawifi.wlan1.ifprename");
    radio_names(&interface_names[0], p0);
    radio_names(&interface_names[3], p1);
    uci_free();
}

void (*acl_changed)();

// `iwpriv IF set ACL...Entry=MAC` on the interfaces of mask (bit i:
// interface_names[i]), one after the other; the mask of those that refused
// it while up. One that is down takes no edit and is left out: the driver
// builds its list as it comes up, and the Wi-Fi watch adds the blocks then.
static int32_t acl_commands(const char *mac, int unblock, int32_t mask)
{
    if (!mac_well_formed(mac))
        return 0;
    char text[64];
    snprintf(text, sizeof text, "%s=%s", unblock ? "ACLDelEntry" : "ACLAddEntry", mac);
    int32_t failed = 0;
    for (int i = 0; i < ACL_IF_COUNT; i++) {
        const char *argv[] = {"iwpriv", interface_names[i], "set", text, nullptr};
        if ((mask & (1 << i)) && !run_and_wait(argv) && interface_up(i))
            failed |= 1 << i;
    }
    return failed;
}

// rec.acl_pending becomes `failed`; the console hears when the lists fall
// out of step with the decision and when they are in step again.
static void note_pending(ClientRecord &rec, int32_t failed)
{
    const char *word = rec.blocked ? "block" : "unblock";
    if (failed && !rec.acl_pending)
        console_printf("kids:set_acl:%d:cannot %s %s, trying again!\n", __LINE__, word, rec.mac);
    else if (!failed && rec.acl_pending)
        console_printf("kids:set_acl:%d:%s %sed on every list\n", __LINE__, rec.mac, word);
    rec.acl_pending = failed;
}

static void wifi_carry_out(ClientRecord &rec)
{
    if (rec.blocked)
        note_wifi_before_block();
    note_pending(rec, acl_commands(rec.mac, !rec.blocked, ALL_ACL_IFS));
}

const Layer wifi_layer = {wifi_carry_out,
                          [](uint32_t) { readd_blocks_after_wifi_restart(); }};

static const Layer *const layers[] = {&wifi_layer, &firewall_layer};

void restore_layers(uint32_t now_mono)
{
    for (const Layer *l : layers)
        l->restore(now_mono);
}

void set_acl(ClientRecord &rec, int unblock)
{
    if (!unblock) {
        make_room_on_lists(rec.mac);
        rec.blocked = 1;
        if (acl_changed)
            acl_changed();
    }
    rec.blocked = unblock ? 0 : 1;
    for (const Layer *l : layers)
        l->carry_out(rec);
    if (unblock && acl_changed)
        acl_changed();
}

void acl_add_again(ClientRecord &rec, int i)
{
    note_pending(rec, (rec.acl_pending & ~(1 << i)) | acl_commands(rec.mac, 0, 1 << i));
}

void retry_acl(ClientRecord &rec)
{
    if (rec.acl_pending)
        note_pending(rec, acl_commands(rec.mac, !rec.blocked, rec.acl_pending));
}

uint32_t mono_seconds()
{
    struct timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<uint32_t>(ts.tv_sec);
}

// Local broken-down time of now; all zero when the conversion fails.
static struct tm local_time(time_t now)
{
    struct tm tm{};
    if (!localtime_r(&now, &tm))
        memset(&tm, 0, sizeof tm);
    return tm;
}

struct tm now_local() { return local_time(time(nullptr)); }

int32_t local_date(time_t now, const struct tm &tm)
{
    if (now < static_cast<time_t>(KIDS_CLOCK_FLOOR))
        return 0;
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

DayClock count_day;

bool advance_day(DayClock &day, const PassClock &clock)
{
    int32_t today = clock.date;
    uint32_t now = clock.now_mono;
    bool capped = !today && !day.at_midnight && now - day.since >= DAY_CAP;
    bool ahead = today && day.date && today > day.date;
    // A date ahead that the monotonic clock does not back yet.
    if (ahead && day.ends && static_cast<int32_t>(day.ends - now) > static_cast<int32_t>(DATE_SLACK))
        return false;
    bool new_day = capped || ahead;
    if (new_day) {
        day.at_midnight = !capped;
        day.date = today;
        day.since = now;
    } else if (today && today != day.date) {
        // Counts of no known date take the first date read on a set
        // clock; counts of a later date (the clock went back) become this
        // date's. Neither began at this date's midnight.
        if (day.date)
            day.at_midnight = 0;
        day.date = today;
    }
    if (today)
        day.ends = now + clock.day_left;
    return new_day;
}

PassClock clock_at(time_t now, uint32_t now_mono)
{
    struct tm tm = local_time(now);
    int32_t date = local_date(now, tm);
    // The next local midnight, whatever the day's length: one for every
    // pass of a date, worked out again when the date or the offset from UTC
    // changes (a zone of other rules) rather than in each pass.
    static int32_t midnight_date;
    static long midnight_offset;
    static time_t next_midnight;
    if (date && (date != midnight_date || tm.tm_gmtoff != midnight_offset)) {
        struct tm next = tm;
        next.tm_mday++;
        next.tm_hour = next.tm_min = next.tm_sec = 0;
        next.tm_isdst = -1;
        next_midnight = mktime(&next);
        midnight_date = date;
        midnight_offset = tm.tm_gmtoff;
    }
    time_t midnight = date ? next_midnight : now;
    return PassClock{
        .now_mono = now_mono,
        .date = date,
        .weekday = tm.tm_wday,
        .hour = tm.tm_hour,
        .day_left = midnight > now ? static_cast<uint32_t>(midnight - now) : 0,
    };
}

PassClock pass_clock(uint32_t now_mono) { return clock_at(time(nullptr), now_mono); }

bool client_allowed(const ClientRecord &rec, int weekday, int hour)
{
    if (!rec.valid)
        return false;
    if (!rec.schedule_on)
        return true;
    // A time conversion gives 0..6 and 0..23; anything else is not a slot.
    if (weekday < 0 || weekday >= WEEKDAYS || hour < 0 || hour >= HOURS)
        return false;
    return rec.schedule[weekday][hour] != 0;
}

void clear_counts(ClientRecord &rec)
{
    rec.used_seconds = 0;
    rec.online_since = 0;
}

void decide_acl(ClientRecord &rec, bool allowed, bool clock_set)
{
    if (!clock_set) {
        // No schedule is judged: the client keeps its decision, but a
        // removed one is blocked all the same.
        if (!rec.valid && !rec.blocked)
            set_acl(rec, 0);
        return;
    }
    if (allowed && rec.blocked && (!rec.timer_on || rec.used_seconds < limit_seconds(rec)))
        set_acl(rec, 1);
    else if (!allowed && !rec.blocked)
        set_acl(rec, 0);
}

void drop_stale_period(ClientRecord &rec, uint32_t now_mono, uint32_t day_age)
{
    if (rec.online_since && now_mono - rec.online_since > day_age)
        rec.online_since = 0;
}

ClientUsage account_client(ClientRecord &rec, int connected, uint32_t now2)
{
    uint32_t elapsed = rec.online_since ? now2 - rec.online_since : 0;
    if (!rec.timer_on) {
        elapsed = 0;
    } else if (rec.limit_minutes != 0) {
        if (rec.was_connected && !connected) {
            rec.used_seconds += elapsed;
            rec.online_since = 0;
            elapsed = 0;
        } else if (connected && (!rec.was_connected || rec.online_since == 0)) {
            rec.online_since = now2;
        }
    }
    ClientUsage use{};
    use.elapsed = elapsed;
    use.total = rec.used_seconds + elapsed;
    rec.was_connected = connected;
    uint32_t limit = limit_seconds(rec);
    use.remaining = use.total < limit ? limit - use.total : 0;
    return use;
}

void expire_client(ClientRecord &rec, int connected, const ClientUsage &use)
{
    if (rec.timer_on && rec.limit_minutes > 0 && use.total > limit_seconds(rec) && connected) {
        rec.used_seconds += use.elapsed;
        rec.online_since = 0;
        if (!rec.blocked)
            set_acl(rec, 0);
    }
}

ClientUsage enforce_client(ClientRecord &rec, int connected, const PassClock &clock,
                           bool new_day, bool paused)
{
    bool allowed = !paused && client_allowed(rec, clock.weekday, clock.hour);
    if (new_day)
        clear_counts(rec);
    // A pause blocks on a clock not set too.
    decide_acl(rec, allowed, paused || (clock.date != 0 && clock.date == count_day.date));
    drop_stale_period(rec, clock.now_mono, clock.now_mono - count_day.since);
    return account_client(rec, connected, clock.now_mono);
}

void update_clients(const int connected[MAX_CLIENTS], const PassClock &clock,
                    ClientReporter report, void *ctx)
{
    bool new_day = advance_day(count_day, clock);
    time_t now = time(nullptr);
    update_children(connected, clock, new_day, now);
    for (int i = 0; i < MAX_CLIENTS; i++) {
        ClientRecord &rec = client_table[i];
        if (rec.free)
            continue;
        // The one question: who decides for this MAC?
        int n = slot_child[i];
        if (n < 0) {
            // Its own record, with its levers (limit_seconds() adds the
            // extra time; its line shows it).
            DeviceLever *l = device_lever(rec.mac);
            ClientUsage use = enforce_client(rec, connected[i], clock, new_day,
                                             l && pause_holds(l->pause, now));
            if (report) {
                int32_t limit = rec.limit_minutes;
                rec.limit_minutes = own_limit(rec);
                report(rec, connected[i], use.remaining, ctx);
                rec.limit_minutes = limit;
            }
            expire_client(rec, connected[i], use);
            continue;
        }
        const Child &c = children[n];
        ClientUsage use = follow_child(rec, c, connected[i], new_day);
        if (!report)
            continue;
        // Its line shows the child's timer, schedule and allowance.
        ClientRecord own = rec;
        rec.timer_on = c.rule.timer_on;
        rec.schedule_on = c.rule.schedule_on;
        rec.limit_minutes = child_allowance(c, clock.weekday);
        report(rec, connected[i], use.remaining, ctx);
        rec.timer_on = own.timer_on;
        rec.schedule_on = own.schedule_on;
        rec.limit_minutes = own.limit_minutes;
    }
}
