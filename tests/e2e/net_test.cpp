// The simulated router's network: namespaces, the LAN bridge, the WAN echo
// host and the router's firewall, driven through `sim/routersim net`,
// `plug`, `unplug`, `client` and `net-down` with real packets.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "router.h"
#include "router_net.h"

namespace {

const std::string A = "3c:22:fb:10:20:31";
const std::string B = "a4:83:e7:5b:0c:02";
const std::string C = "f0:18:98:aa:bb:03";
const std::string kNeedsRoot =
    "routersim: the router's network needs root (network namespaces, nftables): run this as root\n";

std::string lease(const std::string &mac, int n)
{
    return "1893456000 " + mac + " 198.51.100." + std::to_string(n) + " * *\n";
}

// Bytes of every value, so that nothing on the way reads them as text.
std::string every_byte(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i * 7 + i / 256);
    return s;
}

// A process that runs (a zombie has ended; nobody may reap it here).
bool alive(pid_t pid)
{
    ::Run st = host("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null");
    size_t close = st.out.rfind(") ");
    return close != std::string::npos && st.out[close + 2] != 'Z';
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator and the PC's programs, the same in every build: the
        // emulated build's runs would test nothing more, only slower.
        if (std::string(ROUTERSIM_ARCH) != "")
            GTEST_SKIP() << "the network's own tests run no program of the build";
        if (std::string why = RouterNet::unavailable(); !why.empty())
            GTEST_SKIP() << why;
        machine_ = host_network();
        net.emplace(r);
    }
    void TearDown() override
    {
        if (!net)
            return;
        net.reset();
        EXPECT_EQ(host_network(), machine_) << "the machine's own ruleset or links changed";
    }

    // Everything of the router's network that a second `net` could change.
    std::string network_state() const
    {
        std::string s;
        for (const std::string &ns : net->namespaces()) {
            s += host("echo '== " + ns + "'; ip -n '" + ns + "' addr; ip -n '" + ns +
                      "' route; ip -n '" + ns + "' -6 route; ip netns pids '" + ns +
                      "'; ip netns exec '" + ns + "' nft list ruleset")
                     .out;
        }
        return s + r.read("tmp/dhcp.leases") + r.read("sim/wifi/ra0/stations");
    }

    Router r;
    std::optional<RouterNet> net;
    std::string machine_;
};

// The router's side: addresses, forwarding, its firewall; `run` is inside.
TEST_F(NetTest, TheRouterRoutesThroughItsOwnFirewall)
{
    ::Run in = r.run({"sh", "-c",
                    "ip -o addr show scope global | awk '{ print $2, $4 }';"
                    " cat /proc/sys/net/ipv4/ip_forward /proc/sys/net/ipv6/conf/all/forwarding;"
                    " nft list ruleset"});
    EXPECT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.out,
              "br-lan 198.51.100.1/24\n"
              "br-lan 2001:db8:1::1/64\n"
              "wan 203.0.113.1/24\n"
              "wan 2001:db8:2::1/64\n"
              "1\n1\n"
              "table inet fw4 {\n"
              "\tchain forward {\n"
              "\t\ttype filter hook forward priority filter; policy accept;\n"
              "\t\tct state established,related accept\n"
              "\t}\n"
              "}\n");
    EXPECT_EQ(net->namespaces().size(), 2u);
}

TEST_F(NetTest, NetTwiceChangesNothing)
{
    net->plug(A, "lan");
    net->plug(B, "ra0");
    std::string before = network_state();
    ::Run again = net->net();
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out + again.err, "");
    EXPECT_EQ(network_state(), before);
    EXPECT_EQ(net->echo(A, kWan4, "still there\n"), "still there\n");
}

// A device on a cable and ones on Wi-Fi (either radio), each over IPv4 and
// IPv6: the echo host sends back exactly what it got.
TEST_F(NetTest, DevicesReachTheWanEcho)
{
    EXPECT_EQ(net->plug(A, "lan"), "198.51.100.100\n");
    EXPECT_EQ(net->plug("A4:83:E7:5B:0C:02", "ra0"), "198.51.100.101\n");
    EXPECT_EQ(net->plug(C, "rai1"), "198.51.100.102\n");
    EXPECT_EQ(r.read("tmp/dhcp.leases"), lease(A, 100) + lease(B, 101) + lease(C, 102));
    EXPECT_EQ(r.read("sim/wifi/ra0/stations"), B + " -50 0\n");
    EXPECT_EQ(r.read("sim/wifi/rai1/stations"), C + " -50 0\n");

    const std::string data = every_byte(20000);
    struct Case {
        std::string mac, host;
    } cases[] = {{A, kWan4}, {A, kWan6}, {B, kWan4}, {B, kWan6}, {C, kWan4}, {C, kWan6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mac + " to " + c.host);
        EXPECT_TRUE(net->echo(c.mac, c.host, data) == data);
    }
    // Each with its own address.
    ::Run who = net->client(B, {"ip", "-o", "addr", "show", "dev", "eth0", "scope", "global"});
    EXPECT_NE(who.out.find("inet 198.51.100.101/24"), std::string::npos) << who.out;
    EXPECT_NE(who.out.find("inet6 2001:db8:1::101/64"), std::string::npos) << who.out;
    ::Run link = net->client(B, {"cat", "/sys/class/net/eth0/address"});
    EXPECT_EQ(link.out, B + "\n");
}

