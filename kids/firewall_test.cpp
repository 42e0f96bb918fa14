#include "firewall.h"

#include <cstring>
#include <unistd.h>

#include "children.h"
#include "kids_fixture.h"

namespace {

constexpr char kA[] = "aa:bb:cc:dd:ee:01";
constexpr char kB[] = "aa:bb:cc:dd:ee:02";

// The layer with stand-ins of nft, conntrack and ip on PATH that log their
// arguments (nft -f the text it was given instead of its path, which goes
// to nft_path) to fw.log: nft exits with
// the number in nft_status (list: list_status, printing the file listing),
// ip prints the file neighbours.
class Firewall : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        bin_ = dir_ + "/bin";
        (void)!system(("mkdir -p '" + bin_ + "'").c_str());
        make_nft();
        stand_in("conntrack", "echo \"conntrack $*\" >>\"$FW/fw.log\"\n");
        stand_in("ip", "echo \"ip $*\" >>\"$FW/fw.log\"\ncat \"$FW/neighbours\" 2>/dev/null\n");
        setenv("FW", dir_.c_str(), 1);
        setenv("PATH", (bin_ + ":" + getenv("PATH")).c_str(), 1);
        table_ = dir_ + "/kids.nft";
        leases_ = dir_ + "/leases";
        spew(table_, "table inet kids\n");
        fw_table_file = table_.c_str();
        fw_lease_file = leases_.c_str();
        fw_state = FW_UNKNOWN;
        spew(leases_, "1700000000 aa:bb:cc:dd:ee:01 198.51.100.100 phone *\n");
        spew(dir_ + "/neighbours",
             "198.51.100.100 dev br-lan lladdr aa:bb:cc:dd:ee:01 REACHABLE\n"
             "2001:db8:1::100 dev br-lan lladdr AA:BB:CC:DD:EE:01 STALE\n"
             "198.51.100.7 dev br-lan  FAILED\n"
             "198.51.100.101 dev br-lan lladdr aa:bb:cc:dd:ee:02 REACHABLE\n"
             "198.51.100.9 dev br-lan lladdr aa:bb:cc:dd:ee:011 STALE\n");
        add_client(0, kA);
        add_client(1, kB);
    }
    void TearDown() override
    {
        fw_table_file = "/etc/kids.nft";
        fw_lease_file = "/tmp/dhcp.leases";
        fw_state = FW_UNKNOWN;
        count_active = false;
        unsetenv("FW");
        SimRoot::TearDown();
    }
    void stand_in(const char *name, const std::string &body)
    {
        std::string path = bin_ + "/" + name;
        spew(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body);
        (void)!system(("chmod +x '" + path + "'").c_str());
    }
    void make_nft()
    {
        stand_in("nft", "if [ \"$1\" = -f ]; then echo \"$2\" >\"$FW/nft_path\"; "
                        "echo \"nft -f\" >>\"$FW/fw.log\"; cat \"$2\" >>\"$FW/fw.log\"; "
                        "exit $(cat \"$FW/nft_status\" 2>/dev/null || echo 0); fi\n"
                        "echo \"nft $*\" >>\"$FW/fw.log\"\n"
                        "cat \"$FW/listing\" 2>/dev/null\n"
                        "exit $(cat \"$FW/list_status\" 2>/dev/null || echo 0)\n");
    }
    static void add_client(int slot, const char *mac)
    {
        ClientRecord &rec = client_table[slot];
        set_client_mac(rec, mac);
        rec.valid = 1;
        rec.free = 0;
    }
    std::string fw_log() const { return slurp(dir_ + "/fw.log"); }
    void clear_log() const { unlink((dir_ + "/fw.log").c_str()); }
    // The log of one whole write of the table with these lines of devices.
    std::string write(const std::string &devices) const
    {
        return "ip neigh show\nnft -f\ninclude \"" + table_ + "\"\n" + devices;
    }

    std::string bin_, table_, leases_;

    // A scratch kidsconf of the test's own: a global section with the timer
    // on, then text; drop_kidsconf() reads the children away again.
    void use_kidsconf(const std::string &text)
    {
        (void)!system(("mkdir -p '" + dir_ + "/conf' '" + dir_ + "/save'").c_str());
        setenv("UCI_CONFDIR", (dir_ + "/conf").c_str(), 1);
        setenv("UCI_SAVEDIR", (dir_ + "/save").c_str(), 1);
        kidsconf_ = dir_ + "/conf/kidsconf";
        kids_conf_path = kidsconf_.c_str();
        global_timer_on = 1;
        spew(kidsconf_, "config global 'global'\n\toption global_TimerEnabled '1'\n" + text);
    }
    void drop_kidsconf()
    {
        spew(kidsconf_, "");
        read_children(false);
        kids_conf_path = "/etc/config/kidsconf";
        unsetenv("UCI_CONFDIR");
        unsetenv("UCI_SAVEDIR");
    }
    std::string kidsconf_;
};

