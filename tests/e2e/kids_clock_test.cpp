// kids on a router's clocks and storage: a wall clock that is not set after
// a power cut (1970, or the firmware's build date) until NTP steps it, steps
// back and forth, crash loops, power cuts, saves to flash that must be
// durable and a flash that fails.
//
// Most runs move only the wall clock: libfaketime reads it from the
// timestamp file (set_clock(), a standing time) and leaves the monotonic
// clock alone, which counts the online time in real seconds; the counts a
// test needs are placed in the usage file beforehand. The runs that count
// saves speed up both clocks instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>

#include "kids_router.h"

namespace {

using namespace kids_e2e;

constexpr char kFakeMonoOff[] = "FAKETIME_DONT_FAKE_MONOTONIC=1";
constexpr char kUtc[] = "TZ=UTC0";

class KidsClock : public KidsRouter {
protected:
    // A daemon whose wall clock stands at `wall` (set_clock() moves it);
    // the monotonic clock is the real one.
    Start file_clock() const
    {
        Start s;
        s.clock = "";
        s.env = {kFakeMonoOff, kUtc};
        return s;
    }
    void start_at(const std::string &wall)
    {
        set_clock(wall);
        start_daemon(file_clock());
        wait_passes(1);
    }
    // NTP steps the clock; two passes later.
    void step_to(const std::string &wall)
    {
        set_clock(wall);
        wait_passes(2);
    }
    void usage_file(const std::string &text) const
    {
        host("mkdir -p '" + r.path("etc/kidstimer") + "'");
        r.write("etc/kidstimer/usage", text);
    }
    Lines console_lines(const std::string &part) const
    {
        Lines out;
        for (const std::string &l : lines_of(r.read("dev/console")))
            if (l.find(part) != std::string::npos)
                out.push_back(l);
        return out;
    }
    // Both clients with an hour a day; A associated.
    void two_clients() const
    {
        conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "1:00"});
        conf(Conf{.mac = B, .name = "Ann", .timer = 1, .set_time = "1:00"});
        stations("ra0", {A});
    }
};

// The router powers up with its clock at 1970-01-01 or at the firmware's
// build date (both a Thursday) after a power cut on Wednesday: A had used 50
// of 60 minutes, B all 60 and was blocked. B is blocked again in the first
// pass and stays so; A keeps its 10 minutes through a clean stop and the NTP
// step to Wednesday 10:05, and Thursday's schedule, which forbids A, is not
// applied on the way. No file gets the unset clock's date. A's time is read
// against C's, which has used nothing and counts beside it.
class KidsPowerUp : public KidsClock, public ::testing::WithParamInterface<const char *> {
protected:
    // A's remaining time is 10 minutes less what C counted.
    void expect_ten_minutes_less_counted() const
    {
        std::string now = status();
        long a = remaining_in(now, A), c = remaining_in(now, C);
        EXPECT_LE(std::labs(a - (c - 3000)), 2) << now;
        EXPECT_GT(a, 0) << now;
    }
};

TEST_P(KidsPowerUp, CountsAndBlocksKeptUntilAndAfterNtp)
{
    Conf a{.mac = A, .name = "Tom", .timer = 1, .schedule = 1, .set_time = "1:00"};
    a.rows[4] = row('0');  // Thursday: no access
    conf(a);
    conf(Conf{.mac = B, .name = "Ann", .timer = 1, .set_time = "1:00"});
    conf(Conf{.mac = C, .name = "Cid", .timer = 1, .set_time = "1:00"});
    stations("ra0", {A, B, C});
    usage_file("Date=2026-12-16\n" + A + " 3000 0\n" + B + " 3601 1\n");

    start_at(GetParam());
    EXPECT_EQ(acl_commands(B), on_all("ACLAddEntry", B));
    EXPECT_EQ(acl_commands(A), Lines{});
    expect_ten_minutes_less_counted();
    EXPECT_EQ(remaining(B), 0) << status_of(B);

    restart(file_clock());
    wait_passes(1);
    for (const std::string &text : {usage(), state()}) {
        EXPECT_NE(text.find("Date=2026-12-16\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Date=1970"), std::string::npos) << text;
        EXPECT_EQ(text.find("Date=2026-01-01"), std::string::npos) << text;
    }

    step_to("2026-12-16 10:05:00");
    expect_ten_minutes_less_counted();
    EXPECT_EQ(remaining(B), 0) << status_of(B);
    // Once by each daemon, which puts the blocks it takes back on the lists.
    EXPECT_EQ(acl_commands(B), cat({on_all("ACLAddEntry", B), on_all("ACLAddEntry", B)}));
    EXPECT_EQ(acl_commands(A), Lines{});
    EXPECT_TRUE(on_any_list(B));
    EXPECT_NE(state().find("Date=2026-12-16\n"), std::string::npos) << state();
}

