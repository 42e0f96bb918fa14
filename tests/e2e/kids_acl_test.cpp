// kids and a driver whose access lists are not endless: a list at its
// capacity refuses an add (the stand-in's sim/wifi/IF/acl_max), a refused
// block is tried again until it lands, held strangers are kept within the
// daemon's bound (KIDS_ACL_BOUND, 64 in the suite's builds) so that a
// child's block fits, and stations held without a slot come back on the
// lists after a Wi-Fi restart.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kids_router.h"

namespace kids_e2e {
namespace {

constexpr int kBound = 64;

std::string private_mac(int n)
{
    char mac[18];
    snprintf(mac, sizeof mac, "da:%02x:4e:00:%02x:%02x", n >> 16, (n >> 8) & 0xff, n & 0xff);
    return mac;
}

Lines private_macs(int first, int count)
{
    Lines out;
    for (int i = first; i < first + count; ++i)
        out.push_back(private_mac(i));
    return out;
}

std::string kidsconf_hold()
{
    std::string t = kidsconf_text(true, true, {});
    size_t at = t.find("\nconfig client");
    return t.insert(at == std::string::npos ? t.size() : at,
                    "\toption global_NewDevices 'hold'\n");
}

class KidsAcl : public KidsRouter {
protected:
    Lines list(const std::string &ifc) const { return lines_of(r.read("sim/wifi/" + ifc + "/acl")); }
    void capacity(int n) const
    {
        for (const std::string &i : kAclIfs)
            r.write("sim/wifi/" + i + "/acl_max", std::to_string(n) + "\n");
    }
    // Every list within the bound.
    void expect_within_bound(const std::string &when) const
    {
        for (const std::string &i : kAclIfs)
            EXPECT_LE(list(i).size(), static_cast<size_t>(kBound)) << i << " " << when;
    }
    // The private MACs first..first+count-1 associated on ra0 (and no other
    // station), until each is held and a whole pass has reported on them:
    // a stranger dropped to make room for a later slot still has its line
    // in the status file of the pass that dropped it.
    void rotate(int first, int count) const
    {
        Lines macs = private_macs(first, count);
        stations("ra0", macs);
        EXPECT_TRUE(wait_until([&] { return on_all_lists(macs.back()); }, 6)) << first;
        wait_passes(2);
    }
    Lines console_lines(const std::string &part) const
    {
        Lines out;
        for (const std::string &l : lines_of(r.read("dev/console")))
            if (l.find(part) != std::string::npos)
                out.push_back(l);
        return out;
    }
};

// Lists of 64: 70 private MACs come and go ten at a time under hold; the
// oldest held strangers make room (off the lists, their slots given back),
// and a child who then reaches the limit is on all six lists.
TEST_F(KidsAcl, HeldStrangersLeaveRoomForAChildsBlock)
{
    capacity(64);
    kidsconf(kidsconf_hold());
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "0:01"});
    start_daemon();
    for (int first = 0; first < 70; first += 10)
        rotate(first, 10);
    expect_within_bound("after 70");
    // Tied by their last pass, the first of the first ten went first.
    for (const std::string &m : private_macs(0, 6)) {
        EXPECT_FALSE(on_any_list(m)) << m;
        EXPECT_EQ(status_of(m), "") << m;
        EXPECT_EQ(r.read("tmp/kidstimer/" + m + ".conf"), "") << m;
    }
    for (const std::string &m : private_macs(6, 64))
        EXPECT_TRUE(on_all_lists(m)) << m;

    stations("ra0", {A});
    wait_remaining_at_most(A, 0);
    wait_acl(A, kAclIfs.size());
    EXPECT_TRUE(on_all_lists(A));
    expect_within_bound("after A");
    EXPECT_FALSE(on_any_list(private_mac(6)));
    EXPECT_EQ(acl_commands(A), on_all("ACLAddEntry", A));
    EXPECT_EQ(console_lines("kids:set_acl:"), Lines{});
    EXPECT_NE(status_of(A).find("\"remaining\":\"0:00:00\""), std::string::npos);
}