const std::string kDeviceA = "add element inet kids macs { aa:bb:cc:dd:ee:01 }\n"
                             "add element inet kids v4 { 198.51.100.100 }\n"
                             "add element inet kids v6 { 2001:db8:1::100 }\n";
const std::string kDeviceB = "add element inet kids macs { aa:bb:cc:dd:ee:02 }\n"
                             "add element inet kids v4 { 198.51.100.101 }\n";
const std::string kEndA = "conntrack -D -f ipv4 -s 198.51.100.100\n"
                          "conntrack -D -f ipv4 -r 198.51.100.100\n"
                          "conntrack -D -f ipv6 -s 2001:db8:1::100\n"
                          "conntrack -D -f ipv6 -r 2001:db8:1::100\n";

TEST_F(Firewall, FirstPassBuildsTheTableWithEveryBlockedDevice)
{
    client_table[0].blocked = 1;
    client_table[1].blocked = 1;
    firewall_layer.restore(1000);
    EXPECT_EQ(fw_state, FW_ON);
    // The very file the daemon wrote, through its descriptor, also kept
    // in the folder.
    std::string path = slurp(dir_ + "/nft_path");
    EXPECT_EQ(path.rfind("/proc/" + std::to_string(getpid()) + "/fd/", 0), 0u) << path;
    EXPECT_EQ(slurp(dir_ + "/firewall.nft"), "include \"" + table_ + "\"\n" + kDeviceA + kDeviceB);
    EXPECT_EQ(fw_log(), write(kDeviceA + kDeviceB) + kEndA +
                            "conntrack -D -f ipv4 -s 198.51.100.101\n"
                            "conntrack -D -f ipv4 -r 198.51.100.101\n");
}

TEST_F(Firewall, BlockAddsTheDeviceThenEndsItsConnectionsUnblockTakesItOut)
{
    firewall_layer.restore(1000);
    clear_log();
    set_acl(client_table[0], 0);
    EXPECT_EQ(fw_log(), write(kDeviceA) + kEndA);
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kA));

    clear_log();
    set_acl(client_table[1], 0);
    EXPECT_EQ(fw_log(), write(kDeviceA + kDeviceB) +
                            "conntrack -D -f ipv4 -s 198.51.100.101\n"
                            "conntrack -D -f ipv4 -r 198.51.100.101\n");

    clear_log();
    set_acl(client_table[0], 1);
    EXPECT_EQ(fw_log(), write(kDeviceB));  // no connection ends at an unblock
}

// A station held without a slot is blocked on every path as a client is,
// and leaves the table with its release.
TEST_F(Firewall, HeldStationsAreInTheTableUntilReleased)
{
    const std::string held = "add element inet kids macs { aa:bb:cc:dd:ee:03 }\n";
    firewall_layer.restore(1000);
    clear_log();
    global_new_devices = NEW_HOLD;
    hold_station("aa:bb:cc:dd:ee:03", 1000);
    EXPECT_EQ(fw_log(), write(held));

    clear_log();
    set_acl(client_table[0], 0);
    EXPECT_EQ(fw_log(), write(held + kDeviceA) + kEndA);

    clear_log();
    global_new_devices = NEW_ALLOW;
    int connected[MAX_CLIENTS] = {};
    tend_new_devices(connected, 1001);
    EXPECT_EQ(fw_log(), write(kDeviceA));
    EXPECT_FALSE(any_held());
}

