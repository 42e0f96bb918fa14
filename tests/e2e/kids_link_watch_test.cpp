// The Wi-Fi watch on link notifications: the simulator tells a listener of
// a restart as Linux does (routersim wifi-restart, sim/rtnl/), and the
// daemon puts its blocks back from what it hears, reading no sysfs file in
// a steady pass.
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "kids_router.h"
#include "link_notify.h"

namespace {

using namespace kids_e2e;

// A client its schedule blocks at every hour.
const Conf kBlocked = Conf{.mac = A, .name = "Tom", .schedule = 1}.days('0');

// The sockets in the router's sim/rtnl/.
Lines listeners(const Router &r)
{
    Lines out;
    if (DIR *d = opendir(r.path("sim/rtnl").c_str())) {
        for (dirent *e; (e = readdir(d));) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && n.find(".lost") == std::string::npos)
                out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

void wifi_restart(const Router &r, const std::string &how)
{
    ::Run res = host(std::string(ROUTERSIM) + " wifi-restart '" + r.root() + "' " + how);
    ASSERT_EQ(res.status, 0) << res.err;
}

// Opens of files in the six interfaces' sysfs folders, from the
// construction on.
class SysfsOpens {
public:
    explicit SysfsOpens(const Router &r) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string &i : kAclIfs)
            EXPECT_GE(inotify_add_watch(fd_, r.path("sys/class/net/" + i).c_str(), IN_OPEN), 0);
    }
    ~SysfsOpens() { close(fd_); }
    int count() const
    {
        alignas(struct inotify_event) char buf[4096];
        int n = 0;
        for (ssize_t len; (len = read(fd_, buf, sizeof buf)) > 0;)
            for (char *p = buf; p < buf + len;
                 p += sizeof(struct inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
                n += (reinterpret_cast<inotify_event *>(p)->mask & IN_OPEN) != 0;
        return n;
    }

private:
    int fd_;
};

class KidsLinkWatch : public KidsRouter {
protected:
    // A blocked client on every list, a daemon listening.
    void blocked()
    {
        conf(kBlocked);
        start_daemon();
        wait_acl(A, kAclIfs.size());
        ASSERT_EQ(listeners(r).size(), 1u);
    }
};

class KidsLinkWatchRestart : public KidsLinkWatch,
                             public ::testing::WithParamInterface<const char *> {};

TEST_P(KidsLinkWatchRestart, BlocksBackOnEveryListAndSteadyPassesReadNoSysfs)
{
    blocked();
    {
        SysfsOpens opens(r);
        wait_passes(3);
        EXPECT_EQ(opens.count(), 0);
    }
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round);
        wifi_restart(r, GetParam());
        EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
        wait_passes(1);
        // Once on each list per restart: when it was heard up.
        EXPECT_EQ(acl_commands(A).size(), (round + 1) * kAclIfs.size());
    }
    SysfsOpens opens(r);  // (a reload made the folders afresh)
    wait_passes(3);
    EXPECT_EQ(opens.count(), 0);
    EXPECT_EQ(acl_commands(A).size(), 3 * kAclIfs.size());
}

// Without a listener (sim/rtnl cannot be made) the daemon looks at sysfs
// in every pass, as before.
TEST_P(KidsLinkWatchRestart, WithoutAListenerTheRestartIsSeenInSysfs)
{
    r.write("sim/rtnl", "");
    conf(kBlocked);
    start_daemon();
    wait_acl(A, kAclIfs.size());
    SysfsOpens opens(r);
    wait_passes(2);
    EXPECT_GT(opens.count(), 0);
    wifi_restart(r, GetParam());
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
}

INSTANTIATE_TEST_SUITE_P(Driver, KidsLinkWatchRestart, ::testing::Values("", "reload"),
                         [](const auto &info) {
                             return std::string(*info.param ? "ModuleReloaded" : "DownAndUp");
                         });

// What counts is what the daemon hears: a change that sysfs alone shows
// is not looked for; the same heard puts the block back; a station event
// of an interface up all along adds nothing.
TEST_F(KidsLinkWatch, WhatIsHeardCounts)
{
    blocked();
    std::vector<std::string> down, up, station;
    for (const std::string &i : kAclIfs) {
        std::string index = r.read("sys/class/net/" + i + "/ifindex");
        index.pop_back();
        r.write("sys/class/net/" + i + "/carrier_changes", "3\n");
        r.write("sim/wifi/" + i + "/acl", "");
        down.push_back("new:" + i + ":" + index + ":0x1002");
        up.push_back("new:" + i + ":" + index + ":0x1003");
        station.push_back("wireless:" + i + ":" + index + ":0x1003");
    }
    wait_passes(3);
    EXPECT_FALSE(on_any_list(A));
    EXPECT_EQ(notify_links(r, down), 0);
    EXPECT_EQ(notify_links(r, up), 0);
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
    wait_passes(1);
    EXPECT_EQ(notify_links(r, station), 0);
    wait_passes(3);
    EXPECT_EQ(acl_commands(A).size(), 2 * kAclIfs.size());
}

// A daemon that does not read for a while (stopped): its queue overruns,
// the restarts' last notifications are lost, and it learns so (ENOBUFS) at
// its next receive: a look at sysfs puts the block back. Taken by what it
// still finds queued, it would hold the interfaces down.
TEST_F(KidsLinkWatch, AnOverrunQueueEndsInALookAtSysfs)
{
    blocked();
    const std::string lost = "sim/rtnl/" + listeners(r)[0] + ".lost";
    send("STOP");
    for (int n = 0; n < 40 && !r.exists(lost); n++)
        wifi_restart(r, "");
    ASSERT_TRUE(r.exists(lost));
    send("CONT");
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
    EXPECT_FALSE(r.exists(lost));
}

