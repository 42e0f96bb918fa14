#include <climits>
#include <cstring>
#include <unistd.h>

#include "kids_fixture.h"
#include "uci_utils.h"

namespace {

constexpr char kMac[] = "aa:bb:cc:dd:ee:01";

void keep_remaining(ClientRecord &, int, uint32_t remaining, void *ctx)
{
    static_cast<std::vector<uint32_t> *>(ctx)->push_back(remaining);
}

class Enforcement : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        ClientRecord &rec = client_table[0];
        strcpy(rec.mac, kMac);
        rec.id = -1;
        rec.valid = 1;
        rec.free = 0;
    }

    // One update pass at monotonic second `now` (the start of the pass and
    // the accounting read alike) on weekday 1 (Monday 2026-12-14) at `hour`;
    // the remaining time the status line of slot 0 would show.
    uint32_t pass(int connected, uint32_t now, int hour = 10, int weekday = 1,
                  int32_t date = 20261214)
    {
        int seen[MAX_CLIENTS] = {connected};
        PassClock clock{.now_mono = now,
                        .date = date,
                        .weekday = weekday,
                        .hour = hour,
                        .day_left = 0};
        std::vector<uint32_t> remaining;
        update_clients(seen, clock, keep_remaining, &remaining);
        EXPECT_EQ(remaining.size(), 1u);
        return remaining.empty() ? UINT32_MAX : remaining[0];
    }

    void expect_on_acl(bool on) const
    {
        for (const char *ifc : kIfs)
            EXPECT_EQ(acl(ifc), on ? std::string(kMac) + "\n" : "") << ifc;
    }
};

TEST_F(Enforcement, TimeLimitBlocksInTheFirstPassPastIt)
{
    ClientRecord &rec = client_table[0];
    rec.timer_on = 1;
    rec.limit_minutes = 1;
    EXPECT_EQ(pass(1, 1000), 60u);
    EXPECT_EQ(pass(1, 1030), 30u);
    EXPECT_EQ(pass(1, 1060), 0u);  // exactly the limit: 0:00:00 left, not blocked
    EXPECT_EQ(rec.blocked, 0);
    EXPECT_EQ(log(), "");

    EXPECT_EQ(pass(1, 1061), 0u);
    EXPECT_EQ(rec.blocked, 1);
    EXPECT_EQ(rec.used_seconds, 61u);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kMac));
    expect_on_acl(true);

    // Still associated: a new period runs, the client stays blocked, and the
    // access list is not touched again.
    EXPECT_EQ(pass(1, 1062), 0u);
    EXPECT_EQ(pass(1, 1070), 0u);
    EXPECT_EQ(rec.blocked, 1);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kMac));
}

TEST_F(Enforcement, DisconnectEndsThePeriodAndKeepsItsTime)
{
    ClientRecord &rec = client_table[0];
    rec.timer_on = 1;
    rec.limit_minutes = 10;
    pass(1, 1000);
    pass(1, 1010);
    EXPECT_EQ(pass(0, 1025), 600u - 25);  // the period ends in the first pass without it
    EXPECT_EQ(rec.used_seconds, 25u);
    EXPECT_EQ(rec.online_since, 0u);
    EXPECT_EQ(pass(0, 1200), 600u - 25);
    EXPECT_EQ(pass(1, 1300), 600u - 25);
    EXPECT_EQ(pass(1, 1310), 600u - 35);
    EXPECT_EQ(log(), "");
}

TEST_F(Enforcement, TimerOffOrLimitZeroCountsNothingThatBlocks)
{
    ClientRecord &rec = client_table[0];
    for (int32_t timer : {0, 1}) {
        rec.timer_on = timer;
        rec.limit_minutes = 0;
        rec.used_seconds = 0;
        pass(1, 1000);
        EXPECT_EQ(pass(1, 90000), 0u);
        EXPECT_EQ(rec.used_seconds, 0u) << timer;
        EXPECT_EQ(rec.blocked, 0) << timer;
    }
    EXPECT_EQ(log(), "");
}

