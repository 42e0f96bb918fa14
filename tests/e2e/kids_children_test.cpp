// kids and children: one allowance shared by all of a child's devices, the
// time any of them is online counted once, and a held device that follows
// its child once the parent lists it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kids_router.h"

namespace kids_e2e {
namespace {

// kidsconf with both switches on, the new-device rule (none when empty),
// then the child sections as given.
std::string kidsconf_children(const std::string &children, const std::string &rule = "")
{
    std::string t = kidsconf_text(true, true, {});
    if (!rule.empty())
        t += "\toption global_NewDevices '" + rule + "'\n";
    return t + children;
}

// lena, with the devices given and a timer of limit.
std::string lena(const std::string &limit, std::initializer_list<std::string> macs,
                 const std::string &more = "")
{
    std::string t = "\nconfig child 'lena'\n\toption Name 'Lena'\n\toption TimerEnabled '1'\n"
                    "\toption TimerLimit '" + limit + "'\n" + more;
    for (const std::string &m : macs)
        t += "\tlist MAC '" + m + "'\n";
    return t;
}

class KidsChildren : public KidsRouter {
protected:
    // The children status file holds text.
    bool shows(const std::string &text) const
    {
        return r.read("tmp/kidstimer/children").find(text) != std::string::npos;
    }
    // Both devices' lines (in one status text) show the same time left.
    void expect_shared(const std::string &text, const std::string &a, const std::string &b) const
    {
        EXPECT_EQ(remaining_in(text, a), remaining_in(text, b)) << text;
        EXPECT_NE(remaining_in(text, a), -1) << text;
    }
    void expect_both_blocked_together(const std::string &a, const std::string &b)
    {
        wait_until([&] { return on_all_lists(a) && on_all_lists(b); }, 400);
        wait_acl(a, 6);
        wait_acl(b, 6);
        EXPECT_EQ(acl_commands(a), on_all("ACLAddEntry", a));
        EXPECT_EQ(acl_commands(b), on_all("ACLAddEntry", b));
        wait_passes(2);
        std::string text = status();
        EXPECT_EQ(remaining_in(text, a), 0) << text;
        EXPECT_EQ(remaining_in(text, b), 0) << text;
    }
};

// The phone uses a minute, then the tablet goes online instead: it has the
// child's time left, not four minutes of its own, and both are blocked when
// the child's four minutes are used. Each line shows the child's limit.
// (Minutes enough that a slow pass, under an emulator, still finds the
// child with time left when the tablet comes.)
TEST_F(KidsChildren, OneAfterTheOtherShareTheChildsFourMinutes)
{
    kidsconf(kidsconf_children(lena("0:04", {A, B})));
    start_daemon();
    stations("ra0", {A});
    wait_until([&] { long left = remaining(A); return left > 0 && left <= 180; }, 400);
    EXPECT_TRUE(on_any_list(B) == false);
    stations("ra0", {B});
    wait_until([&] { return status_of(B).find("\"connected\":true") != std::string::npos; },
               400);
    std::string text = status();
    expect_shared(text, A, B);
    EXPECT_LE(remaining_in(text, B), 180) << text;
    EXPECT_FALSE(on_any_list(A));
    expect_both_blocked_together(A, B);
    EXPECT_NE(status_of(A).find("\"0:04\""), std::string::npos) << status_of(A);
}

// Both online together from the same pass as C, a device of no child with
// 0:02 of its own: the child is out of time when C is, not a minute before.
TEST_F(KidsChildren, BothAtOnceCountTheirTimeOnce)
{
    kidsconf(kidsconf_children(lena("0:02", {A, B})));
    conf(Conf{.mac = C, .timer = 1, .set_time = "0:02"});
    start_daemon();
    stations("ra0", {A, B, C});
    wait_until([&] { return on_all_lists(A) && on_all_lists(B); }, 400);
    std::string text = status();
    EXPECT_LE(remaining_in(text, C), 3) << text;
    expect_both_blocked_together(A, B);
}

// A child's MAC in capitals counts, and the device's own conf file (an
// open client) is left as it is and applies again once the parent takes
// the device out of the child (SIGUSR1).
TEST_F(KidsChildren, LeavingTheChildGivesTheDeviceItsOwnRecordBack)
{
    std::string upper = B;
    for (char &ch : upper)
        ch = static_cast<char>(toupper(ch));
    kidsconf(kidsconf_children(lena("0:01", {A, upper})));
    conf(Conf{.mac = B});
    const std::string own = r.read("tmp/kidstimer/" + B + ".conf");
    start_daemon();
    stations("ra0", {B});
    EXPECT_TRUE(wait_until([&] { return on_all_lists(B); }, 400));
    EXPECT_TRUE(wait_until([&] { return remaining(B) == 0; }, 3)) << status_of(B);
    kidsconf(kidsconf_children(lena("0:01", {A})));
    usr1();
    EXPECT_TRUE(wait_until([&] { return !on_any_list(B); }, 4));
    EXPECT_EQ(r.read("tmp/kidstimer/" + B + ".conf"), own);
}

// Under hold a new station is blocked; listed in a child, it follows the
// child: off the lists while the child has time, on them when it is used.
TEST_F(KidsChildren, AHeldDeviceAddedToAChildFollowsIt)
{
    kidsconf(kidsconf_children(lena("0:01", {A}), "hold"));
    start_daemon();
    stations("ra0", {B});
    wait_acl(B, 6);
    EXPECT_TRUE(on_all_lists(B));
    kidsconf(kidsconf_children(lena("0:01", {A, B}), "hold"));
    usr1();
    wait_until([&] { return !on_any_list(B); }, 4);
    EXPECT_FALSE(on_any_list(A));
    EXPECT_TRUE(wait_until([&] { return on_all_lists(B); }, 400));
}

// A child not enabled (lena), or outside its schedule's hours (max, none
// on Wednesdays), has every device on all six lists from the first pass,
// online or not.
TEST_F(KidsChildren, NotEnabledOrOutsideTheScheduleBlocksEveryMember)
{
    kidsconf(kidsconf_children(lena("1:00", {A}, "\toption Enabled '0'\n") +
                               "\nconfig child 'max'\n\toption ScheduleEnabled '1'\n"
                               "\toption Schedule3 '" + row('0') + "'\n\tlist MAC '" + B + "'\n"));
    conf(Conf{.mac = A});
    conf(Conf{.mac = B});
    start_daemon();
    wait_until([&] { return on_all_lists(A) && on_all_lists(B); }, 4);
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", A), on_all("ACLAddEntry", B)}));
}

// A lever command, run with the wall clock at noon of the daemon's first day.
::Run lever(const Router &r, const std::vector<std::string> &words)
{
    std::vector<std::string> argv = {"kids"};
    argv.insert(argv.end(), words.begin(), words.end());
    return r.run(argv, "", {kFaketime, std::string("FAKETIME=") + kNoon});
}

std::string children_status(const Router &r) { return r.read("tmp/kidstimer/children"); }

// Pause blocks every device of the child within two passes, resume lets
// them go; the status file tells it.
TEST_F(KidsChildren, PauseAndResume)
{
    kidsconf(kidsconf_children(lena("1:00", {A, B})));
    conf(Conf{.mac = B});
    start_daemon();
    stations("ra0", {A});
    wait_passes(2);
    EXPECT_FALSE(on_any_list(A));
    ::Run run = lever(r, {"pause", "lena"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A) && on_all_lists(B); }, 3));
    wait_passes(2);
    EXPECT_NE(children_status(r).find("\"paused\":true,\"pausedUntil\":\"\",\"blocked\":true,"
                                      "\"reason\":\"pause\"}}\n"),
              std::string::npos)
        << children_status(r);
    EXPECT_EQ(lever(r, {"resume", "lena"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !on_any_list(A) && !on_any_list(B); }, 3));
}

