// Blocks put back after a restart of the Wi-Fi driver, heard as link
// notifications or, without a listener, seen in sysfs.
#include "wifi_watch.h"

#include <cstring>
#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "kids_fixture.h"
#include "seam.h"

namespace {

constexpr char kBlocked[] = "aa:bb:cc:dd:ee:01";
constexpr char kFree[] = "aa:bb:cc:dd:ee:02";

// One interface as sysfs shows it.
struct NetDev {
    long ifindex;
    long carrier_changes;
    bool up = true;
};

class WifiWatch : public SimRoot {
protected:
    void SetUp() override
    {
        SimRoot::SetUp();
        sys_ = root_ + "/sys/class/net";
        sys_net_dir = sys_.c_str();
        readd_blocks_after_wifi_restart();  // none blocked: forgets earlier tests
        for (int i = 0; i < ACL_IF_COUNT; i++)
            set(i, {2 + i, 1});
        client(0, kBlocked);
        client(1, kFree);
    }
    void TearDown() override
    {
        sys_net_dir = "/sys/class/net";
        SimRoot::TearDown();
    }
    void client(int slot, const char *mac)
    {
        ClientRecord &rec = client_table[slot];
        strcpy(rec.mac, mac);
        rec.id = -1;
        rec.valid = 1;
        rec.free = 0;
    }
    void set(int i, const NetDev &d) const
    {
        std::string f = sys_ + "/" + kIfs[i];
        (void)!system(("mkdir -p '" + f + "'").c_str());
        spew(f + "/ifindex", std::to_string(d.ifindex) + "\n");
        spew(f + "/carrier_changes", std::to_string(d.carrier_changes) + "\n");
        spew(f + "/flags", d.up ? "0x1003\n" : "0x1002\n");
    }
    // What the driver's restart leaves: empty lists and an empty log.
    void lists_emptied() const
    {
        for (const char *ifc : kIfs)
            spew(root_ + "/sim/wifi/" + ifc + "/acl", "");
        spew(root_ + "/sim/log", "");
    }
    std::string lists() const
    {
        std::string out;
        for (const char *ifc : kIfs)
            out += std::string(ifc) + ":" + acl(ifc);
        return out;
    }
    static std::string on_all(const char *mac)
    {
        std::string out;
        for (const char *ifc : kIfs)
            out += std::string(ifc) + ":" + mac + "\n";
        return out;
    }
    // Counts the files opened in the six interfaces' folders from here on.
    class Opens {
    public:
        explicit Opens(const std::string &sys) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        {
            for (const char *ifc : kIfs)
                inotify_add_watch(fd_, (sys + "/" + ifc).c_str(), IN_OPEN);
        }
        ~Opens() { close(fd_); }
        // Opens since the last call.
        int count() const
        {
            alignas(struct inotify_event) char buf[4096];
            int n = 0;
            for (ssize_t len; (len = read(fd_, buf, sizeof buf)) > 0;)
                for (char *p = buf; p < buf + len;
                     p += sizeof(struct inotify_event) +
                          reinterpret_cast<inotify_event *>(p)->len)
                    n++;
            return n;
        }

