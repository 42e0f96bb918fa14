// kids across the events of a family's day: conf files caught midway or
// waiting for a slot, daemon restarts (a crash, a clean stop), reboots and
// power cuts, and the change of day. What the parent set and what the child
// used must come through each of them.
//
// The daemon runs under libfaketime, its clock sped up, started (and started
// again) by a control loop that outlives it. The control files and the
// request log lie outside /tmp and /var, which a reboot empties.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "router.h"
#include "trace.h"

namespace {

constexpr char kFaketime[] = "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// Under the emulator the daemon's start and first passes take real seconds,
// minutes of its fast clock: the lower bounds of remaining time allow them.
const long kStartSlack = std::string(ROUTERSIM_ARCH).empty() ? 0 : 180;
constexpr char kNoon[] = "@2026-06-10 12:00:00";

const std::string A = "3c:22:fb:10:20:31";
const std::string B = "a4:83:e7:5b:0c:02";
const Lines kAclIfs = {"ra0", "ra1", "ra2", "rai0", "rai1", "rai2"};

std::string row(char v)
{
    std::string s(47, ',');
    for (int h = 0; h < 24; ++h)
        s[2 * h] = v;
    return s;
}

// A whole conf file, as the web interface writes one.
std::string conf_text(const std::string &mac, const std::string &name, int timer,
                      const std::string &set_time, char rows = '1', int schedule = 1)
{
    std::string t = "MAC=" + mac + "\nID=-1\nMachineName=" + name +
                    "\nTimerOn=" + std::to_string(timer) +
                    "\nScheduleOn=" + std::to_string(schedule) + "\nSetTime=" + set_time + "\n";
    for (int d = 0; d < 7; ++d)
        t += "Schedule" + std::to_string(d) + "=" + row(rows) + "\n";
    return t + "Valid=1\n";
}

// "h:mm:ss" as seconds; -1 when there is none.
long seconds_of(const std::string &hms)
{
    std::smatch m;
    static const std::regex re("([0-9]+):([0-9]{2}):([0-9]{2})");
    if (!std::regex_match(hms, m, re))
        return -1;
    return std::stol(m[1]) * 3600 + std::stol(m[2]) * 60 + std::stol(m[3]);
}

class KidsState : public ::testing::Test {
protected:
    void SetUp() override
    {
        host("mkdir -p '" + r.path("sim/ctl") + "'");
        // start: the FAKETIME of a daemon to start; sig: a signal for it,
        // done (but for USR1) once no kids process is left.
        const std::string script =
            "C=/sim/ctl; until [ -e $C/stop ]; do"
            " if [ -e $C/start ]; then FAKETIME=\"$(cat $C/start)\" kids; rm -f $C/start; fi;"
            " if [ -e $C/sig ]; then s=$(cat $C/sig); killall -$s kids;"
            " while [ $s != USR1 ] && grep -qx kids /proc/[0-9]*/comm 2>/dev/null; do"
            " sleep 0.01; done; rm -f $C/sig; fi;"
            " sleep 0.02; done";
        loop_ = std::thread([this, script] {
            result_ = r.run({"sh", "-c", script}, "",
                            {kFaketime, "SIM_REQUEST_LOG=/sim/requests"});
        });
    }
    void TearDown() override
    {
        r.write("sim/ctl/stop", "");
        loop_.join();
        EXPECT_EQ(result_.status, 0) << result_.err;
    }

