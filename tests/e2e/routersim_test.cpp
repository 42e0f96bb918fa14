// The simulated router itself: what a run passes through, the process
// namespace of a run, and the stand-ins of the router's outside programs that
// the other end-to-end tests rely on.
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"

namespace {

using Lines = std::vector<std::string>;

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// `routersim run DIR sh -c SCRIPT` from the host, with its own scratch folder
// (Router::run shares one per router and cannot run twice at once).
Run host_run(const std::string &dir, const std::string &script)
{
    return host(std::string(ROUTERSIM) + " run " + quoted(dir) + " sh -c " + quoted(script));
}

TEST(RouterSim, RunPassesStreamsAndStatus)
{
    Router r;
    ::Run res = r.run({"sh", "-c", "cat; printf 'to stderr\\n' >&2; exit 7"}, "line 1\nline 2");
    EXPECT_EQ(res.status, 7);
    EXPECT_EQ(res.out, "line 1\nline 2");
    EXPECT_EQ(res.err, "to stderr\n");

    EXPECT_EQ(r.run({"true"}).status, 0);
    EXPECT_EQ(r.run({"sh", "-c", "kill -9 $$"}).status, 128 + 9);
}

TEST(RouterSim, MissingCommandExits127)
{
    Router r;
    EXPECT_EQ(r.run({"no-such-command", "x"}).status, 127);
    EXPECT_EQ(r.run({"/sbin/no-such-command"}).status, 127);
}

TEST(RouterSim, NotARouterExits2WithOneLine)
{
    Router r;
    // A folder with neither sim/ nor etc/config/, and one with only config/.
    for (const auto &dir : {r.path("tmp"), r.path("etc")}) {
        ::Run res = host(std::string(ROUTERSIM) + " run " + quoted(dir) + " true");
        EXPECT_EQ(res.status, 2) << dir;
        EXPECT_EQ(res.out, "");
        ASSERT_FALSE(res.err.empty());
        EXPECT_EQ(res.err.find('\n'), res.err.size() - 1) << res.err;
    }
    // `new` refuses a folder that holds anything.
    ::Run again = host(std::string(ROUTERSIM) + " new " + quoted(r.root()));
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err.find('\n'), again.err.size() - 1) << again.err;
}

TEST(RouterSim, NewRouterState)
{
    Router r;
    for (const char *pkg : {"wireless", "qcawifi", "network", "tavro", "mp", "dhcp", "kidsconf"})
        EXPECT_NE(r.read(std::string("etc/config/") + pkg), "") << pkg;
    for (const char *ifc : {"ra0", "ra1", "ra2", "ra3", "rai0", "rai1", "rai2", "rai3", "apcli0",
                            "apclii0"}) {
        EXPECT_TRUE(r.exists(std::string("sim/wifi/") + ifc + "/stations")) << ifc;
        EXPECT_EQ(r.read(std::string("sim/wifi/") + ifc + "/stations"), "");
    }
    EXPECT_TRUE(r.exists("sim/nvram"));
    EXPECT_EQ(host("ls -A " + quoted(r.path("sim/nvram"))).out, "");
    for (const char *f : {"dev/console", "sim/log", "sim/kmsg"}) {
        EXPECT_TRUE(r.exists(f)) << f;
        EXPECT_EQ(r.read(f), "") << f;
    }
    for (const char *d : {"tmp/kidstimer", "var/tmp", "tm_pattern"})
        EXPECT_TRUE(r.exists(d)) << d;
    EXPECT_FALSE(r.exists("sim/dpi/users"));
    EXPECT_FALSE(r.exists("tmp/done"));
}

