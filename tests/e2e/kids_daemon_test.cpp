// kids as the router's one daemon: a second start while one runs, a restart
// by `killall kids; kids`, and blocks that outlive a restart of the Wi-Fi
// driver (`routersim wifi-restart`).
//
// The daemons run under libfaketime in the fixture's control loop
// (kids_router.h). A second start goes through the loop too, so that it
// runs in the same router as the first and would, if it were not refused,
// live on beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kids_router.h"
#include "link_notify.h"

namespace {

using namespace kids_e2e;

// A client its schedule blocks at every hour, and one free to go online.
const Conf kBlocked = Conf{.mac = A, .name = "Tom", .schedule = 1}.days('0');
const Conf kFree = Conf{.mac = B, .name = "Ann", .schedule = 1}.days('1');

class KidsDaemon : public KidsRouter {
protected:
    // Runs script in the control loop's shell (the router the daemon runs
    // in) and returns once it has ended.
    void in_loop(const std::string &script) const
    {
        r.replace("sim/ctl/start", script);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (r.exists("sim/ctl/start") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(r.exists("sim/ctl/start")) << script;
    }
    // `kids` started by hand, as a second start: its exit status and
    // standard error.
    struct Second {
        std::string status, err;
    };
    Second second_kids(const std::string &before, const std::string &faketime) const
    {
        in_loop(before + "export FAKETIME='" + faketime +
                "'; kids 2>/sim/second.err; echo $? >/sim/second.status\n");
        return {r.read("sim/second.status"), r.read("sim/second.err")};
    }
    // The pid in the daemon's pid file, once a process of it runs (and it
    // is not `old`).
    std::string running_pid(const std::string &old = "") const
    {
        std::string pid;
        wait_until(
            [&] {
                pid = r.read("var/run/kids.pid");
                if (pid.empty() || pid.back() != '\n')
                    return false;
                pid.pop_back();
                if (pid == old)
                    return false;
                in_loop("kill -0 " + pid + " && echo alive >/sim/alive || rm -f /sim/alive\n");
                return r.exists("sim/alive");
            },
            2);
        return pid;
    }
};

// The router's kids processes counted into /sim/daemons (an emulated one by
// the name the emulator was given).
const std::string kCountDaemons = R"sh(for p in /proc/[0-9]*; do
    read -r c 2>/dev/null <$p/comm || continue
    case $c in
    kids) echo ;;
    qemu-mipsel) tr '\0' ' ' <$p/cmdline | grep -q -- ' -0 kids ' && echo ;;
    esac
done | wc -l >/sim/daemons
)sh";

TEST_F(KidsDaemon, SecondDaemonIsRefusedNamingTheRunningOne)
{
    conf(kBlocked);
    start_daemon();
    wait_acl(A, kAclIfs.size());
    const std::string first = running_pid();
    ASSERT_NE(first, "");

    // It waits its 10 seconds (a fast clock makes them short), then gives up.
    Second s = second_kids("", std::string(kNoon) + " x60");
    EXPECT_EQ(s.status, "1\n");
    EXPECT_EQ(s.err, "kids: already running as pid " + first + "\n");
    EXPECT_EQ(running_pid(), first);

    // One daemon: the block was sent once, and the passes go on.
    wait_passes(3);
    EXPECT_EQ(acl_commands(), on_all("ACLAddEntry", A));
}

TEST_F(KidsDaemon, RestartByKillallAndStartWaitsForTheOldOneAndTakesOver)
{
    conf(kBlocked);
    conf(kFree);
    start_daemon();
    wait_acl(A, kAclIfs.size());
    const std::string first = running_pid();

    // The old daemon is held stopped for a second after its SIGTERM, so the
    // new one finds the lock taken and waits (its clock at real speed).
    Second s = second_kids("killall -STOP kids; killall -TERM kids;"
                           " (sleep 1; killall -CONT kids) & ",
                           std::string(kNoon) + " x1");
    EXPECT_EQ(s.status, "0\n");
    EXPECT_EQ(s.err, "");
    EXPECT_NE(running_pid(first), "");

    // The new daemon runs its passes with the old one's blocks: each put
    // on the lists once more in its first pass (the Wi-Fi may have
    // restarted meanwhile), nothing lifted.
    wait_passes(2);
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", A), on_all("ACLAddEntry", A)}));
    EXPECT_NE(status_of(A), "");
    EXPECT_NE(status_of(B), "");
}

// An odd file at the pid file's name, before the first start (a link, or no
// /var at all) or planted while a daemon runs: the lock file in the
// daemon's own folder keeps one daemon all the same. The first runs and
// says what it locks; a second waits, then is refused with status 1.
TEST_F(KidsDaemon, OddPidFileStillKeepsOneDaemonOut)
{
    const std::string link = "ln -s /tmp/elsewhere '" + r.path("var/run/kids.pid") + "'";
    const std::string loop = "/var/run/kids.pid: Too many levels of symbolic links\n";
    const std::string gone = "/var/run/kids.pid: No such file or directory\n";
    const std::string alone = "kids: one daemon kept by /tmp/kidstimer/.kids.pid alone\n";
    struct Case {
        std::string before, after, first_err, second_report;
    } cases[] = {
        {link, "", loop + alone, loop},
        {"rm -rf '" + r.path("var") + "'", "", gone + alone, gone},
        {"", "rm -f '" + r.path("var/run/kids.pid") + "' && " + link, "", loop},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before + c.after);
        host("rm -rf '" + r.path("var") + "' && mkdir -p '" + r.path("var/run") + "'");
        if (!c.before.empty()) {
            ASSERT_EQ(host(c.before).status, 0);
        }
        start_daemon({.args = "2>/sim/first.err"});
        if (!c.after.empty()) {
            ASSERT_EQ(host(c.after).status, 0);
        }
        Second s = second_kids("", std::string(kNoon) + " x60");
        in_loop(kCountDaemons);
        EXPECT_EQ(r.read("sim/daemons"), "1\n");
        EXPECT_EQ(s.status, "1\n");
        std::string first = r.read("tmp/kidstimer/.kids.pid");
        EXPECT_EQ(s.err, c.second_report + "kids: already running as pid " + first);
        EXPECT_EQ(r.read("sim/first.err"), c.first_err);
        kill_daemon("KILL");
    }
}