INSTANTIATE_TEST_SUITE_P(Clock, KidsPowerUp,
                         ::testing::Values("1970-01-01 00:01:00",    // no clock at all
                                           "2026-01-01 12:00:00"));  // the build date

// NTP steps the clock back: within the day, or across midnight to the day
// before. The counts stay (B has 9 of 60 minutes left, A used all and is
// blocked) until the midnight of the date stepped to, which gives a fresh
// allowance.
struct BackStep {
    const char *date, *from, *to;
};
void PrintTo(const BackStep &p, std::ostream *os) { *os << p.from << " -> " << p.to; }
class KidsBackStep : public KidsClock, public ::testing::WithParamInterface<BackStep> {};

TEST_P(KidsBackStep, CountsAndBlocksStayUntilThatDaysMidnight)
{
    const BackStep &p = GetParam();
    two_clients();
    usage_file(std::string("Date=") + p.date + "\n" + A + " 3601 1\n" + B + " 3060 0\n");
    start_at(p.from);
    EXPECT_EQ(remaining(B), 540) << status_of(B);

    step_to(p.to);
    EXPECT_EQ(acl_commands(A), on_all("ACLAddEntry", A));
    EXPECT_TRUE(on_any_list(A));
    EXPECT_EQ(remaining(A), 0) << status_of(A);
    EXPECT_EQ(remaining(B), 540) << status_of(B);

    step_to("2026-12-16 23:59:59");
    EXPECT_EQ(remaining(B), 540) << status_of(B);
    step_to("2026-12-17 00:00:01");
    EXPECT_EQ(remaining(B), 3600) << status_of(B);
    EXPECT_GT(remaining(A), 3000) << status_of(A);  // counting again from 0
    EXPECT_EQ(acl_commands(A), cat({on_all("ACLAddEntry", A), on_all("ACLDelEntry", A)}));
    EXPECT_FALSE(on_any_list(A));
}

INSTANTIATE_TEST_SUITE_P(Ntp, KidsBackStep,
                         ::testing::Values(BackStep{"2026-12-16", "2026-12-16 12:00:00",
                                                    "2026-12-16 10:00:00"},
                                           BackStep{"2026-12-17", "2026-12-17 00:29:00",
                                                    "2026-12-16 22:30:00"},
                                           BackStep{"2026-12-17", "2026-12-17 10:04:00",
                                                    "2026-12-16 10:05:00"}));

// A slow clock stepped forward across midnight: a fresh allowance at once.
TEST_F(KidsClock, ForwardStepAcrossMidnightGivesAFreshAllowance)
{
    two_clients();
    usage_file("Date=2026-12-16\n" + A + " 3601 1\n" + B + " 3060 0\n");
    start_at("2026-12-16 23:50:00");
    EXPECT_TRUE(on_any_list(A));
    step_to("2026-12-17 00:10:00");
    EXPECT_EQ(remaining(B), 3600) << status_of(B);
    EXPECT_GT(remaining(A), 3000) << status_of(A);  // counting again from 0
    EXPECT_FALSE(on_any_list(A));
    EXPECT_NE(usage().find("Date=2026-12-17\n"), std::string::npos) << usage();
}

// NTP answers a wrong date ahead, then the right one: A (online) had used
// 50 of 60 minutes, B all 60 and is blocked. A pass later is no day later
// on the monotonic clock, so the wrong date ends nothing: the day's counts,
// B's block and the usage file's date and counts stay through it and after
// the return. A's count is read against C's, which counts beside it.
class KidsWrongDate : public KidsClock, public ::testing::WithParamInterface<const char *> {};