TEST(RouterSim, SeesItsOwnRootConsoleAndEnvironment)
{
    Router r;
    r.write("etc/marker", "router root\n");
    ::Run res = r.run({"sh", "-c",
                     "cat /etc/marker; printf 'to console' > /dev/console; "
                     "printf '%s|%s|%s' \"$ROUTERSIM_TEST_VAR\" \"$TZ\" \"$SHN_HOME_DIR\""},
                    "", {"ROUTERSIM_TEST_VAR=a  b", "TZ=UTC0", "SHN_HOME_DIR=/tm_pattern"});
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out, "router root\na  b|UTC0|/tm_pattern");
    EXPECT_EQ(r.read("dev/console"), "to console");

    // libfaketime from the host's /usr reaches the router's programs.
    ::Run fake = r.run({"date", "-u", "+%Y-%m-%d"}, "",
                     {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                      "FAKETIME=@2031-02-03 04:05:06", "TZ=UTC0"});
    EXPECT_EQ(fake.out, "2031-02-03\n") << fake.err;
    EXPECT_EQ(fake.err, "");
}

// The console keeps everything, as a console device does: a shell's `>`
// (open with truncation) appends like the programs' own appending opens, in
// one run after the other and in runs at once.
TEST(RouterSim, ConsoleAppendsHoweverItIsOpened)
{
    Router r;
    r.write("dev/console", "boot\n");
    ::Run res = host_run(r.root(), "echo a >/dev/console; echo b >/dev/console");
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(r.read("dev/console"), "boot\na\nb\n");

    EXPECT_EQ(r.run({"sh", "-c", "printf c >/dev/console; printf d >>/dev/console"}).status, 0);
    EXPECT_EQ(r.read("dev/console"), "boot\na\nb\ncd");

    r.write("dev/console", "");
    std::thread other([&] { host_run(r.root(), "echo one >/dev/console"); });
    host_run(r.root(), "echo two >/dev/console");
    other.join();
    std::string both = r.read("dev/console");
    EXPECT_TRUE(both == "one\ntwo\n" || both == "two\none\n") << both;
}

TEST(RouterSim, BuildProgramsRunWithLibfaketimePreloaded)
{
    // The host library reaches the programs of either build (under the
    // emulator it stays with the emulator) without a loader complaint.
    Router r;
    ::Run res = r.run({"uci", "get", "mp.sku.enable"}, "",
                      {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                       "FAKETIME=@2031-02-03 04:05:06"});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.out, "1\n");
    EXPECT_EQ(res.err, "");
}

TEST(RouterSim, StandInsComeFirstOnPath)
{
    Router r;
    // The host has killall, dmesg and ifconfig of its own; the router's are
    // the stand-ins, which log.
    ::Run res = r.run({"sh", "-c", "killall -0 none; dmesg; ifconfig ra0 up; exit 0"});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(r.log(), (Lines{"killall -0 none", "dmesg", "ifconfig ra0 up"}));
}