// How the driver restarts: its interfaces taken down and up, or the module
// loaded again (interfaces registered afresh).
class KidsWifiRestart : public KidsDaemon, public ::testing::WithParamInterface<const char *> {
protected:
    void wifi_restart() const
    {
        std::string cmd = std::string(ROUTERSIM) + " wifi-restart '" + r.root() + "' " + GetParam();
        ::Run res = host(cmd);
        ASSERT_EQ(res.status, 0) << res.err;
    }
};

TEST_P(KidsWifiRestart, EmptiedListsGetTheBlocksBackWithinTwoPasses)
{
    // The owner's own deny list on the first access point stays as it is.
    const std::string own = "00:11:22:33:44:55";
    r.set_block("2860", {{"AccessPolicy0", "2"}, {"AccessControlList0", own}});
    conf(kBlocked);
    conf(kFree);
    stations("ra0", {B});
    start_daemon();
    wait_acl(A, kAclIfs.size());

    wifi_restart();
    EXPECT_TRUE(wait_until(
        [&] {
            for (const std::string &i : kAclIfs)
                if (r.read("sim/wifi/" + i + "/acl").find(A) == std::string::npos)
                    return false;
            return true;
        },
        2));
    wait_passes(2);
    // The list as the restart built it from the settings, A added after.
    EXPECT_EQ(r.read("sim/wifi/ra0/acl"), own + "\n" + A + "\n");
    for (const std::string &i : kAclIfs) {
        if (i != "ra0") {
            EXPECT_EQ(r.read("sim/wifi/" + i + "/acl"), A + "\n") << i;
        }
    }
    // Once more on each list: the block's own six adds, then those after
    // the restart (a pass that reads an interface just as it comes up may
    // add to it twice).
    Lines cmds = acl_commands();
    ASSERT_GE(cmds.size(), 2 * kAclIfs.size());
    EXPECT_EQ(Lines(cmds.begin(), cmds.begin() + 6), on_all("ACLAddEntry", A));
    for (const std::string &want : on_all("ACLAddEntry", A))
        EXPECT_NE(std::find(cmds.begin() + 6, cmds.end(), want), cmds.end()) << want;
    for (const std::string &c : cmds)
        EXPECT_NE(c.find("ACLAddEntry=" + A), std::string::npos) << c;
    EXPECT_NE(status_of(B).find("\"connected\":true"), std::string::npos) << status_of(B);
}

// The Wi-Fi restarts while no daemon runs (stopped, or killed): the new
// daemon takes A's block back from the state file and puts it on every
// list again in its first pass.
TEST_P(KidsWifiRestart, RestartWhileNoDaemonRunsLiftsNoBlock)
{
    conf(kBlocked);
    start_daemon();
    wait_acl(A, kAclIfs.size());
    for (const char *sig : {"TERM", "KILL"}) {
        SCOPED_TRACE(sig);
        kill_daemon(sig);
        wifi_restart();
        EXPECT_FALSE(on_any_list(A));
        start_daemon();
        EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Driver, KidsWifiRestart, ::testing::Values("", "reload"),
                         [](const auto &info) {
                             return std::string(*info.param ? "ModuleReloaded" : "DownAndUp");
                         });

// The daemon starts while the interfaces are down (restarted amid a Wi-Fi
// restart, or at boot before the Wi-Fi is up), with A's block taken back
// from the state file or, after a reboot, from the usage file: the driver
// refuses every list edit. Once the interfaces are up, A is on each list,
// also when the driver keeps its carrier across the down and up (no carrier
// change counted).
TEST_F(KidsDaemon, StartedWhileTheInterfacesAreDownBlocksOnceTheyAreUp)
{
    auto interfaces = [&](bool up) {
        Lines told;  // as Linux tells a program that listens for link changes
        for (const std::string &i : kAclIfs) {
            r.write("sys/class/net/" + i + "/flags", up ? "0x1003\n" : "0x1002\n");
            r.write("sys/class/net/" + i + "/operstate", up ? "up\n" : "down\n");
            told.push_back("new:" + i + ":" + lines_of(r.read("sys/class/net/" + i + "/ifindex"))[0] +
                           (up ? ":0x1003" : ":0x1002"));
        }
        EXPECT_EQ(notify_links(r, told), 0);
    };
    conf(kBlocked);
    start_daemon();
    wait_acl(A, kAclIfs.size());
    for (const char *how : {"restart", "reboot"}) {
        SCOPED_TRACE(how);
        kill_daemon("TERM");
        interfaces(false);
        if (std::string(how) == "reboot") {
            reboot();
            conf(kBlocked);  // as kidsconf gives it back
        }
        for (const std::string &i : kAclIfs)
            r.write("sim/wifi/" + i + "/acl", "");
        start_daemon();
        wait_passes(2);
        EXPECT_FALSE(on_any_list(A));
        interfaces(true);
        EXPECT_TRUE(wait_until([&] { return on_all_lists(A); }, 3));
    }
}

}  // namespace