// One pass of a client that is not associated: whether it ends up on the
// access list.
TEST_F(Enforcement, AccessDecision)
{
    struct Case {
        const char *what;
        int32_t valid, schedule_on, hour_allowed, timer_on, limit_minutes;
        uint32_t used_seconds;
        int32_t blocked_before, blocked_after;
    } cases[] = {
        {"removed", 0, 0, 1, 0, 0, 0, 0, 1},
        {"removed, schedule allows", 0, 1, 1, 0, 0, 0, 0, 1},
        {"schedule switch off ignores the row", 1, 0, 0, 0, 0, 0, 0, 0},
        {"schedule forbids the hour, timer off", 1, 1, 0, 0, 0, 0, 0, 1},
        {"allowed again, timer off", 1, 1, 1, 0, 0, 0, 1, 0},
        {"allowed again, time left", 1, 1, 1, 1, 1, 59, 1, 0},
        {"allowed again, limit used up", 1, 1, 1, 1, 1, 60, 1, 1},
        {"limit 0 never frees a blocked client", 1, 1, 1, 1, 0, 0, 1, 1},
        {"used up but not associated", 1, 0, 1, 1, 1, 500, 0, 0},
    };
    for (const Case &c : cases) {
        ClientRecord &rec = client_table[0];
        rec.valid = c.valid;
        rec.schedule_on = c.schedule_on;
        rec.schedule[1][10] = static_cast<int8_t>(c.hour_allowed);
        rec.timer_on = c.timer_on;
        rec.limit_minutes = c.limit_minutes;
        rec.used_seconds = c.used_seconds;
        rec.blocked = c.blocked_before;
        rec.online_since = 0;
        rec.was_connected = 0;
        spew(root_ + "/sim/log", "");
        pass(0, 5000);
        EXPECT_EQ(rec.blocked, c.blocked_after) << c.what;
        std::string want;
        if (c.blocked_after != c.blocked_before)
            want = acl_log(c.blocked_after ? "ACLAddEntry" : "ACLDelEntry", kMac);
        EXPECT_EQ(log(), want) << c.what;
    }
}

TEST_F(Enforcement, ScheduleBlocksForTheHourAndFreesInTheNext)
{
    ClientRecord &rec = client_table[0];
    rec.schedule_on = 1;
    rec.schedule[3][10] = 0;
    rec.schedule[3][11] = 1;
    pass(1, 1000, 10, 3, 20261216);
    EXPECT_EQ(rec.blocked, 1);
    expect_on_acl(true);
    pass(1, 1001, 10, 3, 20261216);
    pass(1, 4600, 11, 3, 20261216);
    EXPECT_EQ(rec.blocked, 0);
    expect_on_acl(false);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kMac) + acl_log("ACLDelEntry", kMac));
}

TEST_F(Enforcement, NewDateClearsTheCountBeforeTheDecision)
{
    ClientRecord &rec = client_table[0];
    rec.timer_on = 1;
    rec.limit_minutes = 1;
    rec.used_seconds = 300;
    rec.blocked = 1;
    pass(1, 1000, 23, 2, 20261215);
    EXPECT_EQ(rec.blocked, 1);
    EXPECT_EQ(pass(1, 1001, 0, 3, 20261216), 60u);
    EXPECT_EQ(rec.blocked, 0);
    EXPECT_EQ(log(), acl_log("ACLDelEntry", kMac));
}

TEST_F(Enforcement, PeriodOlderThanTheDayIsDroppedNotTheCount)
{
    ClientRecord &rec = client_table[0];
    rec.timer_on = 1;
    rec.limit_minutes = 120;
    rec.used_seconds = 100;
    rec.was_connected = 1;
    count_day = DayClock{20261214, 10000, 0, 0};
    // A period as old as the day's counts is the day's...
    rec.online_since = 10000;
    EXPECT_EQ(pass(1, 13600), 7200u - 100 - 3600);
    EXPECT_EQ(rec.online_since, 10000u);
    // ...one that began a second before is not: it starts again, and the
    // finished periods stay counted.
    rec.online_since = 9999;
    EXPECT_EQ(pass(1, 13601), 7200u - 100);
    EXPECT_EQ(rec.used_seconds, 100u);
    EXPECT_EQ(rec.online_since, 13601u);
}

// "YYYY-MM-DD HH:MM:SS" in UTC.
time_t utc(const char *text)
{
    struct tm tm{};
    EXPECT_NE(strptime(text, "%Y-%m-%d %H:%M:%S", &tm), nullptr) << text;
    return timegm(&tm);
}