TEST_P(KidsWrongDate, CountsBlocksAndSavedCountsKeptThroughAndBack)
{
    if (kEmulated && std::string(GetParam()) >= "2038-01-19")
        GTEST_SKIP() << "past a 32-bit time_t";
    two_clients();
    conf(Conf{.mac = C, .name = "Cid", .timer = 1, .set_time = "1:00"});
    stations("ra0", {A, C});
    usage_file("Date=2026-12-16\n" + A + " 3000 0\n" + B + " 3601 1\n");
    start_at("2026-12-16 12:00:00");
    EXPECT_EQ(acl_commands(B), on_all("ACLAddEntry", B));

    step_to(GetParam());
    std::string saved = usage();
    step_to("2026-12-16 12:00:30");
    std::string now = status();
    long a = remaining_in(now, A), c = remaining_in(now, C);
    EXPECT_LE(std::labs(a - (c - 3000)), 2) << now;
    EXPECT_EQ(remaining_in(now, B), 0) << now;
    EXPECT_EQ(acl_commands(B), on_all("ACLAddEntry", B));
    EXPECT_TRUE(on_any_list(B));
    EXPECT_EQ(acl_commands(A), Lines{});
    for (const std::string &text : {saved, usage()}) {
        EXPECT_EQ(text.rfind("Date=2026-12-16\n", 0), 0u) << text;
        EXPECT_EQ(used_in(text, B), 3601) << text;
        EXPECT_GE(used_in(text, A), 3000) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Ntp, KidsWrongDate,
                         ::testing::Values("2026-12-17 12:00:00",    // a day ahead
                                           "2027-12-16 12:00:00",    // a year ahead
                                           "2038-01-01 00:00:00",    // before a 32-bit rollover
                                           "2099-06-01 12:00:00"));  // and after it

// The web interface switches the global timer off and on again (the global
// settings file, then SIGUSR1 each time), as kidsconf and a restart would:
// A keeps its 50 minutes used, counted on beside C's from the same pass.
TEST_F(KidsClock, GlobalTimerOffAndOnKeepsTheCounts)
{
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "1:00"});
    conf(Conf{.mac = C, .name = "Cid", .timer = 1, .set_time = "1:00"});
    stations("ra0", {A, C});
    usage_file("Date=2026-12-16\n" + A + " 3000 0\n");
    start_at("2026-12-16 12:00:00");
    for (const char *timer : {"TimerOn=0\n", "TimerOn=1\n"}) {
        r.write("tmp/kidstimer/global_settings", std::string(timer) + "ScheduleOn=1\n");
        usr1();
    }
    wait_passes(1);
    std::string now = status();
    long a = remaining_in(now, A), c = remaining_in(now, C);
    // Each of the two periods may start and end a second apart for the two.
    EXPECT_LE(std::labs(a - (c - 3000)), 4) << now;
    EXPECT_GT(a, 0) << now;
}

// A daemon that crashes and is started again, 12 times: each carries A's
// running period on, so A's count follows the real time it was online.
TEST_F(KidsClock, TwelveCrashRespawnsLoseNoCountedSecond)
{
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "1:00"});
    stations("ra0", {A});
    // A's count began in the first pass, after t0 and before t1. The status
    // file read after two more passes comes from a pass begun after t2, and
    // before t3. Whole seconds of the monotonic clock: one more either way.
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    start_at("2026-12-16 10:00:00");
    auto t1 = clock::now();
    for (int i = 0; i < 12; ++i) {
        kill_daemon("KILL");
        start_daemon(file_clock());
    }
    auto t2 = clock::now();
    wait_passes(2);
    auto t3 = clock::now();
    auto secs = [](clock::duration d) { return std::chrono::duration<double>(d).count(); };
    long counted = 3600 - remaining(A);
    EXPECT_GE(counted, secs(t2 - t1) - 1) << status_of(A);
    EXPECT_LE(counted, secs(t3 - t0) + 1) << status_of(A);
    // Saved once, 12 minutes ahead, in the first pass: no daemon since
    // needed to save again.
    EXPECT_EQ(used_in(usage(), A), 12 * 60) << usage();
}