// A pause of ten minutes given at noon ends by itself at 12:10 of the
// daemon's clock.
TEST_F(KidsChildren, ATimedPauseLiftsItself)
{
    kidsconf(kidsconf_children(lena("1:00", {A})));
    start_daemon();
    stations("ra0", {A});
    EXPECT_EQ(lever(r, {"pause", "lena", "10"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
    EXPECT_TRUE(wait_until([&] { return shows(",\"paused\":true,\"pausedUntil\":\"2026-06-10 12:10\""); }, 3))
        << children_status(r);
    EXPECT_TRUE(wait_until([&] { return !on_any_list(A); }, 2000));
    EXPECT_TRUE(wait_until([&] { return shows(",\"paused\":false,\"pausedUntil\":\"\""); }, 3))
        << children_status(r);
}

// Out of time, the child gets five minutes more: off the lists, then on
// them again once those are used. (Five, so that the command's own run,
// slow under an emulator, does not use them up before they are seen.)
TEST_F(KidsChildren, ExtraTimeAfterTheLimit)
{
    kidsconf(kidsconf_children(lena("0:01", {A})));
    start_daemon();
    stations("ra0", {A});
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 400));
    EXPECT_EQ(lever(r, {"extra", "lena", "5"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !on_any_list(A); }, 3));
    EXPECT_TRUE(wait_until([&] { return shows("\"limit\":\"0:01\",\"extra\":\"0:05\""); }, 3))
        << children_status(r);
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 400));
}

