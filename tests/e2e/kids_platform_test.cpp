// kids on the router's platform as it is: the driver keeps one station table
// a radio (all its SSIDs), and the clock runs on past 2038.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kids_router.h"

namespace {

using namespace kids_e2e;

using KidsPlatform = KidsRouter;

// Children on the second and guest SSIDs of either radio are counted like
// one on the first: the daemon asks the first interface of each radio, and
// the driver answers with the stations of all three. Each child's time is
// read against C's on ra0, which counts beside them since the same pass.
TEST_F(KidsPlatform, ChildrenOnEverySsidOfARadioAreCounted)
{
    const std::string D = "02:1a:11:f0:00:04";
    for (const std::string &mac : {A, B, C, D})
        conf(Conf{.mac = mac, .name = "kid", .timer = 1, .set_time = "1:00"});
    stations("ra0", {C});
    stations("ra1", {A});
    stations("rai2", {B});
    stations("rai1", {D});
    start_daemon();
    wait_remaining_at_most(C, 3600 - 61);
    std::string now = status();
    long c = remaining_in(now, C);
    for (const std::string &mac : {A, B, D}) {
        SCOPED_TRACE(mac);
        EXPECT_LE(std::labs(remaining_in(now, mac) - c), 2) << now;
        EXPECT_NE(line_in(now, mac).find("\"connected\":true"), std::string::npos) << now;
    }
}

// The wall clock in 2039 (past a 32-bit time_t): the clock reads as set, the
// schedule applies (Wednesday forbidden, Thursday allowed) and the files
// carry the date; Wednesday's midnight, reached as the clock runs, starts
// Thursday.
TEST_F(KidsPlatform, ScheduleAppliesAfter2038)
{
    Conf a{.mac = A, .name = "Tom", .schedule = 1};
    a.rows[3] = row('0');  // Wednesday: no access
    conf(a);
    stations("ra0", {A});
    set_clock("@2039-03-09 23:58:00 x10");  // a Wednesday, two minutes before its midnight
    start_daemon({.clock = "", .env = {"FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC0"}});
    wait_until([&] { return acl_commands(A).size() >= kAclIfs.size(); }, 3);
    EXPECT_EQ(acl_commands(A), on_all("ACLAddEntry", A));
    EXPECT_NE(state().find("Date=2039-03-09\n"), std::string::npos) << state();

    wait_until([&] { return acl_commands(A).size() >= 2 * kAclIfs.size(); }, kAnyPasses);
    EXPECT_EQ(acl_commands(A), cat({on_all("ACLAddEntry", A), on_all("ACLDelEntry", A)}));
    wait_passes(1);
    EXPECT_NE(state().find("Date=2039-03-10\n"), std::string::npos) << state();
}

}  // namespace