// Crashes, then a power cut: what the usage file holds covers every second
// counted, whatever the daemons in between did.
TEST_F(KidsClock, CrashesThenAPowerCutGiveNothingBack)
{
    kidsconf(kidsconf_text(true, true,
                           {{{"MAC", A}, {"Name", "Tom"}, {"TimerEnabled", "1"},
                             {"ScheduleEnabled", "0"}, {"TimerLimit", "1:00"}, {"Enabled", "1"}}}));
    stations("ra0", {A});
    usage_file("Date=2026-12-16\n" + A + " 600 0\n");
    start_at("2026-12-16 10:00:00");
    for (int i = 0; i < 2; ++i) {
        wait_passes(2);
        kill_daemon("KILL");
        start_daemon(file_clock());
    }
    wait_passes(2);
    long before = remaining(A);
    kill_daemon("KILL");
    reboot();
    start_daemon(file_clock());
    wait_passes(1);
    long after = remaining(A);
    EXPECT_LE(after, before) << status_of(A);
    EXPECT_GE(after, before - 12 * 60 - 5) << status_of(A);
}

// Runs script in the router under strace -f, tracing `calls`, with the
// daemon's request log and env; the trace's lines, or nullopt when strace
// cannot trace there.
std::optional<Lines> straced(const Router &r, const std::string &calls, const std::string &script,
                             const std::vector<std::string> &env)
{
    if (host("command -v strace >/dev/null").status != 0)
        return std::nullopt;
    std::vector<std::string> all = {kFaketime, "SIM_REQUEST_LOG=/sim/requests", kUtc};
    all.insert(all.end(), env.begin(), env.end());
    ::Run run = r.run({"strace", "-f", "-qq", "-o", "/sim/trace", "-e", "trace=" + calls, "sh",
                       "-c", script},
                      "", all);
    if (run.status != 0 || !r.exists("sim/trace"))
        return std::nullopt;
    return lines_of(r.read("sim/trace"));
}

// The daemon for `passes` passes, then SIGTERM, back once it has ended.
std::string daemon_for(size_t passes)
{
    return "kids; until n=$(grep -c '0x8BFF ra0' /sim/requests 2>/dev/null);"
           " [ \"${n:-0}\" -ge " + std::to_string(passes) + " ]; do sleep 0.02; done;"
           " killall -TERM kids; while grep -qx kids /proc/[0-9]*/comm 2>/dev/null; do"
           " sleep 0.02; done";
}

// The value a traced call returned ("... = 5" gives 5; -1 for none).
long result_of(const std::string &line)
{
    size_t eq = line.rfind(" = ");
    return eq == std::string::npos ? -1 : std::atol(line.c_str() + eq + 3);
}

// A traced call of that name (or its "at" form) naming text.
bool names(const std::string &line, const std::string &call, const std::string &text)
{
    return line.find(call) != std::string::npos && line.find(text) != std::string::npos;
}