    private:
        int fd_;
    };
    std::string sys_;
};

TEST_F(WifiWatch, BlockedMacsGoBackOnTheListsOfRestartedInterfacesOnceUp)
{
    // Each case: the interfaces' states that passes see one after the other
    // once the restart began (interfaces first..last changed, the others as
    // before), and the interfaces whose lists get the blocked MAC again.
    struct Step {
        int first, last;
        NetDev dev;  // dev.ifindex 0: each keeps its own
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<int> refilled;
    } const cases[] = {
        {"down and up between two passes", {{0, 5, {0, 3}}}, {0, 1, 2, 3, 4, 5}},
        {"a pass while down, then up", {{0, 5, {0, 2, false}}, {0, 5, {0, 3}}},
         {0, 1, 2, 3, 4, 5}},
        {"driver reloaded: new indexes, carrier changes counted afresh",
         {{0, 5, {20, 1, false}}, {0, 5, {20, 1}}},
         {0, 1, 2, 3, 4, 5}},
        {"one radio only", {{3, 5, {0, 3}}}, {3, 4, 5}},
        {"the 5 GHz radio stays off", {{0, 5, {0, 2, false}}, {0, 2, {0, 3}}}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < ACL_IF_COUNT; i++)
            set(i, {2 + i, 1});
        readd_blocks_after_wifi_restart();
        client_table[0].blocked = 0;
        set_acl(client_table[0], 0);
        readd_blocks_after_wifi_restart();  // nothing changed
        EXPECT_EQ(lists(), on_all(kBlocked));
        lists_emptied();
        readd_blocks_after_wifi_restart();
        EXPECT_EQ(log(), "");
        for (const Step &s : c.steps) {
            for (int i = s.first; i <= s.last; i++)
                set(i, {s.dev.ifindex ? s.dev.ifindex + i : 2 + i, s.dev.carrier_changes,
                        s.dev.up});
            readd_blocks_after_wifi_restart();
        }
        std::string adds, want;
        for (int i : c.refilled) {
            adds += std::string("iwpriv ") + kIfs[i] + " set ACLAddEntry=" + kBlocked + "\n";
            want += std::string(kIfs[i]) + ":" + kBlocked + "\n";
        }
        EXPECT_EQ(log(), adds);
        for (int i = 0; i < ACL_IF_COUNT; i++)
            EXPECT_EQ(acl(kIfs[i]), want.find(kIfs[i] + std::string(":")) != std::string::npos
                                        ? std::string(kBlocked) + "\n"
                                        : "")
                << kIfs[i];
        readd_blocks_after_wifi_restart();  // steady again
        EXPECT_EQ(log(), adds);
        EXPECT_EQ(client_table[0].blocked, 1);
        EXPECT_EQ(client_table[1].blocked, 0);
    }
}

TEST_F(WifiWatch, RestartRightAfterTheFirstBlockIsNotMissed)
{
    // A restart while nobody was blocked is none of the daemon's business;
    // one between a block's adds and the next pass is.
    set(0, {2, 3});
    set_acl(client_table[0], 0);
    EXPECT_EQ(lists(), on_all(kBlocked));
    lists_emptied();
    for (int i = 0; i < ACL_IF_COUNT; i++)
        set(i, {2 + i, 5});
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
    EXPECT_EQ(lists(), on_all(kBlocked));
}

TEST_F(WifiWatch, FirstBlockWhileTheInterfacesAreDownGoesOnEachListOnceUp)
{
    // The driver refuses the adds while down, and this one counts no
    // carrier change across the down and up.
    for (int i = 0; i < ACL_IF_COUNT; i++)
        set(i, {2 + i, 1, false});
    set_acl(client_table[0], 0);
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(lists(), std::string("ra0:ra1:ra2:rai0:rai1:rai2:"));
    lists_emptied();
    for (int i = 0; i < ACL_IF_COUNT; i++)
        set(i, {2 + i, 1});
    readd_blocks_after_wifi_restart();
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
    EXPECT_EQ(lists(), on_all(kBlocked));
}

TEST_F(WifiWatch, NothingIsReadWhileNoClientIsBlocked)
{
    Opens opens(sys_);
    auto opened = [&opens] { return opens.count(); };
    readd_blocks_after_wifi_restart();
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(opened(), 0);
    set_acl(client_table[0], 0);
    opened();  // the block's own look, and iwpriv's
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(opened(), 2 * ACL_IF_COUNT);  // ifindex and carrier_changes
    set_acl(client_table[0], 1);
    opened();  // the iwpriv stand-in's own look at the interfaces
    readd_blocks_after_wifi_restart();
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(opened(), 0);
}

}  // namespace

namespace {

// A command an interface refuses while up (ra0's list full) is pending there
// and tried again there alone; one refused while down (rai0) is not: the
// watch adds it when the interface comes up. A delete likewise.
TEST_F(WifiWatch, RefusedCommandsArePendingOnInterfacesThatAreUp)
{
    spew(root_ + "/sim/wifi/ra0/acl_max", "0\n");
    set(3, {5, 1, false});
    set_acl(client_table[0], 0);
    EXPECT_EQ(client_table[0].blocked, 1);
    EXPECT_EQ(client_table[0].acl_pending, 1 << 0);
    spew(root_ + "/sim/log", "");
    retry_acl(client_table[0]);
    EXPECT_EQ(log(), std::string("iwpriv ra0 set ACLAddEntry=") + kBlocked + "\n");
    EXPECT_EQ(client_table[0].acl_pending, 1 << 0);

    spew(root_ + "/sim/wifi/ra0/acl_max", "1\n");
    retry_acl(client_table[0]);
    EXPECT_EQ(client_table[0].acl_pending, 0);
    EXPECT_EQ(acl("ra0"), std::string(kBlocked) + "\n");
    spew(root_ + "/sim/log", "");
    retry_acl(client_table[0]);  // nothing pending: no command
    EXPECT_EQ(log(), "");

    // The delete: refused by rai1 while up (the driver has no such
    // interface for it), by rai0 while down.
    (void)!system(("rm -rf '" + root_ + "/sim/wifi/rai1'").c_str());
    set_acl(client_table[0], 1);
    EXPECT_EQ(client_table[0].blocked, 0);
    EXPECT_EQ(client_table[0].acl_pending, 1 << 4);
    (void)!system(("mkdir -p '" + root_ + "/sim/wifi/rai1'").c_str());
    spew(root_ + "/sim/log", "");
    retry_acl(client_table[0]);
    EXPECT_EQ(log(), std::string("iwpriv rai1 set ACLDelEntry=") + kBlocked + "\n");
    EXPECT_EQ(client_table[0].acl_pending, 0);
}

}  // namespace