// Seconds to the next local midnight, pass after pass: a day of 23 and one
// of 25 hours, a step back within a date, and another zone on the same
// date all give the midnight of the date as the zone has it.
TEST(PassClockMidnight, DayLeftFollowsTheZoneAndTheDate)
{
    const char *const kCet = "CET-1CEST,M3.5.0,M10.5.0/3";
    struct Case {
        const char *tz;
        const char *utc;
        int32_t date;
        uint32_t day_left;
    } cases[] = {
        {kCet, "2026-03-28 11:00:00", 20260328, 12 * 3600},
        {kCet, "2026-03-28 23:30:00", 20260329, 22 * 3600 + 1800},  // a day of 23 hours
        {kCet, "2026-03-29 10:00:00", 20260329, 12 * 3600},         // summer time
        {kCet, "2026-03-29 00:00:00", 20260329, 22 * 3600},         // stepped back
        {"UTC0", "2026-03-29 00:00:00", 20260329, 24 * 3600},       // another zone
        {kCet, "2026-10-24 22:30:00", 20261025, 24 * 3600 + 1800},  // of 25 hours
        {kCet, "2026-10-25 22:59:59", 20261025, 1},
    };
    for (const Case &c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        PassClock clock = clock_at(utc(c.utc), 1000);
        EXPECT_EQ(clock.date, c.date) << c.tz << " " << c.utc;
        EXPECT_EQ(clock.day_left, c.day_left) << c.tz << " " << c.utc;
    }
    unsetenv("TZ");
    tzset();
}