// A save to flash: the new file's data synced before the rename, the
// folder after it. The state file in RAM is synced neither way.
TEST_F(KidsClock, UsageSyncedBeforeAndAfterItsRenameStateNot)
{
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "1:00"});
    stations("ra0", {A});
    r.write("tmp/done", "");
    auto trace = straced(r, "openat,open,fsync,fdatasync,rename,renameat,renameat2",
                         daemon_for(3), {"FAKETIME=@2026-12-16 10:00:00"});
    if (!trace)
        GTEST_SKIP() << "strace cannot trace inside the simulated router";
    // The daemon's calls only, each on one line (strace splits a call that
    // another process interrupts: "fsync(4 <unfinished ...>", then
    // "<... fsync resumed>) = 0").
    Lines calls;
    std::string pid, pending;
    const std::string unfinished = " <unfinished ...>", resumed = "resumed>";
    for (const std::string &l : *trace) {
        if (pid.empty() && l.find("/etc/kidstimer/usage.new") != std::string::npos)
            pid = l.substr(0, l.find(' ') + 1);
        if (pid.empty() || l.rfind(pid, 0) != 0)
            continue;
        size_t cut = l.find(unfinished), back = l.find(resumed);
        if (cut != std::string::npos)
            pending = l.substr(0, cut);
        else if (back != std::string::npos)
            calls.push_back(pending + l.substr(back + resumed.size()));
        else
            calls.push_back(l);
    }
    auto syncs = [](const std::string &l, long fd) {
        std::string head = "fsync(" + std::to_string(fd);
        size_t at = l.find(head);
        return fd >= 0 && at != std::string::npos &&
               (l[at + head.size()] == ')' || l[at + head.size()] == ' ');
    };
    size_t saves = 0, state_writes = 0;
    long opened = -1;
    bool synced = false;
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string &l = calls[i];
        if (names(l, "open", "/etc/kidstimer/usage.new") || names(l, "open", "/tmp/kidstimer/state.new")) {
            opened = result_of(l);
            synced = false;
        } else if (syncs(l, opened)) {
            synced = true;
        } else if (names(l, "rename", "/etc/kidstimer/usage.new")) {
            EXPECT_TRUE(synced) << "no fsync before " << l << "\n" << calls[i - 2] << "\n"
                                << calls[i - 1];
            ++saves;
            // Next: the folder opened and synced.
            bool folder = i + 2 < calls.size() && names(calls[i + 1], "open", "\"/etc/kidstimer\"") &&
                          calls[i + 1].find("O_DIRECTORY") != std::string::npos &&
                          syncs(calls[i + 2], result_of(calls[i + 1]));
            EXPECT_TRUE(folder) << "no fsync of the folder after " << l << "\n"
                                << (i + 1 < calls.size() ? calls[i + 1] : "") << "\n"
                                << (i + 2 < calls.size() ? calls[i + 2] : "");
            opened = -1;
        } else if (names(l, "rename", "/tmp/kidstimer/state.new")) {
            EXPECT_FALSE(synced) << "the state file synced: " << l;
            ++state_writes;
            opened = -1;
        }
    }
    EXPECT_GE(saves, 2u) << "A online in the first pass, and the clean stop";
    EXPECT_GE(state_writes, 1u);
}

// The usage saves and state file writes of two runs, counted: 30 minutes
// of one client online, and idle time (no station) from just after
// midnight. Both clocks run fast. Saves: one as A comes online, then one
// each 11 minutes A is online, and the clean stop (4 for 30 minutes); none
// idle. The state file: written on events only (idle: the first pass).
TEST_F(KidsClock, SavesPerThirtyOnlineMinutesAndIdleHour)
{
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "2:00"});
    r.write("tmp/done", "");
    for (bool online : {true, false}) {
        r.remove("sim/trace");
        r.remove("sim/requests");
        r.remove("etc/kidstimer/usage");
        r.remove("tmp/kidstimer/state");
        stations("ra0", online ? Lines{A} : Lines{});
        // Online: until A has 1:29:59 or less left. Idle: passes, fewer
        // under the emulator, where each takes a second of real time or
        // more, and there at a tenth of the speed: an hour of the clock or
        // more, and within the day even at 20 seconds a pass.
        std::string script =
            online ? "kids; until grep -Eq '\"remaining\":\"(1:[0-2]|0:)' /tmp/kidstimer/status"
                     " 2>/dev/null; do sleep 0.02; done; killall -TERM kids;"
                     " while grep -qx kids /proc/[0-9]*/comm 2>/dev/null; do sleep 0.02; done"
                   : daemon_for(kEmulated ? 30 : 1200);
        auto trace = straced(r, "rename,renameat,renameat2", script,
                             {online ? "FAKETIME=@2026-12-16 10:00:00 x600"
                                     : std::string("FAKETIME=@2026-12-16 00:00:10 x") +
                                           (kEmulated ? "120" : "1200")});
        if (!trace)
            GTEST_SKIP() << "strace cannot trace inside the simulated router";
        size_t saves = 0, state = 0;
        for (const std::string &l : *trace) {
            saves += l.find("/etc/kidstimer/usage.new") != std::string::npos;
            state += l.find("/tmp/kidstimer/state.new") != std::string::npos;
        }
        long minutes = (2 * 3600 - remaining(A)) / 60;
        if (online) {
            EXPECT_GE(minutes, 30) << status_of(A);
            EXPECT_GE(saves, 3u);
            EXPECT_LE(saves, static_cast<size_t>(minutes / 11 + 2)) << minutes << " minutes";
            EXPECT_LE(state, saves + 2);
        } else {
            EXPECT_EQ(saves, 0u);
            EXPECT_EQ(state, 1u);
        }
        std::printf("[ figures  ] %s: %zu usage saves, %zu state file writes\n",
                    online ? "online" : "idle", saves, state);
    }
}

