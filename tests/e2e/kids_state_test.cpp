// kids across the events of a family's day: conf files caught midway or
// waiting for a slot, daemon restarts (a crash, a clean stop), reboots and
// power cuts, and the change of day. What the parent set and what the child
// used must come through each of them.
//
// The daemon runs under libfaketime, its clock sped up, started (and started
// again) by the fixture's control loop (kids_router.h), which outlives it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "kids_router.h"

namespace {

using namespace kids_e2e;

// A whole conf file, as the web interface writes one.
std::string conf_text(const std::string &mac, const std::string &name, int timer,
                      const std::string &set_time, char rows = '1', int schedule = 1)
{
    return Conf{.mac = mac, .name = name, .timer = timer, .schedule = schedule, .set_time = set_time}
        .days(rows)
        .text();
}

// A kidsconf client, so that its conf file comes back after a reboot.
Entries kidsconf_client(const std::string &mac, const std::string &limit)
{
    return {{"MAC", mac}, {"Name", "Tom"}, {"TimerEnabled", "1"}, {"ScheduleEnabled", "0"},
            {"TimerLimit", limit}, {"Enabled", "1"}};
}

class KidsState : public KidsRouter {
protected:
    void stations(const Lines &macs) const { KidsRouter::stations("ra0", macs); }
};

// 100 clients fill the table; the web interface has written A's file (a
// name, the timer on, half an hour) and A is associated. Once a slot frees,
// A takes that file: it is never written over with defaults.
TEST_F(KidsState, WaitingConfFileKeepsNameAndLimitWhenASlotFrees)
{
    for (int i = 0; i < 100; ++i) {
        char mac[18];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", i);
        conf(mac, conf_text(mac, "", 0, "0:00"));
    }
    const std::string waiting = conf_text(A, "Kid", 1, "0:30");
    conf(A, waiting);
    stations({A});
    start_daemon();
    wait_passes(2);
    EXPECT_EQ(status_of(A), "");
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), waiting);

    command("del_client 02:00:00:00:00:05");
    usr1();
    wait_passes(2);
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), waiting);
    EXPECT_TRUE(std::regex_search(status_of(A), std::regex(
        "\"name\":\"Kid\".*\"timerEnabled\":true,\"scheduleEnabled\":true,\"limit\":\"0:30\"")))
        << status_of(A);
}

// The web interface rewrites A's file in place and a SIGUSR1 catches it
// midway: the client stays as it was, and so does its day's count, also
// once the file is whole again with the name it had.
TEST_F(KidsState, HalfWrittenFileAndItsRewriteLeaveRemainingWhereItWas)
{
    const std::string whole = conf_text(A, "Kim", 1, "0:30");
    conf(A, whole);
    stations({A});
    start_daemon();
    wait_remaining_at_most(A, 25 * 60);
    conf(A, "MAC=" + A + "\nID=-1\nMachineName=Ki");
    usr1();
    long after_half = remaining(A);
    EXPECT_LE(after_half, 25 * 60) << status_of(A);
    EXPECT_NE(status_of(A).find("\"name\":\"Kim\""), std::string::npos) << status_of(A);
    conf(A, whole);
    usr1();
    EXPECT_LE(remaining(A), after_half) << status_of(A);
}

// kill -9 and a new daemon: A's running period goes on from where the
// state file has it (the monotonic clock runs on, not faked here: nothing
// counted is lost), and B, which the first daemon blocked and which is
// allowed now, leaves all six lists in the first pass. A reset_timer then
// clears the saved count too.
TEST_F(KidsState, KilledAndStartedAgainCountsOnAndLiftsItsOldBlock)
{
    conf(A, conf_text(A, "Tom", 1, "0:10"));
    conf(B, conf_text(B, "Ann", 0, "0:00", '0'));  // never allowed
    stations({A, B});
    Start real_mono;
    real_mono.env = {"FAKETIME_DONT_FAKE_MONOTONIC=1"};
    start_daemon(real_mono);
    wait_remaining_at_most(A, 10 * 60 - 2);
    EXPECT_EQ(acl_commands(B), on_all("ACLAddEntry", B));
    long before = remaining(A);
    kill_daemon("KILL");

    conf(B, conf_text(B, "Ann", 0, "0:00", '1'));  // allowed from now on
    start_daemon(real_mono);
    wait_passes(2);
    // The new daemon puts the block it takes back on the lists first (the
    // Wi-Fi may have restarted meanwhile), then its pass lifts it.
    EXPECT_EQ(acl_commands(B), cat({on_all("ACLAddEntry", B), on_all("ACLAddEntry", B),
                                    on_all("ACLDelEntry", B)}));
    EXPECT_FALSE(on_any_list(B));
    long after = remaining(A);
    EXPECT_LE(after, before) << status_of(A);
    EXPECT_GE(after, before - 30) << status_of(A);

    command("reset_timer " + A);
    usr1();
    // The count starts again at 0; A is online, so the usage file holds it
    // ahead, up to its limit at most.
    EXPECT_EQ(used_in(state(), A), 0) << state();
    EXPECT_LE(used_in(usage(), A), 10 * 60 + 1) << usage();
    EXPECT_GE(remaining(A), 10 * 60 - 30) << status_of(A);
}