// The day the counts belong to as the wall clock is set, stepped forward
// and back, and read before it is set (at 1970 or at the firmware's build
// date), against the monotonic clock. A client that used 60 of 60 minutes
// (and is blocked for it) or 50, not associated: what is left of its count
// after each pass (local time UTC unless a case says otherwise).
TEST_F(Enforcement, DayFollowsTheDateForwardOnly)
{
    constexpr uint32_t H = 3600;
    struct Step {
        const char *wall;
        uint32_t mono;
        uint32_t used;
        int32_t blocked;
        uint32_t set_used = UINT32_MAX;  // the count before the pass, when given
    };
    struct Case {
        const char *what;
        DayClock start;  // as restore_state() left it
        uint32_t used;
        int32_t blocked;
        Step steps[4];
        int closed = -1;  // a weekday the schedule (then on) allows no hour of
        const char *tz = "UTC0";
    } cases[] = {
        {"forward step across midnight: a fresh allowance", {20261216, 1000, 0, 0}, H, 1,
         {{"2026-12-16 23:50:00", 2000, H, 1}, {"2026-12-17 00:10:00", 2060, 0, 0}}},
        {"backward within the day keeps the count", {20261216, 1000, 0, 0}, 51 * 60, 0,
         {{"2026-12-16 12:00:00", 2000, 51 * 60, 0}, {"2026-12-16 10:00:00", 2001, 51 * 60, 0}}},
        {"Thu 00:29 -> Wed 22:30: Thursday's count is Wednesday's until its midnight",
         {0, 1000, 0, 0}, H, 1,
         {{"2026-12-17 00:29:00", 2000, H, 1},
          {"2026-12-16 22:30:00", 2001, H, 1},
          {"2026-12-16 23:59:59", 2001 + 5399, H, 1},
          {"2026-12-17 00:00:01", 2001 + 5401, 0, 0}}},
        {"Thu 10:04 -> Wed 10:05", {20261217, 1000, 1, 0}, H, 1,
         {{"2026-12-17 10:04:00", 2000, H, 1},
          {"2026-12-16 10:05:00", 2001, H, 1},
          {"2026-12-17 00:00:00", 2001 + 50100, 0, 0}}},
        {"power up at 1970, NTP steps to the counts' date", {20261216, 10, 0, 0}, 50 * 60, 0,
         {{"1970-01-01 00:01:00", 70, 50 * 60, 0}, {"2026-12-16 10:05:00", 100, 50 * 60, 0}}},
        {"power up at the build date, NTP steps to the counts' date", {20261216, 10, 0, 0}, H, 1,
         {{"2026-01-01 12:00:00", 70, H, 1}, {"2026-12-16 10:05:00", 100, H, 1}}},
        {"power up at 1970, NTP steps to the next day", {20261215, 10, 0, 0}, H, 1,
         {{"1970-01-01 00:01:00", 70, H, 1}, {"2026-12-16 00:05:00", 100, 0, 0}}},
        {"counts of no date take the first set date", {0, 10, 0, 0}, H, 1,
         {{"1970-01-01 00:01:00", 70, H, 1}, {"2026-12-16 10:05:00", 100, H, 1},
          {"2026-12-17 00:00:00", 100 + 50100, 0, 0}}},
        {"an unset clock: 24 h of the monotonic clock at most", {20261216, 1000, 0, 0}, H, 1,
         {{"1970-01-01 23:59:00", 1000 + 86399, H, 1}, {"1970-01-02 00:00:00", 1000 + 86400, 0, 1},
          {"2026-12-16 10:05:00", 1000 + 86500, 0, 0}}},
        {"a day begun at its midnight is not cut at 24 h (25 h days)", {20261216, 1000, 0, 0}, 0, 0,
         {{"2026-12-17 00:00:00", 2000, 0, 0}, {"2026-12-17 23:59:59", 2000 + 90000, H, 0, H}}},
        {"stepped back: kept until the midnight of the date stepped to", {20261217, 1000, 1, 0},
         H, 1,
         {{"2026-12-17 23:59:00", 1000 + 86340, H, 1}, {"2026-12-16 00:00:00", 1000 + 86350, H, 1},
          {"2026-12-16 23:59:59", 1000 + 86350 + 86399, H, 1},
          {"2026-12-17 00:00:00", 1000 + 86350 + 86400, 0, 0}}},
        // Powered up at 00:30 on the day of 25 hours (Central European
        // time; walls in UTC): its midnight, not 24 hours, ends the day.
        {"25 h day, counts from 00:30: kept at 23:30, ended at midnight", {20261025, 1000, 0, 0},
         H, 1,
         {{"2026-10-24 22:30:00", 1000, H, 1}, {"2026-10-25 22:30:00", 1000 + 86400, H, 1},
          {"2026-10-25 22:59:59", 1000 + 88199, H, 1}, {"2026-10-25 23:00:00", 1000 + 88200, 0, 0}},
         -1, "CET-1CEST,M3.5.0,M10.5.0/3"},
        // Wrong dates ahead, a pass apart, then back: nothing is lost.
        {"+1 day at noon, then back", {20261216, 1000, 0, 0}, H, 1,
         {{"2026-12-16 12:00:00", 2000, H, 1}, {"2026-12-17 12:00:00", 2001, H, 1},
          {"2026-12-16 12:00:05", 2005, H, 1}}},
        {"+1 year, then back", {20261216, 1000, 0, 0}, 50 * 60, 0,
         {{"2026-12-16 12:00:00", 2000, 50 * 60, 0}, {"2027-12-16 12:00:00", 2001, 50 * 60, 0},
          {"2026-12-16 12:00:05", 2005, 50 * 60, 0}}},
        {"2038, then back", {20261216, 1000, 0, 0}, H, 1,
         {{"2026-12-16 12:00:00", 2000, H, 1}, {"2038-01-01 00:00:00", 2001, H, 1},
          {"2026-12-16 12:00:05", 2005, H, 1}}},
        {"2099, then back", {20261216, 1000, 0, 0}, H, 1,
         {{"2026-12-16 12:00:00", 2000, H, 1}, {"2099-06-01 12:00:00", 2001, H, 1},
          {"2026-12-16 12:00:05", 2005, H, 1}}},
        {"a wrong date that stays: the day ends within an hour of the midnight", {20261216, 1000, 0, 0},
         H, 1,
         {{"2026-12-16 12:00:00", 2000, H, 1}, {"2038-01-01 00:00:00", 2001, H, 1},
          {"2038-01-01 00:00:00", 2000 + 39599, H, 1}, {"2038-01-01 00:00:00", 2000 + 39600, 0, 0}}},
        {"a slow clock an hour behind, stepped across midnight: a fresh allowance",
         {20261216, 1000, 0, 0}, H, 1,
         {{"2026-12-16 23:00:00", 2000, H, 1}, {"2026-12-17 00:05:00", 2001, 0, 0}}},
        {"a clock stepped over a day's midnight by more than an hour", {20261216, 1000, 0, 0}, H, 1,
         {{"2026-12-16 22:59:59", 2000, H, 1}, {"2026-12-17 00:00:00", 2000, H, 1}}},
        // Wednesday's schedule allows every hour, Thursday's none: a wrong
        // Thursday is not judged, the real one is.
        {"the schedule is not judged on a date not taken", {20261216, 1000, 0, 0}, 0, 0,
         {{"2026-12-16 12:00:00", 2000, 0, 0}, {"2026-12-17 12:00:00", 2001, 0, 0},
          {"2026-12-17 12:00:00", 2000 + 43200, 0, 1}},
         4},
    };
    for (const Case &c : cases) {
        if (sizeof(time_t) < 8 && strstr(c.what, "2099"))
            continue;  // past a 32-bit time_t
        setenv("TZ", c.tz, 1);
        tzset();
        ClientRecord &rec = client_table[0];
        rec.timer_on = 1;
        rec.limit_minutes = 60;
        rec.schedule_on = c.closed >= 0;
        memset(rec.schedule, 1, sizeof rec.schedule);
        if (c.closed >= 0)
            memset(rec.schedule[c.closed], 0, sizeof rec.schedule[c.closed]);
        rec.used_seconds = c.used;
        rec.blocked = c.blocked;
        rec.online_since = 0;
        rec.was_connected = 0;
        count_day = c.start;
        int seen[MAX_CLIENTS] = {};
        for (const Step &st : c.steps) {
            if (!st.wall)
                break;
            if (st.set_used != UINT32_MAX)
                rec.used_seconds = st.set_used;
            PassClock clock = clock_at(utc(st.wall), st.mono);
            update_clients(seen, clock, nullptr, nullptr);
            EXPECT_EQ(rec.used_seconds, st.used) << c.what << " at " << st.wall;
            EXPECT_EQ(rec.blocked, st.blocked) << c.what << " at " << st.wall;
        }
    }
    unsetenv("TZ");
    tzset();
}
class InterfaceNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kids_uci.XXXXXX";
        dir_ = mkdtemp(tmpl);
        (void)!system(("mkdir -p '" + dir_ + "/conf' '" + dir_ + "/save'").c_str());
        setenv("UCI_CONFDIR", (dir_ + "/conf").c_str(), 1);
        setenv("UCI_SAVEDIR", (dir_ + "/save").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("UCI_CONFDIR");
        unsetenv("UCI_SAVEDIR");
        (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_;
};

TEST_F(InterfaceNames, FromThePrefixesCutToFitNoneBeginningWithADash)
{
    struct Case {
        std::string qcawifi;
        std::vector<std::string> names;
    } cases[] = {
        {"config wifi 'wlan0'\n\toption ifprename 'ra'\nconfig wifi 'wlan1'\n"
         "\toption ifprename 'rai'\n",
         {"ra0", "ra1", "ra2", "rai0", "rai1", "rai2"}},
        {"config wifi 'wlan0'\nconfig wifi 'wlan1'\n", {"0", "1", "2", "0", "1", "2"}},
        {"config wifi 'wlan0'\n\toption ifprename 'wlan'\nconfig wifi 'wlan1'\n"
         "\toption ifprename '" + std::string(300, 'x') + "'\n",
         {"wla0", "wla1", "wla2", "xxx0", "xxx1", "xxx2"}},
        // Not plain interface names: read as missing options, so no prefix
        // ever becomes an option or a second word of iwpriv's.
        {"config wifi 'wlan0'\n\toption ifprename '-i'\nconfig wifi 'wlan1'\n"
         "\toption ifprename '--help'\n",
         {"0", "1", "2", "0", "1", "2"}},
        {"config wifi 'wlan0'\n\toption ifprename 'r a'\nconfig wifi 'wlan1'\n"
         "\toption ifprename 'ra;'\n",
         {"0", "1", "2", "0", "1", "2"}},
        {"config wifi 'wlan0'\n\toption ifprename '-'\nconfig wifi 'wlan1'\n"
         "\toption ifprename 'r-'\n",
         {"0", "1", "2", "r-0", "r-1", "r-2"}},
    };
    for (const Case &c : cases) {
        spew(dir_ + "/conf/qcawifi", c.qcawifi);
        memset(interface_names, '?', sizeof interface_names);
        build_interface_names();
        for (int i = 0; i < ACL_IF_COUNT; i++)
            EXPECT_EQ(interface_names[i], c.names[static_cast<size_t>(i)]) << c.qcawifi;
    }
}

TEST_F(Enforcement, AccessListCommandsAreNotShellLines)
{
    // Names straight from UCI reach iwpriv as one argument each; interfaces
    // that do not exist leave the access lists alone and the client counts
    // as blocked all the same.
    const char *names[ACL_IF_COUNT] = {"0", "1", "2", "a;b", "$(x", "ra0"};
    for (int i = 0; i < ACL_IF_COUNT; i++)
        snprintf(interface_names[i], IFNAME_SIZE, "%s", names[i]);
    set_acl(client_table[0], 0);
    EXPECT_EQ(client_table[0].blocked, 1);
    EXPECT_EQ(log(), "iwpriv 0 set ACLAddEntry=aa:bb:cc:dd:ee:01\n"
                     "iwpriv 1 set ACLAddEntry=aa:bb:cc:dd:ee:01\n"
                     "iwpriv 2 set ACLAddEntry=aa:bb:cc:dd:ee:01\n"
                     "iwpriv a;b set ACLAddEntry=aa:bb:cc:dd:ee:01\n"
                     "iwpriv $(x set ACLAddEntry=aa:bb:cc:dd:ee:01\n"
                     "iwpriv ra0 set ACLAddEntry=aa:bb:cc:dd:ee:01\n");
    EXPECT_EQ(acl("ra0"), std::string(kMac) + "\n");
}

// The change of day follows the local clock: the test runs itself again in
// a process of its own under libfaketime, whose frozen time it moves through
// UTC midnight (no change) and local midnight (the count starts afresh).
TEST_F(Enforcement, ChangeOfDayAtLocalMidnight)
{
    const char *stamp = getenv("KIDS_TEST_FAKETIME_FILE");
    if (!stamp) {
        char self[PATH_MAX] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        std::string file = dir_ + "/faketime";
        std::string runner = TOOL_RUNNER;
        if (!runner.empty())
            runner += "-U LD_PRELOAD ";  // the library is the emulator's
        std::string cmd =
            "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 "
            "FAKETIME_TIMESTAMP_FILE='" + file + "' FAKETIME_NO_CACHE=1 "
            "FAKETIME_DONT_FAKE_MONOTONIC=1 KIDS_TEST_FAKETIME_FILE='" + file + "' TZ=KID-9 " +
            runner + "'" + self + "' --gtest_filter=Enforcement.ChangeOfDayAtLocalMidnight >'" +
            dir_ + "/child.out' 2>&1";
        spew(file, "2026-12-19 08:59:59\n");
        EXPECT_EQ(system(cmd.c_str()), 0) << slurp(dir_ + "/child.out");
        EXPECT_NE(slurp(dir_ + "/child.out").find("[  PASSED  ] 1 test"), std::string::npos);
        return;
    }

    ClientRecord &rec = client_table[0];
    rec.timer_on = 1;
    rec.limit_minutes = 1;
    rec.used_seconds = 120;  // used up yesterday and blocked for it
    rec.blocked = 1;
    count_day = DayClock{0, mono_seconds(), 0, 0};
    struct Step {
        const char *local_time;  // TZ KID-9: UTC + 9 hours
        int weekday;
        uint32_t used_seconds;
        int32_t blocked;
    } steps[] = {
        {"2026-12-19 08:59:59", 6, 120, 1},  // Saturday; UTC still Friday
        {"2026-12-19 09:00:01", 6, 120, 1},  // UTC Saturday: no change here
        {"2026-12-19 23:59:59", 6, 120, 1},
        {"2026-12-20 00:00:01", 0, 0, 0},    // local Sunday
        {"2026-12-20 00:00:02", 0, 0, 0},
    };
    int seen[MAX_CLIENTS] = {};
    for (const Step &s : steps) {
        spew(stamp, std::string(s.local_time) + "\n");
        PassClock clock = pass_clock(mono_seconds());
        EXPECT_EQ(clock.weekday, s.weekday) << s.local_time;
        update_clients(seen, clock, nullptr, nullptr);
        EXPECT_EQ(rec.used_seconds, s.used_seconds) << s.local_time;
        EXPECT_EQ(rec.blocked, s.blocked) << s.local_time;
    }
    EXPECT_EQ(log(), acl_log("ACLDelEntry", kMac));
}

}  // namespace