// A flash that went read-only, or that is full: one console line, a try a
// minute at most (the clocks run 60 times faster), the old file whole.
class KidsBrokenStore : public KidsClock, public ::testing::WithParamInterface<const char *> {};

TEST_P(KidsBrokenStore, ReportedOnceTriedOnceAMinuteOldFileWhole)
{
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "9:00"});
    stations("ra0", {A});
    const std::string old = "Date=2026-12-16\n" + A + " 600 0\n";
    usage_file(old);
    r.write("sim/faults", std::string(GetParam()) + " /etc/kidstimer\n");
    r.write("tmp/done", "");
    // A full store lives only as long as the run: what it holds is copied
    // out at the end.
    // Each try after a failure makes the folder first.
    auto trace = straced(r, "mkdir,mkdirat",
                         daemon_for(kEmulated ? 20 : 300) +
                             "; cat /etc/kidstimer/usage >/sim/usage_seen;"
                             " ls -A /etc/kidstimer >/sim/store_seen",
                         {"FAKETIME=@2026-12-16 10:00:00 x60"});
    if (!trace)
        GTEST_SKIP() << "strace cannot trace inside the simulated router";
    size_t tries = 0;
    for (const std::string &l : *trace)
        tries += l.find("mkdir") != std::string::npos && l.find("\"/etc/kidstimer\"") != std::string::npos;
    long minutes = (9 * 3600 - 600 - remaining(A)) / 60;
    EXPECT_GE(minutes, 1) << status_of(A);
    EXPECT_GE(tries, 2u);
    EXPECT_LE(tries, static_cast<size_t>(minutes) + 2) << minutes << " minutes";
    Lines reports = console_lines("kids:save_state:");
    ASSERT_EQ(reports.size(), 1u) << r.read("dev/console");
    EXPECT_TRUE(std::regex_match(reports[0], std::regex(
        "kids:save_state:[0-9]+:cannot save /etc/kidstimer/usage!")))
        << reports[0];
    EXPECT_EQ(r.read("sim/usage_seen"), old);
    EXPECT_EQ(r.read("sim/store_seen").find("usage.new"), std::string::npos)
        << r.read("sim/store_seen");
    EXPECT_EQ(usage(), old);
}

INSTANTIATE_TEST_SUITE_P(Flash, KidsBrokenStore, ::testing::Values("readonly", "full"));

// A folder stands at the usage file's name: the save fails and is reported
// once; once it is gone, the next try saves and says so, once.
TEST_F(KidsClock, FailedSaveReportedOnceAndOnceWhenSavesWorkAgain)
{
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "1:00"});
    stations("ra0", {A});
    host("mkdir -p '" + r.path("etc/kidstimer/usage") + "'");
    Start fast;
    fast.clock = "@2026-12-16 10:00:00";
    fast.env = {kUtc};
    start_daemon(fast);
    wait_passes(3);
    EXPECT_EQ(console_lines("cannot save /etc/kidstimer/usage!").size(), 1u)
        << r.read("dev/console");
    host("rmdir '" + r.path("etc/kidstimer/usage") + "'");
    wait_until([&] { return !usage().empty(); }, kAnyPasses);
    wait_passes(2);
    EXPECT_EQ(console_lines("cannot save").size(), 1u) << r.read("dev/console");
    Lines again = console_lines("saved again");
    ASSERT_EQ(again.size(), 1u) << r.read("dev/console");
    EXPECT_TRUE(std::regex_match(again[0], std::regex(
        "kids:save_state:[0-9]+:/etc/kidstimer/usage saved again")))
        << again[0];
    EXPECT_GT(used_in(usage(), A), 0) << usage();
}

}  // namespace