    void wait_gone(const std::string &rel) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (r.exists(rel) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(r.exists(rel)) << rel;
    }
    // A daemon whose clock starts at `when`, `speed` times faster than real
    // time; returns once it has run its first pass.
    void start(const std::string &when = kNoon, int speed = 60)
    {
        r.write("tmp/done", "");
        r.write("sim/ctl/start", when + " x" + std::to_string(speed));
        wait_gone("sim/ctl/start");
        wait_passes(1);
    }
    // killall -SIG kids, back once the daemon is gone.
    void kill(const std::string &sig)
    {
        r.write("sim/ctl/sig", sig);
        wait_gone("sim/ctl/sig");
    }
    // What a reboot leaves: /tmp and /var empty but for the folders the
    // start-up scripts make, the driver's access lists empty.
    void reboot() const
    {
        host("rm -rf '" + r.path("tmp") + "' '" + r.path("var") + "' && mkdir -p '" +
             r.path("tmp/kidstimer") + "' '" + r.path("var/tmp") + "'");
        for (const std::string &i : kAclIfs)
            r.remove("sim/wifi/" + i + "/acl");
    }
    void usr1()
    {
        kill("USR1");
        wait_passes(2);
    }
    // mac's count in a state or usage file; -1 when it has no record.
    long saved(const std::string &rel, const std::string &mac) const
    {
        for (const std::string &l : lines_of(r.read(rel)))
            if (l.rfind(mac + " ", 0) == 0)
                return std::stol(l.substr(mac.size() + 1));
        return -1;
    }

    size_t passes() const
    {
        size_t n = 0;
        for (const std::string &l : lines_of(r.read("sim/requests")))
            n += l == "0x8BFF ra0";
        return n;
    }
    void wait_passes(size_t n) const
    {
        size_t want = passes() + n;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (passes() < want && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(passes(), want) << "the daemon made no progress";
    }
    std::string status_of(const std::string &mac) const
    {
        for (const std::string &l : lines_of(r.read("tmp/kidstimer/status")))
            if (l.find("\"mac\":\"" + mac + "\"") != std::string::npos)
                return l;
        return "";
    }
    long remaining(const std::string &mac) const
    {
        std::smatch m;
        std::string line = status_of(mac);
        static const std::regex re("\"remaining\":\"([0-9:]+)\"");
        return std::regex_search(line, m, re) ? seconds_of(m[1]) : -1;
    }
    // Waits until mac's remaining time is at most `seconds`.
    void wait_remaining_at_most(const std::string &mac, long seconds) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        long left;
        while (((left = remaining(mac)) < 0 || left > seconds) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_LE(left, seconds) << status_of(mac);
        ASSERT_GE(left, 0) << status_of(mac);
    }
    Lines acl_commands(const std::string &mac) const
    {
        Lines out;
        for (const std::string &l : r.log())
            if (l.rfind("iwpriv ", 0) == 0 && l.size() > mac.size() &&
                l.compare(l.size() - mac.size(), mac.size(), mac) == 0)
                out.push_back(l);
        return out;
    }
    static Lines on_all(const std::string &what, const std::string &mac)
    {
        Lines out;
        for (const std::string &i : kAclIfs)
            out.push_back("iwpriv " + i + " set " + what + "=" + mac);
        return out;
    }
    bool on_any_list(const std::string &mac) const
    {
        for (const std::string &i : kAclIfs)
            if (r.read("sim/wifi/" + i + "/acl").find(mac) != std::string::npos)
                return true;
        return false;
    }
    void conf(const std::string &mac, const std::string &text) const
    {
        r.write("tmp/kidstimer/" + mac + ".conf", text);
    }
    void stations(const Lines &macs) const
    {
        std::string text;
        for (const std::string &m : macs)
            text += m + " -50 10\n";
        r.write("sim/wifi/ra0/stations", text);
    }
    // A kidsconf client, so that its conf file comes back after a reboot.
    void kidsconf_client(const std::string &mac, const std::string &limit) const
    {
        r.write("etc/config/kidsconf",
                "\nconfig global 'global'\n\toption global_TimerEnabled '1'\n"
                "\toption global_ScheduleEnabled '1'\n"
                "\nconfig client '0'\n\toption MAC '" + mac + "'\n\toption Name 'Tom'\n"
                "\toption TimerEnabled '1'\n\toption ScheduleEnabled '0'\n"
                "\toption TimerLimit '" + limit + "'\n\toption Enabled '1'\n");
    }

    Router r;
    std::thread loop_;
    ::Run result_;
};

// 100 clients fill the table; the web interface has written A's file (a
// name, the timer on, half an hour) and A is associated. Once a slot frees,
// A takes that file: it is never written over with defaults.
TEST_F(KidsState, WaitingConfFileKeepsNameAndLimitWhenASlotFrees)
{
    for (int i = 0; i < 100; ++i) {
        char mac[18];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", i);
        conf(mac, conf_text(mac, "", 0, "0:00"));
    }
    const std::string waiting = conf_text(A, "Kid", 1, "0:30");
    conf(A, waiting);
    stations({A});
    start();
    wait_passes(2);
    EXPECT_EQ(status_of(A), "");
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), waiting);