// Plugs at once: each device gets an address of its own.
TEST_F(NetTest, PlugsAtOnceGetAddressesOfTheirOwn)
{
    ::Run all = host("for m in 02:00:00:00:00:01 02:00:00:00:00:02 02:00:00:00:00:03"
                     " 02:00:00:00:00:04; do '" ROUTERSIM "' plug '" + r.root() +
                     "' $m lan & done; wait");
    EXPECT_EQ(all.err, "");
    std::vector<std::string> got;
    for (size_t pos = 0; (pos = all.out.find("198.51.100.", pos)) != std::string::npos; pos += 11)
        got.push_back(all.out.substr(pos, all.out.find('\n', pos) - pos));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"198.51.100.100", "198.51.100.101", "198.51.100.102",
                                             "198.51.100.103"}));
    EXPECT_EQ(net->echo("02:00:00:00:00:04", kWan4, "4\n"), "4\n");
}

// What a restart of the machine leaves: the router's files without its
// namespaces. `run` is then in a network of its own, and `net` starts afresh.
TEST_F(NetTest, NetAfterTheNamespacesWentStartsAfresh)
{
    net->plug(A, "ra0");
    for (const std::string &ns : net->namespaces())
        host("kill -KILL $(ip netns pids '" + ns + "') 2>/dev/null; ip netns del '" + ns + "'");
    ASSERT_EQ(net->namespaces(), std::vector<std::string>{});
    EXPECT_EQ(r.run({"ip", "-o", "link"}).out.find("br-lan"), std::string::npos);

    ::Run up = net->net();
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(r.read("tmp/dhcp.leases"), "");
    EXPECT_EQ(r.read("sim/wifi/ra0/stations"), "");
    EXPECT_EQ(net->plug(B, "lan"), "198.51.100.100\n");
    EXPECT_EQ(net->echo(B, kWan4, "b\n"), "b\n");
}

// A client's input, output, error and exit status pass through.
TEST_F(NetTest, ClientPassesThrough)
{
    net->plug(A, "lan");
    ::Run c = net->client(A, {"sh", "-c", "cat; echo err >&2; exit 3"}, "in\n");
    EXPECT_EQ(c.status, 3);
    EXPECT_EQ(c.out, "in\n");
    EXPECT_EQ(c.err, "err\n");
}

// An open connection through the router is tracked by the router.
TEST_F(NetTest, AnOpenConnectionShowsInConntrack)
{
    net->plug(A, "lan");
    Open v4(r, A, kWan4), v6(r, A, kWan6);
    ASSERT_TRUE(v4.echo("hello\n"));
    ASSERT_TRUE(v6.echo("hello\n"));
    ::Run ct = r.run({"conntrack", "-L", "-p", "tcp", "--dport", "7", "--state", "ESTABLISHED"});
    EXPECT_EQ(ct.status, 0) << ct.err;
    ::Run ct6 = r.run({"conntrack", "-L", "-f", "ipv6", "-p", "tcp", "--dport", "7", "--state",
                     "ESTABLISHED"});
    EXPECT_NE(ct.out.find("ESTABLISHED src=198.51.100.100 dst=203.0.113.10 sport="),
              std::string::npos) << ct.out;
    EXPECT_NE(ct6.out.find("ESTABLISHED src=2001:db8:1::100 dst=2001:db8:2::10 sport="),
              std::string::npos) << ct6.out;
    EXPECT_TRUE(v4.echo("again\n"));
    EXPECT_EQ(v4.close(), 0);
    EXPECT_EQ(v6.close(), 0);
}