TEST_F(Firewall, TableLookedAtOnceAMinuteAndWrittenAgainWhenGone)
{
    client_table[0].blocked = 1;
    firewall_layer.restore(1000);
    clear_log();
    for (uint32_t t = 1001; t < 1060; t++)
        firewall_layer.restore(t);
    EXPECT_EQ(fw_log(), "");
    firewall_layer.restore(1060);
    EXPECT_EQ(fw_log(), "nft list table inet kids\n");

    clear_log();
    spew(dir_ + "/list_status", "1\n");  // nft flush ruleset
    firewall_layer.restore(1120);
    EXPECT_EQ(fw_log(), "nft list table inet kids\n" + write(kDeviceA) + kEndA);
    EXPECT_EQ(fw_state, FW_ON);
}

TEST_F(Firewall, FailingNftLeavesBlocksToWifiUntilItWorksAgain)
{
    struct Case {
        const char *name;
        bool missing;  // no nft at all, else one that refuses the table
    } cases[] = {{"missing", true}, {"refusing", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fw_state = FW_UNKNOWN;
        client_table[0].blocked = client_table[1].blocked = 0;
        std::string path = getenv("PATH");
        if (c.missing) {
            // Never the machine's own nft: a PATH without the sbin folders.
            ASSERT_NE(access("/usr/bin/nft", X_OK), 0);
            unlink((bin_ + "/nft").c_str());
            setenv("PATH", (bin_ + ":" BUILD_BIN ":/usr/bin").c_str(), 1);
        } else {
            spew(dir_ + "/nft_status", "1\n");
        }
        clear_log();
        firewall_layer.restore(1000);
        EXPECT_EQ(fw_state, FW_OFF);
        clear_log();
        unlink((root_ + "/sim/log").c_str());
        set_acl(client_table[0], 0);  // the Wi-Fi lists only; no nft, no conntrack
        EXPECT_EQ(log(), acl_log("ACLAddEntry", kA));
        EXPECT_EQ(fw_log(), "");
        firewall_layer.restore(1059);
        EXPECT_EQ(fw_log(), "");

        if (c.missing) {
            make_nft();
            setenv("PATH", path.c_str(), 1);
        } else
            unlink((dir_ + "/nft_status").c_str());
        firewall_layer.restore(1060);
        EXPECT_EQ(fw_state, FW_ON);
        EXPECT_EQ(fw_log(), write(kDeviceA) + kEndA);
    }
}

TEST_F(Firewall, WithoutItsDefinitionTheLayerDoesNothing)
{
    unlink(table_.c_str());
    firewall_layer.restore(1000);
    EXPECT_EQ(fw_state, FW_ABSENT);
    set_acl(client_table[0], 0);
    firewall_layer.restore(2000);
    EXPECT_EQ(fw_log(), "");
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kA));
}

TEST_F(Firewall, AddressesThatAreNotAddressesReachNoCommandLine)
{
    spew(leases_, "1700000000 aa:bb:cc:dd:ee:01 198.51.100.1;flush phone *\n");
    spew(dir_ + "/neighbours", "1.2.3.4}; dev br-lan lladdr aa:bb:cc:dd:ee:01 STALE\n"
                          "-s dev br-lan lladdr aa:bb:cc:dd:ee:01 STALE\n"
                          "fe80::1 dev br-lan lladdr aa:bb:cc:dd:ee:01 STALE\n");
    firewall_layer.restore(1000);
    clear_log();
    set_acl(client_table[0], 0);
    EXPECT_EQ(fw_log(), write("add element inet kids macs { aa:bb:cc:dd:ee:01 }\n"
                              "add element inet kids v6 { fe80::1 }\n") +
                            "conntrack -D -f ipv6 -s fe80::1\nconntrack -D -f ipv6 -r fe80::1\n");
}