    r.write("tmp/kidstimer/kids_command", "del_client 02:00:00:00:00:05");
    usr1();
    wait_passes(2);
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), waiting);
    EXPECT_TRUE(std::regex_search(status_of(A), std::regex(
        "\"name\":\"Kid\".*\"timerEnabled\":true,\"scheduleEnabled\":true,\"limit\":\"0:30\"")))
        << status_of(A);
}

// The web interface rewrites A's file in place and a SIGUSR1 catches it
// midway: the client stays as it was, and so does its day's count, also
// once the file is whole again with the name it had.
TEST_F(KidsState, HalfWrittenFileAndItsRewriteLeaveRemainingWhereItWas)
{
    const std::string whole = conf_text(A, "Kim", 1, "0:30");
    conf(A, whole);
    stations({A});
    start();
    wait_remaining_at_most(A, 25 * 60);
    conf(A, "MAC=" + A + "\nID=-1\nMachineName=Ki");
    usr1();
    long after_half = remaining(A);
    EXPECT_LE(after_half, 25 * 60) << status_of(A);
    EXPECT_NE(status_of(A).find("\"name\":\"Kim\""), std::string::npos) << status_of(A);
    conf(A, whole);
    usr1();
    EXPECT_LE(remaining(A), after_half) << status_of(A);
}

// kill -9 and a new daemon: A's count goes on where the state file left it
// (a minute at most is lost), and B, which the first daemon blocked and
// which is allowed now, leaves all six lists in the first pass. A
// reset_timer then clears the saved count too.
TEST_F(KidsState, KilledAndStartedAgainCountsOnAndLiftsItsOldBlock)
{
    conf(A, conf_text(A, "Tom", 1, "0:10"));
    conf(B, conf_text(B, "Ann", 0, "0:00", '0'));  // never allowed
    stations({A, B});
    start();
    wait_remaining_at_most(A, 7 * 60);
    EXPECT_EQ(acl_commands(B), on_all("ACLAddEntry", B));
    long before = remaining(A);
    kill("KILL");

    conf(B, conf_text(B, "Ann", 0, "0:00", '1'));  // allowed from now on
    start();
    wait_passes(2);
    Lines b = acl_commands(B);
    Lines want = on_all("ACLAddEntry", B);
    Lines del = on_all("ACLDelEntry", B);
    want.insert(want.end(), del.begin(), del.end());
    EXPECT_EQ(b, want);
    EXPECT_FALSE(on_any_list(B));
    long after = remaining(A);
    EXPECT_GE(after, 0) << status_of(A);
    EXPECT_LE(after, before + 60 + 5) << status_of(A);

    r.write("tmp/kidstimer/kids_command", "reset_timer " + A);
    usr1();
    // Less than A had used before the reset (the count starts again at 0).
    EXPECT_LT(saved("tmp/kidstimer/state", A), 10 * 60 - before) << r.read("tmp/kidstimer/state");
    EXPECT_EQ(saved("etc/kidstimer/usage", A), -1) << r.read("etc/kidstimer/usage");
    EXPECT_GE(remaining(A), 9 * 60) << status_of(A);
}

// SIGTERM saves the count before the daemon ends; after a reboot (/tmp and
// /var emptied, the access lists empty) the count is there, and the next
// day the full allowance is back.
TEST_F(KidsState, CleanStopAndRebootKeepRemainingNextDayGivesItAllBack)
{
    kidsconf_client(A, "0:30");
    stations({A});
    start();
    wait_remaining_at_most(A, 25 * 60);
    kill("TERM");
    long before = remaining(A);
    EXPECT_GE(saved("etc/kidstimer/usage", A), 5 * 60) << r.read("etc/kidstimer/usage");

    reboot();
    start("@2026-06-10 18:00:00");
    wait_passes(2);
    long after = remaining(A);
    EXPECT_GE(after, 0) << status_of(A);
    EXPECT_LE(after, before) << status_of(A);

    kill("TERM");
    reboot();
    start("@2026-06-11 08:00:00");
    wait_passes(2);
    EXPECT_GE(remaining(A), 30 * 60 - 5 - kStartSlack) << status_of(A);
}