// A daemon killed leaves its socket; the next restart removes it.
TEST_F(KidsLinkWatch, TheSocketOfAListenerGoneIsRemoved)
{
    blocked();
    Lines left = listeners(r);
    kill_daemon("KILL");
    EXPECT_EQ(listeners(r), left);
    wifi_restart(r, "");
    EXPECT_EQ(listeners(r), Lines{});
    start_daemon();
    EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 2));
    EXPECT_EQ(listeners(r).size(), 1u);
}

// The messages a listener of the simulated router receives, one line a
// message ("NEWLINK ra0 2 0x1002 change 0x1"), one string a datagram.
class RouterSimRtnl : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(r.path("sim/rtnl").c_str(), 0755);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::string path = r.path("sim/rtnl/test.0");
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        strcpy(addr.sun_path, path.c_str());
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    }
    void TearDown() override { close(fd_); }
    std::vector<std::string> received() const
    {
        std::vector<std::string> out;
        alignas(nlmsghdr) unsigned char buf[16384];
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) >= 0;) {
            std::string text;
            for (size_t off = 0; off + sizeof(nlmsghdr) <= static_cast<size_t>(n);) {
                auto *h = reinterpret_cast<nlmsghdr *>(buf + off);
                auto *ifi = static_cast<ifinfomsg *>(NLMSG_DATA(h));
                std::string name, attrs;
                for (size_t a = NLMSG_SPACE(sizeof(ifinfomsg)); a + sizeof(rtattr) <= h->nlmsg_len;) {
                    auto *rta = reinterpret_cast<rtattr *>(buf + off + a);
                    if (rta->rta_type == IFLA_IFNAME)
                        name = static_cast<const char *>(RTA_DATA(rta));
                    attrs += " " + std::to_string(rta->rta_type);
                    a += RTA_ALIGN(rta->rta_len);
                }
                char line[160];
                snprintf(line, sizeof line, "%s %s %d 0x%x change 0x%x attrs%s\n",
                         h->nlmsg_type == RTM_NEWLINK   ? "NEWLINK"
                         : h->nlmsg_type == RTM_DELLINK ? "DELLINK"
                                                        : "?",
                         name.c_str(), ifi->ifi_index, ifi->ifi_flags, ifi->ifi_change,
                         attrs.c_str());
                text += line;
                off += NLMSG_ALIGN(h->nlmsg_len);
            }
            out.push_back(text);
        }
        return out;
    }

    Router r;
    int fd_ = -1;
};

TEST_F(RouterSimRtnl, ARestartIsToldAsLinuxTellsIt)
{
    // ra3 is down before: neither taken down nor brought up.
    r.write("sys/class/net/ra3/flags", "0x1002\n");
    const Lines ifs = {"ra0", "ra1", "ra2", "ra3", "rai0", "rai1", "rai2", "rai3", "apcli0", "apclii0"};
    auto each = [&](const std::string &fmt, int index0, bool with_ra3) {
        std::string out;
        for (size_t i = 0; i < ifs.size(); i++) {
            if (ifs[i] == "ra3" && !with_ra3)
                continue;
            char line[160];
            snprintf(line, sizeof line, fmt.c_str(), ifs[i].c_str(), index0 + static_cast<int>(i));
            out += line;
        }
        return out;
    };
    wifi_restart(r, "");
    // IFLA_IFNAME (3), IFLA_MTU (4), IFLA_OPERSTATE (16).
    EXPECT_EQ(received(),
              (std::vector<std::string>{
                  each("NEWLINK %s %d 0x1002 change 0x1 attrs 3 4 16\n", 2, false),
                  each("NEWLINK %s %d 0x1003 change 0x1 attrs 3 4 16\n", 2, false)}));
    wifi_restart(r, "reload");
    std::string unload;
    for (size_t i = 0; i < ifs.size(); i++) {
        std::string n = std::to_string(2 + i);
        if (ifs[i] != "ra3")
            unload += "NEWLINK " + ifs[i] + " " + n + " 0x1002 change 0x1 attrs 3 4 16\n";
        unload += "DELLINK " + ifs[i] + " " + n + " 0x1002 change 0x0 attrs 3 4 16\n";
    }
    EXPECT_EQ(received(),
              (std::vector<std::string>{
                  unload, each("NEWLINK %s %d 0x1002 change 0xffffffff attrs 3 4 16\n", 12, true),
                  each("NEWLINK %s %d 0x1003 change 0x1 attrs 3 4 16\n", 12, false)}));
}

TEST_F(RouterSimRtnl, AFullQueueIsMarkedAndAListenerGoneRemoved)
{
    int restarts = 0;
    while (!r.exists("sim/rtnl/test.0.lost") && restarts < 40) {
        wifi_restart(r, "");
        restarts++;
    }
    ASSERT_TRUE(r.exists("sim/rtnl/test.0.lost"));
    // Each restart is two datagrams; the queue holds what came first.
    std::vector<std::string> got = received();
    EXPECT_LT(got.size(), 2u * restarts);
    EXPECT_GE(got.size(), 2u);
    close(fd_);
    fd_ = -1;
    wifi_restart(r, "");
    EXPECT_FALSE(r.exists("sim/rtnl/test.0"));
    EXPECT_FALSE(r.exists("sim/rtnl/test.0.lost"));
}

}  // namespace
