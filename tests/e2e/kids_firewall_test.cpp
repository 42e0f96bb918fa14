// kids' firewall layer in the simulated router. Where the router has no
// nft, the Wi-Fi lists block as before and the console says once that
// blocks reach Wi-Fi only. With the router's network (routersim net), real
// packets: a device on a cable and one on Wi-Fi reach the WAN host's echo
// over IPv4 and IPv6 while allowed and not once blocked, an open TCP
// connection stops at the block, a firewall restart that drops kids' table
// has the block back within a minute, and a cable device that only a child
// lists follows the child's pause.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>
#include <thread>

#include "kids_router.h"

namespace kids_e2e {
namespace {

const std::string kWan4 = "203.0.113.10";
const std::string kWan6 = "2001:db8:2::10";

class KidsFirewall : public KidsRouter {
protected:
    void SetUp() override
    {
        // The firmware's table definition, where the build installs it.
        ::Run def = host("cat '" SOURCE_DIR "/firmware/kids.nft'");
        ASSERT_EQ(def.status, 0);
        r.write("etc/kids.nft", def.out);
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

TEST_F(KidsFirewall, WithoutNftTheListsBlockAndTheConsoleSaysSoOnce)
{
    r.write("sim/faults", "missing nft\n");
    conf(Conf{.mac = A, .valid = 0});  // removed: blocked from the first pass
    conf(Conf{.mac = B});
    start_daemon();
    wait_acl(A, kAclIfs.size());
    EXPECT_TRUE(on_all_lists(A));
    Lines told = console_lines("kids:firewall:");
    ASSERT_EQ(told.size(), 1u) << r.read("dev/console");
    EXPECT_TRUE(std::regex_match(
        told[0], std::regex("kids:firewall:[0-9]+:blocks reach Wi-Fi only!")))
        << told[0];

    conf(Conf{.mac = B, .valid = 0});
    usr1();
    wait_acl(B, kAclIfs.size());
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", A), on_all("ACLAddEntry", B)}));
    EXPECT_EQ(console_lines("kids:firewall:"), told);
}

// kidsconf's global section with global_CountTime (and the timer on).
std::string count_time(const std::string &value)
{
    return kidsconf_text(true, false, {}) + "\toption global_CountTime '" + value + "'\n";
}

// A word that is neither connected nor active is read as connected, which
// counts more, and told once.
TEST_F(KidsFirewall, CountTimeNotReadableIsConnectedAndToldOnce)
{
    kidsconf(count_time("activ"));
    stations("ra0", {B});
    conf(Conf{.mac = B, .timer = 1, .set_time = "0:10"});
    start_daemon();
    wait_remaining_at_most(B, 9 * 60);
    Lines told = console_lines("kids:count_time:");
    ASSERT_EQ(told.size(), 1u) << r.read("dev/console");
    EXPECT_TRUE(std::regex_match(
        told[0], std::regex("kids:count_time:[0-9]+:global_CountTime 'activ' read as connected")))
        << told[0];
    usr1();
    EXPECT_EQ(console_lines("kids:count_time:"), told);
}

// Without the firewall layer's counts (here no nft) active counts the
// association, as connected does.
TEST_F(KidsFirewall, ActiveWithoutCountsCountsTheAssociation)
{
    r.write("sim/faults", "missing nft\n");
    kidsconf(count_time("active"));
    stations("ra0", {B});
    conf(Conf{.mac = B, .timer = 1, .set_time = "0:10"});
    start_daemon();
    wait_remaining_at_most(B, 8 * 60);
    EXPECT_EQ(console_lines("kids:count_time:"), Lines{});
}

// Why a test cannot have the router's network, or "".
std::string no_network()
{
    if (geteuid() != 0)
        return "the router's network needs root";
    if (host("'" ROUTERSIM "' 2>&1 | grep -q net-down").status != 0)
        return "sim/routersim has no `net` yet";
    return "";
}

// Packets through the router: the devices are namespaces of their own
// linked into its LAN bridge (routersim plug), the WAN host echoes on TCP
// port 7.
class KidsNet : public KidsFirewall {
protected:
    void SetUp() override
    {
        std::string why = no_network();
        if (!why.empty())
            GTEST_SKIP() << why;
        KidsFirewall::SetUp();
        ::Run net = sim("net");
        ASSERT_EQ(net.status, 0) << net.err;
        netted_ = true;
    }
    void TearDown() override
    {
        KidsRouter::TearDown();
        if (netted_) {
            EXPECT_EQ(sim("net-down").status, 0);
        }
    }
    ::Run sim(const std::string &args) const
    {
        return host("'" ROUTERSIM "' " + args.substr(0, args.find(' ')) + " '" + r.root() + "'" +
                    (args.find(' ') == std::string::npos ? "" : args.substr(args.find(' '))));
    }
    void plug(const std::string &mac, const std::string &port) const
    {
        ::Run p = sim("plug " + mac + " " + port);
        ASSERT_EQ(p.status, 0) << p.err;
    }
    // A shell command line run in mac's namespace.
    ::Run client(const std::string &mac, const std::string &cmdline) const
    {
        return sim("client " + mac + " sh -c '" + cmdline + "'");
    }
    // mac's device gets its bytes echoed by the WAN host at addr.
    bool reaches(const std::string &mac, const std::string &addr) const
    {
        return client(mac, "echo ping | nc -q 1 -w 3 " + addr + " 7").out == "ping\n";
    }
    void expect_reach(const std::string &mac, bool reach) const
    {
        EXPECT_EQ(reaches(mac, kWan4), reach) << mac << " IPv4";
        EXPECT_EQ(reaches(mac, kWan6), reach) << mac << " IPv6";
    }
    void set_conf(const Conf &c)
    {
        conf(c);
        usr1();
    }

    // A device that sends to the WAN host's echo until `stop` exists: a
    // line of `bytes` bytes every fifth of a second (of real time: at the
    // daemon's speed of 60, many a minute).
    class Sender {
    public:
        Sender(const KidsNet &t, const std::string &mac, int bytes)
            : stop_(t.r.path("sim/stop-" + mac))
        {
            std::string cmd = "while [ ! -e " + stop_ + " ]; do head -c " + std::to_string(bytes) +
                              " /dev/zero; echo; sleep 0.2; done | nc -q 1 -w 5 " + kWan4 +
                              " 7 >/dev/null";
            thread_ = std::thread([&t, mac, cmd] { t.client(mac, cmd); });
        }
        ~Sender()
        {
            ::Run touch = host("touch " + stop_);
            thread_.join();
        }

    private:
        std::string stop_;
        std::thread thread_;
    };

    bool netted_ = false;
};

// A cable device (A) and a Wi-Fi device (B), blocked by removal and by the
// schedule, and allowed again.
TEST_F(KidsNet, BlockedDevicesReachNothingBeyondTheRouter)
{
    struct Case {
        const char *why;
        Conf blocked;
    } cases[] = {
        {"removed", Conf{.valid = 0}},
        {"schedule", Conf{.schedule = 1}.days('0')},
    };
    kidsconf(kidsconf_text(true, true, {}));
    plug(A, "lan");
    plug(B, "ra0");
    conf(Conf{.mac = A});
    conf(Conf{.mac = B});
    start_daemon();
    size_t acl = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        expect_reach(A, true);
        expect_reach(B, true);
        for (const std::string &mac : {A, B}) {
            Conf blocked = c.blocked;
            blocked.mac = mac;
            conf(blocked);
        }
        usr1();
        acl += kAclIfs.size();
        wait_acl(B, acl);
        expect_reach(A, false);
        expect_reach(B, false);
        conf(Conf{.mac = A});
        conf(Conf{.mac = B});
        usr1();
        acl += kAclIfs.size();
        wait_acl(B, acl);
    }
    expect_reach(A, true);
    expect_reach(B, true);
}

// A connection open before the block echoes no byte after it.
TEST_F(KidsNet, AnOpenConnectionStopsAtTheBlock)
{
    plug(A, "lan");
    conf(Conf{.mac = A});
    start_daemon();
    const std::string got = r.path("sim/echoed");
    const std::string stop = r.path("sim/stop-sending");
    std::thread talk([&] {
        client(A, "while [ ! -e " + stop + " ]; do echo x; sleep 0.2; done | nc -q 1 -w 5 " + kWan4 +
                      " 7 >" + got);
    });
    EXPECT_TRUE(wait_until([&] { return r.read("sim/echoed").size() >= 4; }, kAnyPasses));
    set_conf(Conf{.mac = A, .valid = 0});
    wait_acl(A, kAclIfs.size());
    wait_passes(2);
    size_t echoed = r.read("sim/echoed").size();
    wait_passes(3);
    EXPECT_EQ(r.read("sim/echoed").size(), echoed);
    r.write("sim/stop-sending", "");
    talk.join();
}

// `nft flush ruleset` in the router (a firewall restart) drops kids' table:
// within a minute of the daemon's clock it is back with the block.
TEST_F(KidsNet, AFlushedRulesetHasTheBlockBackWithinAMinute)
{
    plug(A, "lan");
    conf(Conf{.mac = A, .valid = 0});
    start_daemon();
    wait_acl(A, kAclIfs.size());
    expect_reach(A, false);
    ASSERT_EQ(r.run({"nft", "flush", "ruleset"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return r.run({"nft", "list", "table", "inet", "kids"}).status == 0; },
                           kAnyPasses));
    expect_reach(A, false);
    EXPECT_EQ(console_lines("kids:firewall:"), Lines{});
}

// A laptop on a cable that only lena lists (no conf file, no section, never
// on Wi-Fi) has a status line from the start: `kids pause lena` cuts it off
// the WAN, `kids resume lena` lets it reach it again. No conf file is
// written for it, and taken out of lena (SIGUSR1) it is let go: no line.
TEST_F(KidsNet, ACableDeviceListedOnlyInAChildFollowsItsPauseAndResume)
{
    const std::string lena = "\nconfig child 'lena'\n\toption Name 'Lena'\n";
    kidsconf(kidsconf_text(true, false, {}) + lena + "\tlist MAC '" + A + "'\n");
    plug(A, "lan");
    start_daemon();
    EXPECT_TRUE(wait_until([&] { return !status_of(A).empty(); }, 3)) << status();
    expect_reach(A, true);
    ASSERT_EQ(r.run({"kids", "pause", "lena"}).status, 0);
    wait_acl(A, kAclIfs.size());
    EXPECT_TRUE(on_all_lists(A));
    expect_reach(A, false);
    ASSERT_EQ(r.run({"kids", "resume", "lena"}).status, 0);
    wait_acl(A, 2 * kAclIfs.size());
    EXPECT_FALSE(on_any_list(A));
    expect_reach(A, true);
    EXPECT_FALSE(r.exists("tmp/kidstimer/" + A + ".conf"));
    kidsconf(kidsconf_text(true, false, {}) + lena);
    usr1();
    EXPECT_TRUE(wait_until([&] { return status_of(A).empty(); }, 3)) << status();
}

// A pass takes at least a second of the daemon's clock: so many passes are
// ten minutes of it at least, more than any wait below needs.
constexpr size_t kMinutes = 600;

// A device on a cable counts while it sends through the router: A's three
// minutes run out and it is blocked on every path; C, plugged in but
// silent, uses nothing.
TEST_F(KidsNet, ACableDeviceCountsWhileItSendsAndIsBlockedAtItsLimit)
{
    kidsconf(kidsconf_text(true, false, {}));
    plug(A, "lan");
    plug(C, "lan");
    conf(Conf{.mac = A, .timer = 1, .set_time = "0:03"});
    conf(Conf{.mac = C, .timer = 1, .set_time = "0:03"});
    start_daemon();
    {
        Sender sending(*this, A, 100);
        EXPECT_TRUE(wait_until(
            [&] { return status_of(A).find("\"connected\":true") != std::string::npos; }, kMinutes))
            << status_of(A);
        ASSERT_TRUE(wait_until([&] { return acl_commands(A).size() >= kAclIfs.size(); }, kMinutes))
            << status_of(A);
        wait_passes(1);
        EXPECT_EQ(remaining(A), 0) << status_of(A);
    }
    std::string c = status_of(C);
    EXPECT_EQ(remaining_in(status(), C), 3 * 60) << c;
    EXPECT_NE(c.find("\"connected\":false"), std::string::npos) << c;
    EXPECT_EQ(acl_commands(C), Lines{});
    expect_reach(A, false);
}

// Under active a device's time counts only in minutes of use: B, associated
// but idle, uses nothing once the counts are read (at most the first
// minute, before them); C, streaming, uses its five minutes and is blocked.
TEST_F(KidsNet, UnderActiveAnIdleDeviceUsesNothingAndAStreamingOneItsTime)
{
    kidsconf(count_time("active"));
    plug(B, "ra0");
    plug(C, "rai0");
    conf(Conf{.mac = B, .timer = 1, .set_time = "0:05"});
    conf(Conf{.mac = C, .timer = 1, .set_time = "0:05"});
    start_daemon();
    long idle = -1;
    {
        Sender streaming(*this, C, 8000);  // 40 kB a second of real time
        long left = -1;
        ASSERT_TRUE(
            wait_until([&] { return (left = remaining(C)) >= 0 && left <= 3 * 60; }, kMinutes))
            << status_of(C);
        idle = remaining(B);
        EXPECT_GE(idle, 5 * 60 - 90) << status_of(B);
        ASSERT_TRUE(wait_until([&] { return acl_commands(C).size() >= kAclIfs.size(); }, kMinutes))
            << status_of(C);
        wait_passes(1);
    }
    EXPECT_EQ(remaining(C), 0) << status_of(C);
    EXPECT_EQ(remaining(B), idle) << status_of(B);
    EXPECT_EQ(acl_commands(B), Lines{});
}

}  // namespace
}  // namespace kids_e2e