namespace {

// One netlink message of a link as Linux sends it: the header, ifinfomsg,
// then the attributes (IFLA_IFNAME first but where `mtu_first`).
struct Msg {
    uint16_t type;
    std::string name;
    int index;
    unsigned flags;
    bool wireless = false;  // IFLA_WIRELESS after the name (a station event)
    bool mtu_first = false;
    size_t claims_more = 0;  // nlmsg_len beyond the bytes sent (cut short)
};

void put_attr(std::string &out, uint16_t type, const std::string &value)
{
    rtattr rta = {static_cast<unsigned short>(RTA_LENGTH(value.size())), type};
    out.append(reinterpret_cast<const char *>(&rta), sizeof rta);
    out += value;
    out.append(RTA_ALIGN(value.size()) - value.size(), '\0');
}

std::string bytes(const Msg &m)
{
    std::string body;
    ifinfomsg ifi = {};
    ifi.ifi_type = 1;
    ifi.ifi_index = m.index;
    ifi.ifi_flags = m.flags;
    body.append(reinterpret_cast<const char *>(&ifi), sizeof ifi);
    const std::string mtu("\xdc\x05\0\0", 4);
    if (m.mtu_first)
        put_attr(body, IFLA_MTU, mtu);
    if (!m.name.empty())
        put_attr(body, IFLA_IFNAME, m.name + '\0');
    if (m.wireless)
        put_attr(body, IFLA_WIRELESS, std::string("\x14\0\x03\x8c\x01\0\x02\0\0\0\0\x01", 12) +
                                          std::string(8, '\0'));
    else if (!m.mtu_first)
        put_attr(body, IFLA_MTU, mtu);
    nlmsghdr h = {};
    h.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(body.size()) + m.claims_more);
    h.nlmsg_type = m.type;
    return std::string(reinterpret_cast<const char *>(&h), sizeof h) + body;
}

// The interfaces first..last of the fixture's, each as Msg of f(i).
template <typename F>
std::string each(int first, int last, F f)
{
    std::string out;
    for (int i = first; i <= last; i++)
        out += bytes(f(i));
    return out;
}

const char *const kNames[ACL_IF_COUNT] = {"ra0", "ra1", "ra2", "rai0", "rai1", "rai2"};
std::string down(int first, int last, int index0 = 2)
{
    return each(first, last, [=](int i) { return Msg{RTM_NEWLINK, kNames[i], index0 + i, 0x1002}; });
}
std::string up(int first, int last, int index0 = 2)
{
    return each(first, last, [=](int i) {
        return Msg{RTM_NEWLINK, kNames[i], index0 + i, 0x1003, false, i % 2 == 1};
    });
}
std::string del(int first, int last)
{
    return each(first, last, [](int i) { return Msg{RTM_DELLINK, kNames[i], 2 + i, 0x1002}; });
}