// SIGTERM saves the count before the daemon ends; after a reboot (/tmp and
// /var emptied, the access lists empty) the count is there, and the next
// day the full allowance is back: A, which used time the day before, has
// as much left as C, which counts beside it on the daemon's clock.
TEST_F(KidsState, CleanStopAndRebootKeepRemainingNextDayGivesItAllBack)
{
    kidsconf(kidsconf_text(true, true, {kidsconf_client(A, "0:30"), kidsconf_client(C, "0:30")}));
    stations({A, C});
    start_daemon();
    wait_remaining_at_most(A, 25 * 60);
    kill_daemon("TERM");
    long before = remaining(A);
    EXPECT_GE(used_in(usage(), A), 5 * 60) << usage();

    reboot();
    start_daemon({.clock = "@2026-06-10 18:00:00"});
    wait_passes(2);
    long after = remaining(A);
    EXPECT_GE(after, 0) << status_of(A);
    EXPECT_LE(after, before) << status_of(A);

    kill_daemon("TERM");
    reboot();
    start_daemon({.clock = "@2026-06-11 08:00:00"});
    wait_passes(2);
    std::string now = status();
    long a = remaining_in(now, A), c = remaining_in(now, C);
    EXPECT_GE(a, c - 5) << now;
    EXPECT_LE(a, 30 * 60) << now;
}

// A power cut (kill -9, then a reboot) gives back nothing counted: the
// usage file holds an online client's count ahead of it, by at most the 12
// minutes until the next save.
TEST_F(KidsState, PowerCutGivesNothingBack)
{
    kidsconf(kidsconf_text(true, true, {kidsconf_client(A, "2:00")}));
    stations({A});
    start_daemon({.speed = 600});
    wait_remaining_at_most(A, 2 * 3600 - 25 * 60);
    long before = remaining(A);
    kill_daemon("KILL");
    EXPECT_GE(used_in(usage(), A), 2 * 3600 - before) << usage();

    reboot();
    start_daemon({.clock = "@2026-06-10 18:00:00"});
    wait_passes(2);
    long after = remaining(A);
    EXPECT_LE(after, before) << status_of(A);
    EXPECT_GE(after, before - 12 * 60 - 5) << status_of(A);
}

// Records that do not parse are ignored whole and reported once per file
// read; the daemon runs on with what parses. The usage file is read when
// there is no state file of this boot. A's count is read against C's, which has no
// record and counts beside it on the daemon's clock.
TEST_F(KidsState, BadRecordsAreReportedOnceAndIgnored)
{
    conf(A, conf_text(A, "Tom", 1, "1:00"));
    conf(C, conf_text(C, "Ann", 1, "1:00"));
    stations({A, C});
    // This boot's state file (a day begun at a midnight: no cap on it).
    ::Run id = r.run({"cat", "/proc/sys/kernel/random/boot_id"});
    ASSERT_EQ(id.status, 0) << id.err;
    r.write("tmp/kidstimer/state",
            "Date=2026-06-10\nBoot=" + lines_of(id.out).at(0) + " 0 1 0\n" + A +
                " 1200 0\nnot a record\n" + B + " 99999999999 1\n" + std::string(5000, 'x') +
                "\n");
    host("mkdir -p '" + r.path("etc/kidstimer") + "'");
    const std::string usage_text = "Date=2026-06-10\n\x01\x02" + B + " 7\n" + A + " 2400\n";
    r.write("etc/kidstimer/usage", usage_text);
    start_daemon();
    wait_passes(3);
    std::string now = status();
    long a = remaining_in(now, A), c = remaining_in(now, C);
    EXPECT_LE(a, 40 * 60) << now;
    EXPECT_LE(std::labs(a - (c - 1200)), 5) << now;
    kill_daemon("KILL");
    r.remove("tmp/kidstimer/state");
    // The first daemon saved its online clients' counts ahead: the bad
    // lines once more.
    r.write("etc/kidstimer/usage", usage_text);
    start_daemon();
    wait_passes(3);
    now = status();
    a = remaining_in(now, A);
    c = remaining_in(now, C);
    EXPECT_LE(a, 20 * 60) << now;
    EXPECT_LE(std::labs(a - (c - 2400)), 5) << now;

    Lines reports;
    for (const std::string &l : lines_of(r.read("dev/console")))
        if (l.find("restore_state") != std::string::npos)
            reports.push_back(l);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(std::regex_match(reports[0], std::regex(
        "kids:restore_state:[0-9]+:bad lines of /tmp/kidstimer/state ignored!")))
        << reports[0];
    EXPECT_TRUE(std::regex_match(reports[1], std::regex(
        "kids:restore_state:[0-9]+:bad lines of /etc/kidstimer/usage ignored!")))
        << reports[1];
}

// A file named after A that holds B's settings is not written over when A
// associates; broadcast and multicast addresses in the station table get
// neither a file nor a slot.
TEST_F(KidsState, FileOfAnotherMacAndGroupAddressesAreLeftAlone)
{
    const std::string bs = conf_text(B, "Ann", 1, "1:00");
    conf(A, bs);
    stations({A, "ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb", "33:33:00:00:00:01"});
    start_daemon();
    wait_passes(3);
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), bs);
    EXPECT_EQ(status_of(A), "");
    EXPECT_NE(status_of(B).find("\"name\":\"Ann\""), std::string::npos) << status_of(B);
    for (const char *g : {"ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb", "33:33:00:00:00:01"}) {
        EXPECT_FALSE(r.exists(std::string("tmp/kidstimer/") + g + ".conf")) << g;
        EXPECT_EQ(status_of(g), "") << g;
    }
}

}  // namespace