// Wrong words are refused with one line on stderr, status 1, nothing
// written; ten commands at once all count.
TEST_F(KidsChildren, BadLeverCommandsRefusedConcurrentOnesAllCount)
{
    kidsconf(kidsconf_children(lena("1:00", {A})));
    const std::vector<std::string> bad[] = {
        {"pause"}, {"pause", "max"}, {"pause", "Lena"}, {"pause", "lena", "0"},
        {"pause", "lena", "1441"}, {"pause", "lena", "5x"}, {"extra", "lena"},
        {"extra", "lena", "-5"}, {"extra", "lena", "+5"}, {"resume", "lena", "3"},
        {"pause", "lena", "1", "2"},
    };
    for (const auto &words : bad) {
        ::Run run = lever(r, words);
        EXPECT_EQ(run.status, 1) << words[0] << " " << words.size();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("kids: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(r.exists("etc/kidstimer/child_levers"));
    ::Run all = r.run({"sh", "-c", "for i in 1 2 3 4 5 6 7 8 9 10; do kids extra lena 1 & done; wait"}, "",
                      {kFaketime, std::string("FAKETIME=") + kNoon});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(r.read("etc/kidstimer/child_levers"), "lena 0 10 20260610\n");
}

// A pause given while no daemon runs holds from the first pass, and through
// a reboot; resume ends it.
TEST_F(KidsChildren, APauseOutlivesARestartAndAReboot)
{
    kidsconf(kidsconf_children(lena("1:00", {A})));
    EXPECT_EQ(lever(r, {"pause", "lena"}).status, 0);
    stations("ra0", {A});
    start_daemon();
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 2));
    kill_daemon("KILL");
    reboot();
    start_daemon();
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 2));
    EXPECT_EQ(lever(r, {"resume", "lena"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !on_any_list(A); }, 3));
}

// The child's count outlives the daemon: exact through a clean stop and a
// reboot; after a kill and a power cut the count saved ahead of it (never
// time given back), which here uses up the five minutes.
TEST_F(KidsChildren, TheCountSurvivesAStopAKillAndAReboot)
{
    kidsconf(kidsconf_children(lena("0:05", {A})));
    start_daemon();
    stations("ra0", {A});
    EXPECT_TRUE(wait_until([&] { long left = remaining(A); return left > 0 && left <= 240; }, 400));
    kill_daemon("TERM");
    const std::string saved = r.read("etc/kidstimer/child_usage");
    EXPECT_EQ(saved.rfind("Date=2026-06-10\nlena ", 0), 0u) << saved;
    long used = std::stol(saved.substr(saved.find("lena ") + 5));
    EXPECT_GE(used, 60);
    reboot();
    start_daemon();
    EXPECT_TRUE(wait_until([&] { return remaining(A) != -1; }, 3));
    EXPECT_LE(remaining(A), 300 - used) << status_of(A);
    wait_passes(2);  // the pass that showed it has saved it ahead
    kill_daemon("KILL");
    reboot();
    start_daemon();
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
    EXPECT_TRUE(wait_until([&] { return remaining(A) == 0; }, 3)) << status_of(A);
}

// A kill within a boot takes nothing: the restarted daemon goes on from the
// child's exact count (kept in RAM), not from the one saved ahead in flash.
TEST_F(KidsChildren, AKillWithinABootKeepsTheExactCount)
{
    kidsconf(kidsconf_children(lena("0:30", {A})));
    start_daemon();
    stations("ra0", {A});
    EXPECT_TRUE(wait_until([&] { long left = remaining(A); return left > 0 && left <= 1740; }, 400));
    stations("ra0", {});
    EXPECT_TRUE(wait_until([&] { return status_of(A).find("\"connected\":false") != std::string::npos; }, 400));
    wait_passes(2);
    long left = remaining(A);
    EXPECT_GT(left, 0);
    for (int i = 0; i < 3; i++) {
        kill_daemon("KILL");
        start_daemon();
        EXPECT_TRUE(wait_until([&] { return remaining(A) != -1; }, 3));
        EXPECT_EQ(remaining(A), left) << status_of(A);
    }
}