// No capacity: 200 private MACs (120 under the emulator), twenty at a time,
// never leave more than the bound on any list; what is on the lists is the
// newest.
TEST_F(KidsAcl, TwoHundredRotatingMacsStayWithinTheBound)
{
    const int macs = kEmulated ? 120 : 200;
    kidsconf(kidsconf_hold());
    start_daemon();
    for (int first = 0; first < macs; first += 20) {
        rotate(first, 20);
        expect_within_bound("after " + std::to_string(first + 20));
    }
    // The last three twenties, and four of the one before (which four
    // follows the slots they took).
    for (const std::string &m : private_macs(macs - 60, 60))
        EXPECT_TRUE(on_all_lists(m)) << m;
    for (const std::string &m : private_macs(0, macs - 80))
        EXPECT_FALSE(on_any_list(m)) << m;
    for (const std::string &i : kAclIfs)
        EXPECT_EQ(list(i).size(), static_cast<size_t>(kBound)) << i;
}

// A's block meets a full ra0 (entries the daemon did not put there): the add
// there is tried again each pass, alone, and the console told once; once
// room is made it lands, the console told once more, and nothing follows.
TEST_F(KidsAcl, RefusedBlockIsTriedAgainUntilItLands)
{
    const std::string own1 = "00:11:22:33:44:01", own2 = "00:11:22:33:44:02";
    r.write("sim/wifi/ra0/acl_max", "2\n");
    r.write("sim/wifi/ra0/acl", own1 + "\n" + own2 + "\n");
    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "0:01"});
    stations("ra0", {A});
    start_daemon();
    wait_remaining_at_most(A, 0);
    // The block, then two tries again: one a pass.
    EXPECT_TRUE(wait_until([&] { return acl_commands(A).size() >= kAclIfs.size() + 2; }, 6));
    wait_passes(1);
    EXPECT_EQ(list("ra0"), (Lines{own1, own2}));
    Lines cmds = acl_commands(A);
    EXPECT_EQ(Lines(cmds.begin(), cmds.begin() + 6), on_all("ACLAddEntry", A));
    for (size_t i = 6; i < cmds.size(); ++i)
        EXPECT_EQ(cmds[i], "iwpriv ra0 set ACLAddEntry=" + A);
    for (const std::string &i : kAclIfs) {
        if (i != "ra0") {
            EXPECT_EQ(list(i), Lines{A}) << i;
        }
    }
    EXPECT_NE(status_of(A).find("\"remaining\":\"0:00:00\""), std::string::npos);
    Lines told = console_lines("kids:set_acl:");
    ASSERT_EQ(told.size(), 1u) << r.read("dev/console");
    EXPECT_TRUE(std::regex_match(told[0], std::regex("kids:set_acl:[0-9]+:cannot block " + A +
                                                     ", trying again!")))
        << told[0];

    r.write("sim/wifi/ra0/acl", own1 + "\n");
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 4));
    wait_passes(2);
    size_t sent = acl_commands(A).size();
    wait_passes(3);
    EXPECT_EQ(acl_commands(A).size(), sent);
    EXPECT_EQ(list("ra0"), (Lines{own1, A}));
    told = console_lines("kids:set_acl:");
    ASSERT_EQ(told.size(), 2u) << r.read("dev/console");
    EXPECT_TRUE(std::regex_match(told[1],
                                 std::regex("kids:set_acl:[0-9]+:" + A + " blocked on every list")))
        << told[1];
}

// The table full of the family's clients: a new station is held without a
// slot, and a Wi-Fi restart that empties the lists gets it back on them.
TEST_F(KidsAcl, StationHeldWithoutASlotIsBackAfterAWifiRestart)
{
    const std::string N = private_mac(1);
    kidsconf(kidsconf_hold());
    for (int i = 0; i < 100; ++i) {
        char mac[18];
        snprintf(mac, sizeof mac, "3c:22:fb:00:00:%02x", i);
        conf(Conf{.mac = mac, .name = "Family " + std::to_string(i)});
    }
    start_daemon();
    stations("ra0", {N});
    wait_acl(N, kAclIfs.size());
    ASSERT_TRUE(on_all_lists(N));
    EXPECT_EQ(status_of(N), "");

    ::Run res = host(std::string(ROUTERSIM) + " wifi-restart '" + r.root() + "'");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(wait_until([&] { return on_all_lists(N); }, 4));
    wait_passes(1);
    for (const std::string &i : kAclIfs)
        EXPECT_EQ(list(i), Lines{N}) << i;
}

}  // namespace
}  // namespace kids_e2e