TEST(RouterSim, DetachedDaemonEndsWithTheRun)
{
    Router r;
    ::Run res = r.run({"sh", "-c",
                     "setsid sh -c 'while :; do echo x >> /tmp/ticks; sleep 0.05; done' "
                     "</dev/null >/dev/null 2>&1 & until [ -s /tmp/ticks ]; do sleep 0.01; done;"
                     " exit 3"});
    EXPECT_EQ(res.status, 3);
    size_t ticks = r.read("tmp/ticks").size();
    EXPECT_GT(ticks, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(r.read("tmp/ticks").size(), ticks);
}

bool wait_for(const Router &r, const std::string &rel)
{
    for (int i = 0; i < 400 && !r.exists(rel); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return r.exists(rel);
}

TEST(RouterSim, RunsAtOnceOnOneRouterAndOnTwo)
{
    // One router: each run waits until the other has started, so both end
    // well only when they run at the same time.
    auto meet = [](const std::string &me, const std::string &other) {
        return "echo > /tmp/" + me + "; n=0; until [ -e /tmp/" + other +
               " ]; do n=$((n+1)); [ $n -lt 400 ] || exit 1; sleep 0.025; done";
    };
    Router a;
    ::Run ra, rb;
    std::thread ta([&] { ra = host_run(a.root(), meet("a", "b")); });
    std::thread tb([&] { rb = host_run(a.root(), meet("b", "a")); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra.status, 0) << ra.err;
    EXPECT_EQ(rb.status, 0) << rb.err;

    // Two routers: each run holds until the test lets it go, which it does
    // only after both have started.
    Router b;
    const std::string hold = "echo > /tmp/started; until [ -e /tmp/go ]; do sleep 0.025; done; echo done";
    std::thread tc([&] { ra = a.run({"sh", "-c", hold}); });
    std::thread td([&] { rb = b.run({"sh", "-c", hold}); });
    bool both = wait_for(a, "tmp/started") && wait_for(b, "tmp/started");
    a.write("tmp/go", "");
    b.write("tmp/go", "");
    tc.join();
    td.join();
    EXPECT_TRUE(both);
    EXPECT_EQ(ra.out, "done\n");
    EXPECT_EQ(rb.out, "done\n");
}

TEST(RouterSim, StandInsLogTheirArgumentsAsReceived)
{
    Router r;
    const Lines commands = {
        "iwpriv ra0 set WscConfMode=7",
        "iwpriv ra0 set 'ApCliSsid=two  blanks'",
        "iwpriv rai0 e2p 4=1100",
        "killall -SIGXFSZ nvram_daemon",
        "/sbin/mtk_led wps blink",
        "ifconfig apcli0 up",
        "iwconfig ra0 >/dev/null",
        "dmesg -c",
        "ralink_init make_wireless_config rtdev",
        "rt2860apd",
        "rtinicapd",
    };
    std::string script;
    for (const auto &c : commands)
        script += c + "; ";
    ::Run res = r.run({"sh", "-c", script + "exit 0"});
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(r.log(), (Lines{
                           "iwpriv ra0 set WscConfMode=7",
                           "iwpriv ra0 set ApCliSsid=two  blanks",
                           "iwpriv rai0 e2p 4=1100",
                           "killall -SIGXFSZ nvram_daemon",
                           "mtk_led wps blink",
                           "ifconfig apcli0 up",
                           "iwconfig ra0",
                           "dmesg -c",
                           "ralink_init make_wireless_config rtdev",
                           "rt2860apd",
                           "rtinicapd",
                       }));
    // The UCI tool is not logged; neither are values ever run.
    EXPECT_EQ(r.run({"iwpriv", "ra0", "set", "SSID=$(touch /tmp/ran);`touch /tmp/ran`"}).status, 0);
    EXPECT_FALSE(r.exists("tmp/ran"));
}

TEST(RouterSim, MtkLedIsInSbin)
{
    Router r;
    ::Run res = r.run({"/sbin/mtk_led", "wps", "blink"});
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(r.log(), Lines{"mtk_led wps blink"});
}

TEST(RouterSim, IwprivAccessList)
{
    Router r;
    struct Step {
        Lines args;
        int status;
        std::string acl;  // sim/wifi/ra0/acl afterwards
    };
    const Step steps[] = {
        {{"ra0", "set", "ACLAddEntry=aa:bb:cc:dd:ee:01"}, 0, "aa:bb:cc:dd:ee:01\n"},
        {{"ra0", "set", "ACLAddEntry=aa:bb:cc:dd:ee:01"}, 0, "aa:bb:cc:dd:ee:01\n"},
        {{"ra0", "set", "ACLAddEntry=AA:BB:CC:DD:EE:01"}, 0, "aa:bb:cc:dd:ee:01\n"},
        {{"ra0", "set", "ACLAddEntry=aa:bb:cc:dd:ee:02;aa:bb:cc:dd:ee:03"}, 0,
         "aa:bb:cc:dd:ee:01\naa:bb:cc:dd:ee:02\naa:bb:cc:dd:ee:03\n"},
        {{"ra0", "set", "ACLDelEntry=AA:BB:CC:DD:EE:02"}, 0,
         "aa:bb:cc:dd:ee:01\naa:bb:cc:dd:ee:03\n"},
        {{"ra0", "set", "ACLDelEntry=aa:bb:cc:dd:ee:09"}, 0,
         "aa:bb:cc:dd:ee:01\naa:bb:cc:dd:ee:03\n"},
        {{"ra0", "set", "ACLAddEntry=not-a-mac"}, 1, "aa:bb:cc:dd:ee:01\naa:bb:cc:dd:ee:03\n"},
        {{"ra0", "set", "ACLDelEntry=aa:bb:cc:dd:ee:01"}, 0, "aa:bb:cc:dd:ee:03\n"},
        {{"ra0", "set", "ACLDelEntry=aa:bb:cc:dd:ee:03"}, 0, ""},
    };
    for (const auto &s : steps) {
        Lines argv = {"iwpriv"};
        argv.insert(argv.end(), s.args.begin(), s.args.end());
        ::Run res = r.run(argv);
        EXPECT_EQ(res.status, s.status) << s.args[2];
        EXPECT_EQ(r.read("sim/wifi/ra0/acl"), s.acl) << s.args[2];
    }
    EXPECT_EQ(r.read("sim/wifi/rai0/acl"), "");

    // An interface the driver does not have: the request fails, nothing is made.
    ::Run res = r.run({"iwpriv", "0", "set", "ACLAddEntry=aa:bb:cc:dd:ee:01"});
    EXPECT_NE(res.status, 0);
    EXPECT_FALSE(r.exists("sim/wifi/0"));
    EXPECT_EQ(r.log().back(), "iwpriv 0 set ACLAddEntry=aa:bb:cc:dd:ee:01");
}

TEST(RouterSim, KernelLogAndStationDump)
{
    Router r;
    r.write("sim/kmsg", "[    1.000000] boot\n");
    EXPECT_EQ(r.run({"dmesg"}).out, "[    1.000000] boot\n");
    EXPECT_EQ(r.read("sim/kmsg"), "[    1.000000] boot\n");
    EXPECT_EQ(r.run({"dmesg", "-c"}).out, "[    1.000000] boot\n");
    EXPECT_EQ(r.read("sim/kmsg"), "");
    EXPECT_EQ(r.run({"dmesg"}).out, "");

    // show stainfo stamps each line of the dump into the kernel log; the
    // station report's own pipeline takes the stamps off again.
    const std::string dump = "0 ra0 1 0 AA:BB:CC:00:00:01 2 HTMIX -48/-50 BW40\n  a\\b ] c\n";
    r.write("sim/wifi/ra0/stainfo", dump);
    EXPECT_EQ(r.run({"iwpriv", "ra0", "show", "stainfo"}).status, 0);
    std::string kmsg = r.read("sim/kmsg");
    std::regex stamped(R"((\[ *[0-9]+\.[0-9]{6}\] [^\n]*\n){2})");
    EXPECT_TRUE(std::regex_match(kmsg, stamped)) << kmsg;
    ::Run res = r.run({"sh", "-c", "dmesg -c | sed 's/^\\[[^]]*\\] //'"});
    EXPECT_EQ(res.out, dump);
    EXPECT_EQ(r.read("sim/kmsg"), "");

    // No dump file: nothing is added.
    EXPECT_EQ(r.run({"iwpriv", "rai0", "show", "stainfo"}).status, 0);
    EXPECT_EQ(r.read("sim/kmsg"), "");
}

TEST(RouterSim, SiteSurveyAndIwconfig)
{
    Router r;
    r.write("sim/wifi/apcli0/site_survey", "survey text\nline 2\n");
    EXPECT_EQ(r.run({"iwpriv", "apcli0", "get_site_survey"}).out, "survey text\nline 2\n");

    // The station report reads the rate as "iwconfig IF | grep Rate | cut -c 20-".
    const std::string rate = "iwconfig %s | grep Rate | cut -c 20-";
    auto rate_of = [&](const std::string &ifc) {
        std::string cmd = rate;
        cmd.replace(cmd.find("%s"), 2, ifc);
        return r.run({"sh", "-c", cmd}).out;
    };
    EXPECT_EQ(rate_of("ra0"), "300 Mb/s\n");
    EXPECT_EQ(rate_of("rai0"), "866.7 Mb/s\n");
    r.write("sim/wifi/ra0/iwconfig", "ra0       x\n          Bit Rate=1 Gb/s\n");
    EXPECT_EQ(rate_of("ra0"), "1 Gb/s\n");
    EXPECT_EQ(r.run({"iwconfig", "ra0"}).out, "ra0       x\n          Bit Rate=1 Gb/s\n");

    ::Run missing = r.run({"iwconfig", "wlan9"});
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.out, "");
}

TEST(RouterSim, KillallSignalsByName)
{
    Router r;
    // A process named nvram_daemon, and one whose name only starts so.
    ::Run res = r.run({"sh", "-c",
                     "cp /usr/bin/sleep /tmp/nvram_daemon; cp /usr/bin/sleep /tmp/nvram_daemonx; "
                     "/tmp/nvram_daemon 30 & d=$!; /tmp/nvram_daemonx 30 & x=$!; sleep 0.3; "
                     "killall -SIGXFSZ nvram_daemon; k=$?; wait $d; s=$?; "
                     "kill -0 $x && echo other-alive; echo $k $s; "
                     "killall -SIGXFSZ nvram_daemon; echo $?"});
    EXPECT_EQ(res.out, "other-alive\n0 " + std::to_string(128 + 25) + "\n1\n") << res.err;
}

TEST(RouterSim, RalinkInitClearAndShow)
{
    Router r;
    r.set_block("2860", {{"SSID1", "home"}, {"WscModeOption", ""}, {"HT_BW", "1"}});
    r.set_block("rtdev", {{"SSID1", "five"}});
    ::Run show = r.run({"ralink_init", "show", "2860"});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.out, "SSID1=home\nWscModeOption=\nHT_BW=1\n");

    EXPECT_EQ(r.run({"ralink_init", "clear", "2860"}).status, 0);
    EXPECT_TRUE(r.exists("sim/nvram/2860"));
    EXPECT_TRUE(r.exists("sim/nvram/2860.flash"));
    EXPECT_EQ(r.read("sim/nvram/2860"), "");
    EXPECT_EQ(r.read("sim/nvram/2860.flash"), "");
    EXPECT_EQ(r.run({"ralink_init", "show", "2860"}).out, "");
    EXPECT_EQ(r.block("rtdev", true), (Entries{{"SSID1", "five"}}));

    // A block that was never written clears to empty files too.
    EXPECT_EQ(r.run({"ralink_init", "clear", "cert"}).status, 0);
    EXPECT_TRUE(r.exists("sim/nvram/cert.flash"));

    EXPECT_EQ(r.run({"ralink_init", "make_wireless_config", "rt2860"}).status, 0);
    EXPECT_EQ(r.run({"ralink_init", "clear", "../x"}).status, 1);
    EXPECT_FALSE(r.exists("sim/x"));

    // Without the settings device nothing is made.
    EXPECT_EQ(host("rm -rf " + quoted(r.path("sim/nvram"))).status, 0);
    EXPECT_EQ(r.run({"ralink_init", "clear", "2860"}).status, 1);
    EXPECT_FALSE(r.exists("sim/nvram"));
}

// The interfaces in sysfs, as a program on the router reads them.
std::string netdev(const Router &r, const std::string &ifc)
{
    std::string out;
    for (const char *f : {"ifindex", "iflink", "flags", "operstate", "carrier_changes", "type"}) {
        std::string v = r.read("sys/class/net/" + ifc + "/" + f);
        out += std::string(f) + "=" + (v.empty() ? "" : v.substr(0, v.size() - 1)) + " ";
    }
    return out;
}

TEST(RouterSim, NetworkInterfacesInSysfs)
{
    Router r;
    EXPECT_EQ(netdev(r, "lo"), "ifindex=1 iflink=1 flags=0x9 operstate=unknown carrier_changes=0 type=772 ");
    int index = 2;
    for (const char *ifc : {"ra0", "ra1", "ra2", "ra3", "rai0", "rai1", "rai2", "rai3", "apcli0",
                            "apclii0"}) {
        std::string i = std::to_string(index++);
        EXPECT_EQ(netdev(r, ifc), "ifindex=" + i + " iflink=" + i +
                                      " flags=0x1003 operstate=up carrier_changes=1 type=1 ")
            << ifc;
    }
    // Inside the router they are /sys/class/net.
    EXPECT_EQ(r.run({"cat", "/sys/class/net/rai0/ifindex"}).out, "6\n");
}

// A restart of the Wi-Fi driver: each access list built again from the
// committed settings (the interface's AccessControlList<m>: 2860 for ra*,
// rtdev for rai*; the MACs of the ';' list, each once), the interfaces
// down and up; memory, flash and the log untouched.
TEST(RouterSim, WifiRestartRebuildsTheListsFromFlashAndTakesTheInterfacesDownAndUp)
{
    Router r;
    const Entries flash2860 = {{"AccessPolicy0", "2"},
                               {"AccessControlList0", "aa:bb:cc:dd:ee:01;;AA:BB:CC:DD:EE:01;junk;"
                                                      "aa:bb:cc:dd:ee:02"},
                               {"AccessControlList2", "aa:bb:cc:dd:ee:03"}};
    const Entries mem2860 = {{"AccessControlList1", "aa:bb:cc:dd:ee:09"}};  // not committed
    r.set_block("2860", flash2860);
    r.write("sim/nvram/2860", image_of(mem2860));
    r.set_block("rtdev", {{"AccessControlList1", "aa:bb:cc:dd:ee:05"}});
    for (const char *ifc : {"ra0", "ra1", "ra3", "rai1", "apcli0"})
        r.write(std::string("sim/wifi/") + ifc + "/acl", "3c:22:fb:10:20:31\n");
    r.write("sys/class/net/ra3/flags", "0x1002\n");  // down before
    r.write("sys/class/net/ra3/operstate", "down\n");
    const Lines log = r.log();

    ::Run res = host(std::string(ROUTERSIM) + " wifi-restart " + quoted(r.root()));
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out + res.err, "");
    const std::pair<const char *, const char *> lists[] = {
        {"ra0", "aa:bb:cc:dd:ee:01\naa:bb:cc:dd:ee:02\n"}, {"ra1", ""},
        {"ra2", "aa:bb:cc:dd:ee:03\n"}, {"ra3", ""}, {"rai0", ""},
        {"rai1", "aa:bb:cc:dd:ee:05\n"}, {"rai2", ""}, {"rai3", ""}, {"apcli0", ""},
        {"apclii0", ""}};
    for (const auto &[ifc, acl] : lists)
        EXPECT_EQ(r.read(std::string("sim/wifi/") + ifc + "/acl"), acl) << ifc;
    EXPECT_EQ(netdev(r, "ra0"),
              "ifindex=2 iflink=2 flags=0x1003 operstate=up carrier_changes=3 type=1 ");
    EXPECT_EQ(netdev(r, "ra3"),
              "ifindex=5 iflink=5 flags=0x1002 operstate=down carrier_changes=1 type=1 ");
    EXPECT_EQ(netdev(r, "lo"), "ifindex=1 iflink=1 flags=0x9 operstate=unknown carrier_changes=0 type=772 ");
    EXPECT_EQ(r.block("2860", true), flash2860);
    EXPECT_EQ(r.block("2860"), mem2860);
    EXPECT_EQ(r.log(), log);

    // The driver loaded again: interfaces registered afresh, with indexes
    // after every one given before, carrier changes counted anew.
    res = host(std::string(ROUTERSIM) + " wifi-restart " + quoted(r.root()) + " reload");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(netdev(r, "ra0"),
              "ifindex=12 iflink=12 flags=0x1003 operstate=up carrier_changes=1 type=1 ");
    EXPECT_EQ(netdev(r, "ra3"),
              "ifindex=15 iflink=15 flags=0x1002 operstate=down carrier_changes=0 type=1 ");
    EXPECT_EQ(r.read("sim/wifi/ra0/acl"), "aa:bb:cc:dd:ee:01\naa:bb:cc:dd:ee:02\n");

    // A down interface takes no access-list edit.
    ::Run down = r.run({"iwpriv", "ra3", "set", "ACLAddEntry=aa:bb:cc:dd:ee:01"});
    EXPECT_EQ(down.status, 1);
    EXPECT_EQ(down.err, "ra3       Interface doesn't accept private ioctl...\nset: Network is down\n");
    EXPECT_EQ(r.read("sim/wifi/ra3/acl"), "");

    EXPECT_EQ(host(std::string(ROUTERSIM) + " wifi-restart " + quoted(r.root()) + " x").status, 2);
    EXPECT_EQ(host(std::string(ROUTERSIM) + " wifi-restart " + quoted(r.path("tmp"))).status, 2);
}

}  // namespace
