// `sim/routersim demo`, the README's first command, end to end: it ends
// well, its kids scenes show Lena as a child of the phone and the tablet, the
// parent's levers and, with the router's network, a cable device cut off by
// a pause and back on resume; the network never outlives the demo, also when
// it is interrupted with Ctrl-C.
//
// The demo runs the native programs only: under the emulator its daemon's
// clock is not sped up by libfaketime, and under the sanitizers the same
// scenes would run again for minutes with nothing new to find; both skip.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "router_net.h"

namespace {

const char *why_not_here()
{
    if (std::string(ROUTERSIM_ARCH) != "")
        return "the demo runs the native programs only";
#ifdef WAVE_SANITIZED
    return "the demo runs the plain native build only";
#else
    return nullptr;
#endif
}

// The demo's scene whose heading (after "=== ") starts with `heading`: its
// lines up to the blank line before the next heading.
std::string scene(const std::string &out, const std::string &heading)
{
    size_t at = out.find("\n=== " + heading);
    if (at == std::string::npos)
        return "";
    at += 1;
    size_t end = out.find("\n\n=== ", at);
    return out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// text from the first `marker` on; "" without one.
std::string after(const std::string &text, const std::string &marker)
{
    size_t at = text.find(marker);
    return at == std::string::npos ? "" : text.substr(at);
}

// The times a daemon's status shows depend on how its passes fell within
// the run: masked, so the rest of a line can be compared exactly.
std::string masked(const std::string &text)
{
    static const std::regex times("\"(used|remaining)\":\"[0-9]+:[0-9]{2}:[0-9]{2}\"");
    return std::regex_replace(text, times, "\"$1\":\"*\"");
}

// H:MM:SS of `key` in the first line of text that has it, in seconds; -1.
long seconds_of(const std::string &text, const std::string &key)
{
    std::smatch m;
    std::regex re("\"" + key + "\":\"([0-9]+):([0-9]{2}):([0-9]{2})\"");
    if (!std::regex_search(text, m, re))
        return -1;
    return std::stol(m[1]) * 3600 + std::stol(m[2]) * 60 + std::stol(m[3]);
}

// The router folder the demo's first line names.
std::string router_of(const std::string &out)
{
    std::smatch m;
    std::string first = out.substr(0, out.find('\n'));
    if (!std::regex_search(first, m, std::regex("^Simulated router in (\\S+); ")))
        return "";
    return m[1];
}

// The network namespaces the simulator made for the router at dir (named
// after its path), as the machine lists them.
std::string namespaces_of(const std::string &dir)
{
    Run h = host("printf %s '" + dir + "' | sha1sum | cut -c1-10");
    std::string prefix = "rsim-" + h.out.substr(0, 10) + "-";
    return host("ip netns list | grep -F -- '" + prefix + "' || true").out;
}

// Lena's line in the children file with her extra time and her state,
// the times masked.
std::string lena(const std::string &extra, const std::string &state)
{
    return R"(    {"child":"lena","name":"Lena","devices":["a4:83:e7:5b:0c:02","3c:22:fb:10:20:31"],)"
           R"("online":true,"timer":{"timerEnabled":true,"scheduleEnabled":false,"limit":"0:05",)"
           R"("extra":")" + extra + R"("},"status":{"used":"*","remaining":"*",)" + state + "}}\n";
}
const std::string kAllowed = R"("paused":false,"pausedUntil":"","blocked":false,"reason":"")";
const std::string kPaused = R"("paused":true,"pausedUntil":"","blocked":true,"reason":"pause")";
const std::string kLevers =
    "--- /etc/kidstimer/child_levers (child, pause: 1 until resume, extra minutes, their date):\n";
const std::string kChildren = "--- /tmp/kidstimer/children (one JSON object a child):\n";
const std::string kAcl = "--- access list of ra0 (sim/wifi/ra0/acl):\n";

// Lena's phone and tablet, one child, both online for three minutes of the
// daemon's time; then each lever given while the daemon runs. Without the
// router's network (not root, a program missing) one line says why.
TEST(Demo, ShowsTheChildTheLeversAndThePause)
{
    if (const char *why = why_not_here())
        GTEST_SKIP() << why;
    const auto start = std::chrono::steady_clock::now();
    ::Run demo = command({ROUTERSIM, "demo"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(demo.status, 0) << demo.err << demo.out;
    EXPECT_EQ(demo.err, "");
    const std::string &out = demo.out;
    ASSERT_NE(out.find("--- libfaketime: "), std::string::npos) << "the demo ran without libfaketime";

    // One allowance: both devices online for three minutes use three, not
    // six; each device's line shows the child's limit and time left, and
    // the phone, blocked by its own two minutes in the scene before, is off
    // the list.
    const std::string child = scene(out, "kids: a child, Lena");
    ASSERT_NE(child, "") << out;
    EXPECT_EQ(masked(child),
              "=== kids: a child, Lena, with the phone and the tablet: one allowance of five minutes for both\n"
              "--- in the router:\n"
              "    uci set kidsconf.lena=child\n"
              "    uci set kidsconf.lena.Name=Lena\n"
              "    uci set kidsconf.lena.Enabled=1\n"
              "    uci set kidsconf.lena.TimerEnabled=1\n"
              "    uci set kidsconf.lena.TimerLimit=0:05\n"
              "    uci set kidsconf.lena.ScheduleEnabled=0\n"
              "    uci add_list kidsconf.lena.MAC=a4:83:e7:5b:0c:02\n"
              "    uci add_list kidsconf.lena.MAC=3c:22:fb:10:20:31\n"
              "    uci commit kidsconf\n"
              "--- /etc/config/kidsconf now ends with:\n"
              "    config child 'lena'\n"
              "    \toption Name 'Lena'\n"
              "    \toption Enabled '1'\n"
              "    \toption TimerEnabled '1'\n"
              "    \toption TimerLimit '0:05'\n"
              "    \toption ScheduleEnabled '0'\n"
              "    \tlist MAC 'a4:83:e7:5b:0c:02'\n"
              "    \tlist MAC '3c:22:fb:10:20:31'\n"
              "--- kids for 180 s of its time, both devices online all along:\n"
              "--- /tmp/kidstimer/children (one JSON object a child): the time counts once, 3 minutes used, not 6:\n" +
              lena("0:00", kAllowed) +
              "--- their lines in /tmp/kidstimer/status: the child's limit and time left:\n"
              R"(    {"id":"-1","mac":"3c:22:fb:10:20:31","type":"Apple iPad","name":"","host":"kids-tablet",)"
              R"("timer":{"timerEnabled":true,"scheduleEnabled":false,"limit":"0:05"},)"
              R"("status":{"remaining":"*","connected":true,"ip":"192.168.1.100","removed":false}})"
              "\n"
              R"(    {"id":"-1","mac":"a4:83:e7:5b:0c:02","type":"Android Phone","name":"Lena's phone","host":"lenas-phone",)"
              R"("timer":{"timerEnabled":true,"scheduleEnabled":false,"limit":"0:05"},)"
              R"("status":{"remaining":"*","connected":true,"ip":"192.168.1.101","removed":false}})"
              "\n"
              "--- access list of ra0 (sim/wifi/ra0/acl): the phone's own 2 minutes no longer decide, Lena's 5 do:\n"
              "    (empty)\n");
    const long used = seconds_of(child, "used"), left = seconds_of(child, "remaining");
    EXPECT_GT(used, 120) << child;
    EXPECT_LT(used, 240) << "counted once for both devices?\n" << child;
    EXPECT_EQ(used + left, 300) << child;
    const std::string members = after(child, "--- their lines");
    EXPECT_EQ(seconds_of(members, "remaining"), left) << child;
    EXPECT_EQ(seconds_of(after(members, "\"mac\":\"a4:"), "remaining"), left) << child;

    // Each lever, its record and, from the daemon's next pass, what it did.
    const std::string levers = scene(out, "kids: the parent's levers");
    ASSERT_NE(levers, "") << out;
    EXPECT_EQ(masked(levers),
              "=== kids: the parent's levers, each given while the daemon runs (20 s of its time before, 20 s after)\n"
              "--- kids pause lena, the daemon running: status 0\n" +
              kLevers + "    lena 1 0 0\n" + kChildren + lena("0:00", kPaused) +
              kAcl + "    3c:22:fb:10:20:31\n    a4:83:e7:5b:0c:02\n"
              "--- kids resume lena, the daemon running: status 0\n" +
              kLevers + "    (empty)\n" + kChildren + lena("0:00", kAllowed) +
              kAcl + "    (empty)\n"
              "--- kids extra lena 15, the daemon running: status 0\n" +
              kLevers + "    lena 0 15 20260610\n" + kChildren + lena("0:15", kAllowed) +
              kAcl + "    (empty)\n");
    // With the extra quarter of an hour the child has more left than its
    // own five minutes could give.
    EXPECT_GT(seconds_of(after(levers, "kids extra lena 15"), "remaining"), 5 * 60) << levers;

    // The cable device through the router's firewall, or why not.
    const std::string fw = scene(out, "kids' firewall layer");
    if (std::string why = RouterNet::unavailable(); !why.empty()) {
        const std::string skip = "=== kids' firewall layer with real packets: skipped, ";
        ASSERT_EQ(fw.rfind(skip, 0), 0u) << fw;
        EXPECT_EQ(fw.find('\n'), fw.size() - 1) << "one line:\n" << fw;
        if (geteuid() != 0) {
            EXPECT_EQ(fw, skip + "not root: the router's network needs root (network namespaces, nftables)\n");
        }
    } else {
        const std::string reach = "    echo hello | nc 203.0.113.10 7: hello\n"
                                  "    echo hello | nc 2001:db8:2::10 7: hello\n";
        const std::string none = "    echo hello | nc 203.0.113.10 7: (no answer)\n"
                                 "    echo hello | nc 2001:db8:2::10 7: (no answer)\n";
        const std::string head =
            "=== kids' firewall layer with real packets: Lena's laptop on a cable (routersim net, plug, client)\n"
            "--- routersim net: the router's LAN 198.51.100.0/24, a WAN host at 203.0.113.10 echoing on TCP port 7\n"
            "--- /etc/kids.nft: kids' table for the router's firewall, as the firmware installs it\n"
            "--- uci add_list kidsconf.lena.MAC=00:1b:21:3a:4c:05; uci commit kidsconf: Lena's third device\n"
            "--- /tmp/kidstimer/00:1b:21:3a:4c:05.conf: Lena's laptop, its own timer off\n"
            "--- routersim plug: the laptop on a LAN port, 198.51.100.100; it reaches the WAN host:\n" +
            reach +
            "--- kids pause lena, the daemon running: status 0\n"
            "--- kids' table in the router's firewall (nft list set inet kids macs):\n";
        const std::string tail = "--- the laptop, paused:\n" + none +
                                 "--- kids resume lena, the daemon running: status 0\n"
                                 "--- the laptop, resumed:\n" +
                                 reach + "--- routersim net-down: the router's network is gone\n";
        ASSERT_EQ(fw.substr(0, head.size()), head) << fw;
        ASSERT_GE(fw.size(), head.size() + tail.size()) << fw;
        EXPECT_EQ(fw.substr(fw.size() - tail.size()), tail) << fw;
        // nft's own listing in between: the set holds the child's three devices.
        const std::string listing = fw.substr(head.size(), fw.size() - head.size() - tail.size());
        for (const char *mac : {"00:1b:21:3a:4c:05", "3c:22:fb:10:20:31", "a4:83:e7:5b:0c:02"})
            EXPECT_NE(listing.find(mac), std::string::npos) << mac << "\n" << listing;
    }

    // Nothing of the demo's router is left: its folder, its namespaces.
    const std::string dir = router_of(out);
    ASSERT_NE(dir, "") << out.substr(0, 200);
    EXPECT_EQ(host("test -e '" + dir + "'").status, 1) << dir;
    if (geteuid() == 0) {
        EXPECT_EQ(namespaces_of(dir), "");
    }
    std::cout << "[          ] the demo took "
              << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s\n";
}

// Ctrl-C in the network part (a SIGINT to the demo's process group, as a
// terminal sends it) still takes the router's network down and removes the
// router's folder; the demo ends with status 130.
TEST(Demo, CtrlCTakesTheNetworkDown)
{
    if (const char *why = why_not_here())
        GTEST_SKIP() << why;
    if (std::string why = RouterNet::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    char tmpl[] = "/tmp/demotest.XXXXXX";
    const std::string scratch = mkdtemp(tmpl);
    const std::string outfile = scratch + "/out";
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        signal(SIGINT, SIG_DFL);
        setenv("ROUTERSIM_BUILD", ROUTERSIM_BUILD, 1);
        if (!freopen(outfile.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        execl(ROUTERSIM, ROUTERSIM, "demo", static_cast<char *>(nullptr));
        _exit(126);
    }
    ASSERT_GT(pid, 0);
    setpgid(pid, pid);  // either side may come first

    // Waits until the demo's router has its network (its first line names
    // the router), or the demo has ended.
    auto read_out = [&] {
        std::ifstream in(outfile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::string dir, netns;
    int status = 0;
    bool ended = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (std::chrono::steady_clock::now() < give_up) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (dir.empty() && read_out().find('\n') != std::string::npos)
            dir = router_of(read_out());
        if (!dir.empty() && (netns = namespaces_of(dir)).find("-router") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended) {
        ADD_FAILURE() << "the demo ended before its network was up:\n" << read_out();
    } else {
        EXPECT_NE(netns, "") << "no network within four minutes:\n" << read_out();
        kill(-pid, SIGINT);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    }
    const std::string out = read_out();
    host("rm -rf '" + scratch + "'");
    ASSERT_NE(dir, "") << out;
    EXPECT_EQ(namespaces_of(dir), "") << "before Ctrl-C:\n" << netns;
    EXPECT_EQ(host("test -e '" + dir + "'").status, 1) << dir;
}

}  // namespace