// The watch with its listener: the simulated backend's socket in
// sim/rtnl/, to which the test sends what the kernel would.
class WifiWatchHeard : public WifiWatch {
protected:
    void SetUp() override
    {
        WifiWatch::SetUp();
        open_link_watch();
        ASSERT_GE(link_fd, 0);
        std::string dir = root_ + "/sim/rtnl";
        DIR *d = opendir(dir.c_str());
        ASSERT_NE(d, nullptr);
        for (dirent *e; (e = readdir(d));)
            if (e->d_name[0] != '.')
                sock_ = dir + "/" + e->d_name;
        closedir(d);
        ASSERT_LT(sock_.size(), sizeof(sockaddr_un::sun_path));
        out_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
    void TearDown() override
    {
        close(out_);
        seam_close(link_fd);
        link_fd = -1;
        WifiWatch::TearDown();
    }
    void send(const std::string &datagram) const
    {
        sockaddr_un to = {};
        to.sun_family = AF_UNIX;
        strcpy(to.sun_path, sock_.c_str());
        ASSERT_EQ(sendto(out_, datagram.data(), datagram.size(), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr *>(&to), sizeof to),
                  static_cast<ssize_t>(datagram.size()));
    }
    // The listener's queue overran: what the sender leaves.
    void overrun() const { spew(sock_ + ".lost", ""); }
    // A client blocked, the lists filled, then emptied by a restart.
    void blocked_then_emptied()
    {
        for (int i = 0; i < ACL_IF_COUNT; i++)
            set(i, {2 + i, 1});
        client_table[0].blocked = 0;
        readd_blocks_after_wifi_restart();  // none blocked: forgotten
        set_acl(client_table[0], 0);
        readd_blocks_after_wifi_restart();
        EXPECT_EQ(lists(), on_all(kBlocked));
        lists_emptied();
    }
    std::string adds(const std::vector<int> &ifs) const
    {
        std::string out;
        for (int i : ifs)
            out += std::string("iwpriv ") + kIfs[i] + " set ACLAddEntry=" + kBlocked + "\n";
        return out;
    }

    std::string sock_;
    int out_ = -1;
};

TEST_F(WifiWatchHeard, NotificationsOfARestartPutTheBlocksBackOnceUp)
{
    // Each case: the datagrams each pass finds (one pass per entry, after
    // sysfs was changed and, with `lost`, the queue overran), and the
    // interfaces whose lists get the blocked MAC again. Sysfs is the
    // restart's only where notifications were lost.
    struct Case {
        const char *what;
        std::vector<std::vector<std::string>> passes;
        std::vector<int> refilled;
        bool lost = false;
        std::vector<std::pair<int, NetDev>> sysfs = {};
    } const cases[] = {
        {"down and up, heard in one pass", {{down(0, 5), up(0, 5)}}, {0, 1, 2, 3, 4, 5}},
        {"down and up in one datagram", {{down(0, 5) + up(0, 5)}}, {0, 1, 2, 3, 4, 5}},
        {"a pass while down, then up", {{down(0, 5)}, {}, {up(0, 5)}}, {0, 1, 2, 3, 4, 5}},
        {"driver reloaded: unregistered, registered afresh with new indexes, up",
         {{down(0, 5) + del(0, 5)}, {down(0, 5, 20)}, {up(0, 5, 20)}},
         {0, 1, 2, 3, 4, 5}},
        {"registered afresh, up, its unregistering not heard", {{up(0, 5, 20)}}, {0, 1, 2, 3, 4, 5}},
        {"one radio only", {{down(3, 5), up(3, 5)}}, {3, 4, 5}},
        {"the 5 GHz radio stays off", {{down(0, 5)}, {up(0, 2)}}, {0, 1, 2}},
        {"station events (IFLA_WIRELESS) of interfaces up all along",
         {{each(0, 5, [](int i) { return Msg{RTM_NEWLINK, kNames[i], 2 + i, 0x1003, true}; })}},
         {}},
        {"up all along: a carrier or an address change", {{up(0, 5)}, {up(0, 5) + up(0, 5)}}, {}},
        {"interfaces not watched",
         {{bytes({RTM_NEWLINK, "ra3", 8, 0x1002}) + bytes({RTM_NEWLINK, "apcli0", 12, 0x1002}) +
           bytes({RTM_DELLINK, "eth0", 1, 0x1002}) + bytes({RTM_NEWLINK, "ra00", 2, 0x1002}),
           bytes({RTM_NEWLINK, "ra3", 8, 0x1003}) + bytes({RTM_NEWLINK, "apcli0", 12, 0x1003}) +
               bytes({RTM_NEWLINK, "eth0", 30, 0x1003})}},
         {}},
        {"other messages, and links without a name",
         {{bytes({RTM_NEWADDR, "ra0", 2, 0x1002}) + bytes({RTM_NEWROUTE, "ra1", 3, 0}) +
           bytes({NLMSG_NOOP, "ra2", 4, 0}) + bytes({RTM_NEWLINK, "", 5, 0x1002}) +
           bytes({RTM_DELLINK, "", 6, 0})}},
         {}},
        {"a message cut short (its length beyond the datagram) still counts",
         {{down(0, 5)}, {up(0, 4) + bytes({RTM_NEWLINK, "rai2", 7, 0x1003, false, false, 64})}},
         {0, 1, 2, 3, 4, 5}},
        {"notifications lost: sysfs shows a restart on one radio",
         {{up(0, 0)}},
         {3, 4, 5},
         true,
         {{3, {5, 3}}, {4, {6, 3}}, {5, {27, 1}}}},
        {"notifications lost: sysfs shows none", {{up(0, 0)}}, {}, true},
        {"notifications lost, an interface down in sysfs: filled once heard up",
         {{up(0, 0)}, {}, {up(3, 3)}},
         {3},
         true,
         {{3, {5, 3, false}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        blocked_then_emptied();
        for (const auto &[i, dev] : c.sysfs)
            set(i, dev);
        if (c.lost)
            overrun();
        for (size_t pass = 0; pass < c.passes.size(); pass++) {
            if (pass > 0 && c.lost)
                for (const auto &[i, dev] : c.sysfs)
                    set(i, {dev.ifindex, dev.carrier_changes});  // up again
            for (const std::string &d : c.passes[pass])
                send(d);
            readd_blocks_after_wifi_restart();
        }
        EXPECT_EQ(log(), adds(c.refilled));
        readd_blocks_after_wifi_restart();  // steady again
        EXPECT_EQ(log(), adds(c.refilled));
        EXPECT_EQ(client_table[0].blocked, 1);
        EXPECT_EQ(client_table[1].blocked, 0);
    }
}

TEST_F(WifiWatchHeard, ASteadyPassReadsNoSysfsFile)
{
    Opens opens(sys_);
    set_acl(client_table[0], 0);
    readd_blocks_after_wifi_restart();
    lists_emptied();
    // A restart that sysfs shows alone is not looked for.
    for (int i = 0; i < ACL_IF_COUNT; i++)
        set(i, {20 + i, 3});
    opens.count();
    for (int pass = 0; pass < 3; pass++)
        readd_blocks_after_wifi_restart();
    EXPECT_EQ(opens.count(), 0);
    EXPECT_EQ(log(), "");
    // Heard, it fills the lists; the values they are filled for are read.
    send(down(0, 5, 20) + up(0, 5, 20));
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
    EXPECT_EQ(lists(), on_all(kBlocked));
    opens.count();
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(opens.count(), 0);
}

TEST_F(WifiWatchHeard, ALossAfterARestartHeardAddsNothingMore)
{
    // The look after a loss compares with what sysfs showed when each list
    // was filled on a notification, not at the block.
    blocked_then_emptied();
    for (int i = 0; i < ACL_IF_COUNT; i++)
        set(i, {2 + i, 3});
    send(down(0, 5) + up(0, 5));
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
    overrun();
    send(up(0, 0));
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
}

TEST_F(WifiWatchHeard, NotificationsWhileNoneIsBlockedAreDropped)
{
    // No client blocked: each pass empties the queue, so a restart then is
    // not taken for one after the next block.
    client_table[0].blocked = 0;
    for (int n = 0; n < 20; n++) {
        send(down(0, 5) + up(0, 5));
        readd_blocks_after_wifi_restart();
    }
    EXPECT_EQ(recv(link_fd, nullptr, 0, MSG_DONTWAIT | MSG_PEEK), -1);
    set_acl(client_table[0], 0);
    readd_blocks_after_wifi_restart();
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
}

TEST_F(WifiWatch, WithoutAListenerSysfsIsLookedAt)
{
    // No listener to be had (sim/rtnl cannot be made): a steady pass with
    // a client blocked reads sysfs, and a restart shown there is seen.
    spew(root_ + "/sim/rtnl", "");
    open_link_watch();
    EXPECT_EQ(link_fd, -1);
    Opens opens(sys_);
    set_acl(client_table[0], 0);
    readd_blocks_after_wifi_restart();
    opens.count();
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(opens.count(), 2 * ACL_IF_COUNT);
    lists_emptied();
    for (int i = 0; i < ACL_IF_COUNT; i++)
        set(i, {2 + i, 3});
    readd_blocks_after_wifi_restart();
    EXPECT_EQ(log(), acl_log("ACLAddEntry", kBlocked));
    EXPECT_EQ(lists(), on_all(kBlocked));
}

}  // namespace