// A power cut (kill -9, then a reboot) loses at most the ten minutes since
// the last save to persistent storage.
TEST_F(KidsState, PowerCutLosesAtMostTenMinutes)
{
    kidsconf_client(A, "2:00");
    stations({A});
    start(kNoon, 600);
    wait_remaining_at_most(A, 2 * 3600 - 25 * 60);
    long before = remaining(A);
    kill("KILL");
    EXPECT_GE(saved("etc/kidstimer/usage", A), 20 * 60 - 5) << r.read("etc/kidstimer/usage");

    reboot();
    start("@2026-06-10 18:00:00");
    wait_passes(2);
    long after = remaining(A);
    EXPECT_GE(after, 0) << status_of(A);
    EXPECT_LE(after, before + 10 * 60 + 5) << status_of(A);
}

// Records that do not parse are ignored whole and reported once per file
// read; the daemon runs on with what parses. The usage file is read when
// there is no state file.
TEST_F(KidsState, BadRecordsAreReportedOnceAndIgnored)
{
    conf(A, conf_text(A, "Tom", 1, "1:00"));
    stations({A});
    r.write("tmp/kidstimer/state",
            "Date=2026-06-10\n" + A + " 1200 0\nnot a record\n" + B + " 99999999999 1\n" +
                std::string(5000, 'x') + "\n");
    host("mkdir -p '" + r.path("etc/kidstimer") + "'");
    const std::string usage = "Date=2026-06-10\n\x01\x02" + B + " 7\n" + A + " 2400\n";
    r.write("etc/kidstimer/usage", usage);
    start();
    wait_passes(3);
    long left = remaining(A);
    EXPECT_LE(left, 40 * 60) << status_of(A);
    EXPECT_GE(left, 39 * 60 - kStartSlack) << status_of(A);
    kill("KILL");
    r.remove("tmp/kidstimer/state");
    EXPECT_EQ(r.read("etc/kidstimer/usage"), usage);
    start();
    wait_passes(3);
    left = remaining(A);
    EXPECT_LE(left, 20 * 60) << status_of(A);
    EXPECT_GE(left, 19 * 60 - kStartSlack) << status_of(A);

    Lines reports;
    for (const std::string &l : lines_of(r.read("dev/console")))
        if (l.find("restore_state") != std::string::npos)
            reports.push_back(l);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(std::regex_match(reports[0], std::regex(
        "kids:restore_state:[0-9]+:bad lines of /tmp/kidstimer/state ignored!")))
        << reports[0];
    EXPECT_TRUE(std::regex_match(reports[1], std::regex(
        "kids:restore_state:[0-9]+:bad lines of /etc/kidstimer/usage ignored!")))
        << reports[1];
}

// A file named after A that holds B's settings is not written over when A
// associates; broadcast and multicast addresses in the station table get
// neither a file nor a slot.
TEST_F(KidsState, FileOfAnotherMacAndGroupAddressesAreLeftAlone)
{
    const std::string bs = conf_text(B, "Ann", 1, "1:00");
    conf(A, bs);
    stations({A, "ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb", "33:33:00:00:00:01"});
    start();
    wait_passes(3);
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), bs);
    EXPECT_EQ(status_of(A), "");
    EXPECT_NE(status_of(B).find("\"name\":\"Ann\""), std::string::npos) << status_of(B);
    for (const char *g : {"ff:ff:ff:ff:ff:ff", "01:00:5e:00:00:fb", "33:33:00:00:00:01"}) {
        EXPECT_FALSE(r.exists(std::string("tmp/kidstimer/") + g + ".conf")) << g;
        EXPECT_EQ(status_of(g), "") << g;
    }
}

}  // namespace
