// Blocks put back after a restart of the Wi-Fi driver, seen in sysfs.
#include "wifi_watch.h"

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

#include "kids_fixture.h"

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
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const char *ifc : kIfs)
        ASSERT_GE(inotify_add_watch(fd, (sys_ + "/" + ifc).c_str(), IN_OPEN), 0);
    auto opened = [fd] {
        alignas(struct inotify_event) char buf[4096];
        int n = 0;
        for (ssize_t len; (len = read(fd, buf, sizeof buf)) > 0;)
            for (char *p = buf; p < buf + len;
                 p += sizeof(struct inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
                n++;
        return n;
    };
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
    close(fd);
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