// `nft list table inet kids` as nft 1.0.6 prints it, with the counts of
// set seen: A sent a bytes, B b bytes; another MAC (the WAN side's), a
// blocked MAC without a count, and C none.
std::string listing(long long a, long long b)
{
    return "table inet kids {\n"
           "\tset macs {\n"
           "\t\ttype ether_addr\n"
           "\t\telements = { f0:18:98:aa:bb:03 }\n"
           "\t}\n\n"
           "\tset seen {\n"
           "\t\ttype ether_addr\n"
           "\t\tsize 1024\n"
           "\t\tflags dynamic,timeout\n"
           "\t\ttimeout 10m\n"
           "\t\telements = { 0a:5c:79:5b:f7:4e counter packets 3 bytes 468 expires 9m58s912ms,\n" +
           (a < 0 ? ""
                  : "\t\t\t     aa:bb:cc:dd:ee:01 counter packets 3 bytes " + std::to_string(a) +
                        " expires 9m59s936ms,\n") +
           "\t\t\t     aa:bb:cc:dd:ee:02 counter packets 9 bytes " + std::to_string(b) +
           " expires 5m1s2ms }\n"
           "\t}\n\n"
           "\tchain forward {\n"
           "\t\ttype filter hook forward priority filter - 10; policy accept;\n"
           "\t\tether saddr @macs drop\n"
           "\t\tmeta pkttype host update @seen { ether saddr counter }\n"
           "\t}\n"
           "}\n";
}

void read_listing(const std::string &text)
{
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    ASSERT_TRUE(f);
    read_traffic(f);
    fclose(f);
}