TEST_F(NetTest, UnplugRemovesTheDevice)
{
    net->plug(A, "lan");
    net->plug(B, "ra0");
    net->plug(C, "ra0");
    Open held(r, B, kWan4);
    ASSERT_TRUE(held.echo("x"));
    std::vector<std::string> before = net->namespaces();

    ::Run u = net->unplug("A4:83:E7:5B:0C:02");
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out + u.err, "");
    EXPECT_EQ(r.read("sim/wifi/ra0/stations"), C + " -50 0\n");
    EXPECT_EQ(r.read("tmp/dhcp.leases"), lease(A, 100) + lease(C, 102));
    EXPECT_EQ(net->namespaces().size(), before.size() - 1);
    EXPECT_NE(held.close(), 0);  // its network is gone with it
    ::Run gone = net->client(B, {"true"});
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err, "routersim: " + B + ": no such device on " + r.root() + "\n");
    EXPECT_EQ(net->unplug(B).status, 2);

    EXPECT_EQ(net->echo(C, kWan6, "c\n"), "c\n");
    // Its address is free again.
    EXPECT_EQ(net->plug(B, "lan"), "198.51.100.101\n");
    EXPECT_EQ(net->echo(B, kWan4, "b\n"), "b\n");
}

TEST_F(NetTest, NetDownLeavesNothing)
{
    net->plug(A, "lan");
    net->plug(B, "rai0");
    Open held(r, A, kWan4);
    ASSERT_TRUE(held.echo("x"));
    std::vector<pid_t> pids = net->processes();
    EXPECT_GE(pids.size(), 2u);  // the echo server and the held client at least
    EXPECT_EQ(net->namespaces().size(), 4u);

    ::Run d = net->down();
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_NE(held.close(), 0);
    EXPECT_EQ(net->namespaces(), std::vector<std::string>{});
    for (pid_t p : pids)
        EXPECT_FALSE(alive(p)) << p;
    EXPECT_EQ(r.read("tmp/dhcp.leases"), "");
    EXPECT_EQ(r.read("sim/wifi/rai0/stations"), "");
    ::Run links = r.run({"ip", "-o", "link"});
    EXPECT_EQ(links.out.find("br-lan"), std::string::npos) << "run still in the router's network";

    // And it comes back.
    ::Run up = net->net();
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(net->plug(B, "lan"), "198.51.100.100\n");
    EXPECT_EQ(net->echo(B, kWan6, "back\n"), "back\n");
}

// The fault hides the router's nft and nothing else.
TEST_F(NetTest, MissingNftHidesItInTheRouter)
{
    r.write("sim/faults", "missing nft\n");
    ::Run nft = r.run({"nft", "list", "ruleset"});
    EXPECT_EQ(nft.status, 127);
    EXPECT_EQ(nft.err, "sh: nft: not found\n");
    EXPECT_EQ(r.run({"conntrack", "-L"}).status, 0);
    r.remove("sim/faults");
    EXPECT_EQ(r.run({"nft", "list", "tables"}).out, "table inet fw4\n");
}

// A booted router has a /usr/sbin of its own: the network's tools are
// still there, acting on the router's network.
TEST_F(NetTest, ABootedRouterHasItsNetworkAndTools)
{
    ::Run b = r.boot({"sh", "-c", "nft list tables; conntrack -L -p tcp; ip -o -4 addr show br-lan"});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out.substr(0, b.out.find('\n') + 1), "table inet fw4\n");
    EXPECT_NE(b.out.find("inet 198.51.100.1/24"), std::string::npos) << b.out;
}

// A router without a network has one of its own for each run, with a
// loopback only, and no nft or conntrack: nothing it runs reaches the
// machine's network or firewall.
TEST(NetIsolation, ARunWithoutNetworkHasItsOwn)
{
    if (std::string why = RouterNet::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    Router r;
    const std::string machine = host_network();
    ::Run made = r.run({"sh", "-c", "ip -o link; nft add table inet probe 2>/dev/null; echo nft $?; "
                                    "conntrack -L 2>/dev/null; echo conntrack $?"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out.substr(0, 2), "1:") << made.out;
    EXPECT_EQ(made.out.find("\n2:"), std::string::npos) << made.out;  // the loopback alone
    EXPECT_NE(made.out.find("\nnft 127\nconntrack 127\n"), std::string::npos) << made.out;
    EXPECT_EQ(host_network(), machine);
}

// Without root each network command says why and fails.
TEST(NetNoRoot, SaysItNeedsRoot)
{
    Router r;
    std::vector<std::string> as = {};
    if (geteuid() == 0)
        as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::vector<std::string>> commands = {
        {"net", r.root()},
        {"plug", r.root(), A, "lan"},
        {"unplug", r.root(), A},
        {"client", r.root(), A, "true"},
        {"net-down", r.root()},
    };
    for (const auto &cmd : commands) {
        std::vector<std::string> argv = as;
        argv.push_back(ROUTERSIM);
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        ::Run n = command(argv);
        EXPECT_EQ(n.status, 2) << cmd[0];
        EXPECT_EQ(n.err, kNeedsRoot) << cmd[0];
    }
    EXPECT_FALSE(r.exists("sim/net"));
}

}  // namespace