// The levers by MAC, for C, a device in no child, in capitals as a parent
// may type it: a pause puts it on all six lists within two passes, its
// status line as it was; resume takes it off them.
TEST_F(KidsChildren, PauseAndResumeByMac)
{
    kidsconf(kidsconf_children(lena("1:00", {A})));
    conf(Conf{.mac = C});
    start_daemon();
    stations("ra0", {C});
    wait_until([&] { return status_of(C).find("\"connected\":true") != std::string::npos; }, 400);
    const std::string line = status_of(C);
    std::string upper = C;
    for (char &ch : upper)
        ch = static_cast<char>(toupper(ch));
    ::Run run = lever(r, {"pause", upper});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(r.read("etc/kidstimer/child_levers"), C + " 1 0 0\n");
    EXPECT_TRUE(wait_until([&] { return on_all_lists(C); }, 3));
    wait_passes(2);
    EXPECT_EQ(status_of(C), line);
    EXPECT_EQ(lever(r, {"resume", C}).status, 0);
    EXPECT_EQ(r.read("etc/kidstimer/child_levers"), "");
    EXPECT_TRUE(wait_until([&] { return !on_any_list(C); }, 3));
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", C), on_all("ACLDelEntry", C)}));
}

// Without any child section: C, out of its minute, gets five minutes more
// by its MAC: off the lists, its line showing 0:06, on them again once
// those are used (five, as for a child, for a slow emulated command).
TEST_F(KidsChildren, ExtraTimeByMacAfterTheLimit)
{
    kidsconf(kidsconf_children(""));
    conf(Conf{.mac = C, .timer = 1, .set_time = "0:01"});
    start_daemon();
    stations("ra0", {C});
    EXPECT_TRUE(wait_until([&] { return on_all_lists(C); }, 400));
    EXPECT_EQ(lever(r, {"extra", C, "5"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return !on_any_list(C); }, 3));
    EXPECT_TRUE(wait_until(
        [&] { return status_of(C).find("\"limit\":\"0:06\"") != std::string::npos; }, 3))
        << status_of(C);
    EXPECT_TRUE(wait_until([&] { return on_all_lists(C); }, 400));
    EXPECT_FALSE(r.exists("tmp/kidstimer/children"));
}

// A pause of half an hour given to C by its MAC at noon, then a power cut:
// the router comes up at 1970 with /tmp empty (C not known until it is
// seen). C is blocked from the first pass, stays so when NTP sets the clock
// to 12:10, and is let go once the clock passes 12:30.
TEST_F(KidsChildren, ATimedPauseByMacOutlivesAPowerCutUntilItsEnd)
{
    kidsconf(kidsconf_children(""));
    ::Run run = r.run({"kids", "pause", C, "30"}, "",
                      {kFaketime, "FAKETIME=@2026-06-10 12:00:00", "TZ=UTC0"});
    EXPECT_EQ(run.status, 0) << run.err;
    reboot();
    stations("ra0", {C});
    set_clock("1970-01-01 00:01:00");
    start_daemon({.clock = "", .env = {"FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC0"}});
    EXPECT_TRUE(wait_until([&] { return on_all_lists(C); }, 3));
    set_clock("2026-06-10 12:10:00");
    wait_passes(2);
    EXPECT_TRUE(on_all_lists(C));
    set_clock("2026-06-10 12:31:00");
    EXPECT_TRUE(wait_until([&] { return !on_any_list(C); }, 3));
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", C), on_all("ACLDelEntry", C)}));
}

// The MAC of a child's device (any letter case) is refused naming the
// child; a MAC not well-formed as an unknown child is: status 1, one line,
// the levers file as it was.
TEST_F(KidsChildren, MacLeversRefusedForAMemberOrAMalformedMac)
{
    kidsconf(kidsconf_children(lena("1:00", {A})));
    EXPECT_EQ(lever(r, {"extra", C, "5"}).status, 0);
    const std::string kept = r.read("etc/kidstimer/child_levers");
    EXPECT_EQ(kept, C + " 0 5 20260610\n");
    const struct {
        std::vector<std::string> words;
        std::string err;
    } rows[] = {
        {{"pause", "3C:22:FB:10:20:31"}, "kids: pause: 3c:22:fb:10:20:31 belongs to child lena\n"},
        {{"extra", A, "5"}, "kids: extra: 3c:22:fb:10:20:31 belongs to child lena\n"},
        {{"pause", "f0:18:98:aa:bb"}, "kids: pause: no child f0:18:98:aa:bb in kidsconf\n"},
        {{"resume", "f0-18-98-aa-bb-03"}, "kids: resume: no child f0-18-98-aa-bb-03 in kidsconf\n"},
        {{"extra", "f0:18:98:aa:bb:0x", "5"},
         "kids: extra: no child f0:18:98:aa:bb:0x in kidsconf\n"},
    };
    for (const auto &row : rows) {
        ::Run run = lever(r, row.words);
        EXPECT_EQ(run.status, 1) << row.words[1];
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(r.read("etc/kidstimer/child_levers"), kept) << row.words[1];
    }
}

}  // namespace
}  // namespace kids_e2e