// Each look against the one before: moved at all is seen, by more than
// ACTIVE_BYTES active; a count that went back (the element timed out and
// came again) is new traffic whole; no element is no traffic.
TEST_F(Firewall, CountsMovedSinceTheLastLookAreTrafficAndActiveUse)
{
    add_client(2, "f0:18:98:aa:bb:03");
    struct Case {
        const char *what;
        long long a, b;              // bytes listed (a < 0: A has no element)
        uint8_t traffic_a, traffic_b;
    } cases[] = {
        {"first look: all of it is new", 384, 20000, TRAFFIC_SEEN, TRAFFIC_SEEN | TRAFFIC_ACTIVE},
        {"no move", 384, 20000, 0, 0},
        {"a threshold's worth is not active", 385, 30000, TRAFFIC_SEEN, TRAFFIC_SEEN},
        {"one byte past it is", 385, 40001, 0, TRAFFIC_SEEN | TRAFFIC_ACTIVE},
        {"went back: started again", 100, 12000, TRAFFIC_SEEN, TRAFFIC_SEEN | TRAFFIC_ACTIVE},
        {"timed out: nothing", -1, 12000, 0, 0},
        {"back again", 50, 12000, TRAFFIC_SEEN, 0},
        {"past 4 GiB it still moves", 4294967000LL, 12000, TRAFFIC_SEEN | TRAFFIC_ACTIVE, 0},
        {"and wraps", 4294967396LL, 12000, TRAFFIC_SEEN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        read_listing(listing(c.a, c.b));
        EXPECT_EQ(client_table[0].traffic, c.traffic_a);
        EXPECT_EQ(client_table[1].traffic, c.traffic_b);
        EXPECT_EQ(client_table[0].sent, static_cast<uint32_t>(c.a < 0 ? 0 : c.a));
        EXPECT_EQ(client_table[2].traffic, 0);  // blocked, no element
        EXPECT_EQ(client_table[2].sent, 0u);
    }
}

TEST_F(Firewall, LinesThatAreNoElementCountNothing)
{
    read_listing("\t\telements = { aa:bb:cc:dd:ee:01 counter packets 3 bytes 99999 expires 1s,\n"
                 "\t\t\t     aa:bb:cc:dd:ee:02x counter packets 3 bytes 99999 expires 1s,\n"
                 "\t\t\t     aa:bb:cc:dd:ee:0g counter packets 3 bytes 99999 expires 1s,\n"
                 "\t\t\t     aa:bb:cc:dd:ee:02 " + std::string(200, 'x') + " bytes 99999\n");
    EXPECT_EQ(client_table[0].traffic, TRAFFIC_SEEN | TRAFFIC_ACTIVE);
    EXPECT_EQ(client_table[1].traffic, 0);
    EXPECT_EQ(client_table[1].sent, 0u);
}

// The minute's look reads the counts; connected[] then takes them: under
// connected a cable device (A) that sent is connected, a Wi-Fi station
// (B) that sent while associated is connected exactly while associated,
// and one associated but idle (C) is; under active only what passed the
// threshold counts, associated or not.
TEST_F(Firewall, TheLookCountsCableDevicesAndActiveUse)
{
    add_client(2, "f0:18:98:aa:bb:03");
    struct Case {
        const char *what;
        bool active;
        int a, b, c;  // connected[] after the look: A and B sent 20000, B left Wi-Fi
    } cases[] = {{"connected", false, 1, 0, 1}, {"active", true, 1, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        count_active = c.active;
        fw_state = FW_UNKNOWN;
        for (int i = 0; i < 3; i++)
            client_table[i].traffic = 0;
        spew(dir_ + "/listing", listing(0, 0));
        firewall_layer.restore(1000);  // built: no counts read yet
        int connected[MAX_CLIENTS] = {0, 1, 1};
        count_traffic(connected);
        EXPECT_EQ(connected[0], 0) << "the association alone";
        EXPECT_EQ(connected[1], 1);
        EXPECT_EQ(connected[2], 1);

        spew(dir_ + "/listing", listing(20000, 20000));
        clear_log();
        firewall_layer.restore(1060);
        EXPECT_EQ(fw_log(), "nft list table inet kids\n");  // one process, as before
        EXPECT_EQ(slurp(dir_ + "/firewall.list"), listing(20000, 20000));
        int after[MAX_CLIENTS] = {0, 0, 1};
        count_traffic(after);
        EXPECT_EQ(after[0], c.a);
        EXPECT_EQ(after[1], c.b);
        EXPECT_EQ(after[2], c.c);

        // A table written anew starts counting at 0.
        set_acl(client_table[1], 0);
        EXPECT_EQ(client_table[0].sent, 0u);
        set_acl(client_table[1], 1);

        // A look that fails (the table gone) leaves the association alone.
        spew(dir_ + "/list_status", "1\n");
        firewall_layer.restore(1120);
        unlink((dir_ + "/list_status").c_str());
        int again[MAX_CLIENTS] = {0, 1, 1};
        count_traffic(again);
        EXPECT_EQ(again[0], 0);
        EXPECT_EQ(again[1], 1);
        EXPECT_EQ(again[2], 1);
    }
}

// Under active a child's time runs in the minutes in which any of its
// devices is active: A on a cable, then B on Wi-Fi (associated all along).
TEST_F(Firewall, UnderActiveAChildCountsWhileAnyOfItsDevicesIsActive)
{
    use_kidsconf("config child 'lena'\n\toption TimerEnabled '1'\n\toption TimerLimit '0:10'\n"
                 "\tlist MAC 'aa:bb:cc:dd:ee:01'\n\tlist MAC 'aa:bb:cc:dd:ee:02'\n");
    read_children(false);
    count_active = true;
    struct {
        uint32_t at;
        long long a, b; // bytes listed at the look
        uint32_t used;  // the child's count after the pass
    } passes[] = {
        {1000, 0, 0, 0},          // built; before the first look the association counts
        {1060, 20000, 0, 60},     // A active
        {1120, 20000, 0, 120},    // neither: the count stops
        {1180, 20000, 30001, 120},  // B active
        {1240, 20000, 30001, 180},
        {1300, 20000, 30001, 180},
    };
    PassClock clock{.now_mono = 0, .date = 20260610, .weekday = 3, .hour = 12, .day_left = 40000};
    for (const auto &p : passes) {
        spew(dir_ + "/listing", listing(p.a, p.b));
        firewall_layer.restore(p.at);
        int connected[MAX_CLIENTS] = {0, 1};
        count_traffic(connected);
        clock.now_mono = p.at;
        update_clients(connected, clock, nullptr, nullptr);
        EXPECT_EQ(children[0].used, p.used) << p.at;
    }
    drop_kidsconf();
}

// A cable laptop (A) listed in lena with no conf file and no section: taken
// in when the children are read, with no file written; what it sends counts
// against lena; her pause puts it on the six lists and in the table and
// ends its connections, resume takes it out. B, a client of no child, is
// never touched.
TEST_F(Firewall, AChildsDeviceWithNoRecordIsCountedAndBlockedOnEveryLayer)
{
    use_kidsconf("config child 'lena'\n\toption TimerEnabled '1'\n\toption TimerLimit '0:10'\n"
                 "\tlist MAC 'AA:BB:CC:DD:EE:01'\n");
    clear_client_table();
    add_client(1, kB);
    read_children(false);
    EXPECT_EQ(take_in_members(), 0);
    ASSERT_EQ(find_client(kA), 0);
    EXPECT_EQ(client_table[0].for_child, 1);
    EXPECT_EQ(client_table[0].valid, 1);
    EXPECT_EQ(client_table[0].id, -1);
    EXPECT_NE(access(conf(kA).c_str(), F_OK), 0) << "no conf file";

    const std::string look = "nft list table inet kids\n";
    struct {
        uint32_t at;
        long long sent;  // A's bytes at the look; -1: no element (blocked)
        uint32_t pause;
        uint32_t used;   // lena's count after the pass
        bool blocked;
        std::string log;
    } passes[] = {
        {1000, 0, 0, 0, false, write("")},      // built; no counts read yet
        {1060, 20000, 0, 0, false, look},       // sends: its period starts
        {1120, 40000, 0, 60, false, look},
        {1180, 60000, 1, 120, true, look + write(kDeviceA) + kEndA},  // paused
        {1240, -1, 1, 180, true, look},         // blocked: sends nothing, not online
        {1300, -1, 0, 180, false, look + write("")},  // resumed
        {1360, 20000, 0, 180, false, look},     // sends again
        {1420, 40000, 0, 240, false, look},
    };
    PassClock clock{.now_mono = 0, .date = 20260610, .weekday = 3, .hour = 12, .day_left = 40000};
    for (const auto &p : passes) {
        SCOPED_TRACE(p.at);
        children[0].pause = p.pause;
        spew(dir_ + "/listing", listing(p.sent, 0));
        clear_log();
        firewall_layer.restore(p.at);
        int connected[MAX_CLIENTS] = {};
        count_traffic(connected);
        clock.now_mono = p.at;
        update_clients(connected, clock, nullptr, nullptr);
        EXPECT_EQ(children[0].used, p.used);
        EXPECT_EQ(client_table[0].blocked, p.blocked);
        EXPECT_EQ(fw_log(), p.log);
        for (const char *ifc : kIfs)
            EXPECT_EQ(acl(ifc), p.blocked ? std::string(kA) + "\n" : "") << ifc;
    }
    EXPECT_EQ(client_table[1].blocked, 0);
    EXPECT_NE(access(conf(kA).c_str(), F_OK), 0) << "no conf file";
    drop_kidsconf();
}

TEST(CountTime, ConnectedUnlessActiveIsWritten)
{
    struct Case {
        const char *text;
        bool active;
    } cases[] = {
        {"", false},      {"connected", false}, {"active", true},   {"Active", true},
        {"ACTIVE", true}, {"activ", false},     {"active ", false}, {"actively", false},
        {"1", false},     {"Connected", false}, {"inactive", false},
    };
    for (const Case &c : cases) {
        read_count_time(c.text);
        EXPECT_EQ(count_active, c.active) << "'" << c.text << "'";
    }
    count_active = false;
}

TEST(AddressOk, TakesOnlyAddressTexts)
{
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"198.51.100.100", true}, {"0.0.0.0", true},      {"255.255.255.255", true},
        {"2001:db8:1::100", true}, {"::ffff:1.2.3.4", true}, {"", false},
        {"256.1.1.1", false},      {"1.2.3", false},        {"1.2.3.4.5", false},
        {"1.2.3.04a", false},      {"0001.2.3.4", false},   {"1..2.3", false},
        {"-1.2.3.4", false},       {"1.2.3.4 ", false},     {"1.2.3.4;", false},
        {"fe80::1%br-lan", false}, {"{ 1.2.3.4 }", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(address_ok(c.text), c.ok) << c.text;
    // At most 45 characters, the longest IPv6 text.
    EXPECT_TRUE(address_ok(("::" + std::string(43, 'a')).c_str()));
    EXPECT_FALSE(address_ok(("::" + std::string(44, 'a')).c_str()));
}

}  // namespace
