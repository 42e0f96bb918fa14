// The kids daemon in a simulated router: one fixture for its end-to-end tests.
//
// What it owns. KidsRouter holds a fresh Router `r` and, once a test starts
// the daemon, one control loop running inside it (`sh` through `routersim
// run`) for the rest of the test. The loop starts daemons, sends signals
// with the router's killall and ends when the test stops it; ending it ends
// the run and with it any daemon still running. Its files lie in /sim/ctl and
// the request log in /sim/requests, outside /tmp and /var, which reboot()
// empties. The daemon runs under libfaketime, its clock sped up (Start::speed)
// from a given moment, or read from a timestamp file the test rewrites
// (set_clock()).
//
// How to wait. Never on real time: under the emulator a pass takes real
// seconds and the fast clock runs on meanwhile. A pass is followed through
// the station-table request it begins with (one "0x8BFF ra0" per pass in the
// request log); the daemon's clock through what it writes (the remaining
// time of a client in the status file).
//   wait_passes(n)          n more passes have begun: the one before the last
//                           has published its status file in full.
//   wait_until(pred, max)   pred holds, checked every few milliseconds; a
//                           failure once `max` passes have begun without it.
//   wait_remaining_at_most  the daemon's clock has used up a client's time.
// A lower bound on a count needs no allowance for slow passes either: read
// it against a client that counts beside it since the same pass, both from
// one status text (remaining_in(status(), ...)).
// A wait for the clock gives kAnyPasses: under the emulator a pass spans
// more of the clock than natively, so passes are no measure of it.
// All waits fail (not hang) when the daemon makes no pass for a minute.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "router.h"
#include "trace.h"

namespace kids_e2e {

inline constexpr char kFaketime[] = "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// Central European time with its daylight-saving rules.
inline constexpr char kCET[] = "TZ=CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr char kNoon[] = "@2026-06-10 12:00:00";  // a Wednesday
// Whether the programs run under the emulator (only to size loads).
inline const bool kEmulated = std::string(ROUTERSIM_ARCH) != "";

inline constexpr size_t kAnyPasses = 1000000;

inline const std::string A = "3c:22:fb:10:20:31";
inline const std::string B = "a4:83:e7:5b:0c:02";
inline const std::string C = "f0:18:98:aa:bb:03";
// The interfaces whose access lists the daemon fills.
inline const Lines kAclIfs = {"ra0", "ra1", "ra2", "rai0", "rai1", "rai2"};

// A schedule row: one value for all 24 hours.
std::string row(char v);

// A client's conf file, as the web interface writes one.
struct Conf {
    std::string mac = "", name = "";
    int timer = 0, schedule = 0;
    std::string set_time = "0:00";
    std::string rows[7] = {row('1'), row('1'), row('1'), row('1'), row('1'), row('1'), row('1')};
    int valid = 1;
    Conf &days(char v);  // every row to row(v)
    std::string text() const;
};

// A client's status line, as the web interface reads it.
struct Line {
    std::string id = "-1", mac = "", type = "", name = "", host = "";
    bool timer = false, schedule = false;
    std::string limit = "0:00", remaining = "0:00:00";
    bool connected = false;
    std::string ip = "不明";
    bool removed = false;
    std::string text() const;
};

// /etc/config/kidsconf: the global section, then one client section per
// entry list ("MAC", "Name", "TimerEnabled", ... in the order given).
std::string kidsconf_text(bool timer, bool schedule, const std::vector<Entries> &clients);

// "h:mm:ss" as seconds; -1 when it is not one.
long seconds_of(const std::string &hms);
// "iwpriv IF set WHAT=MAC" for each access-list interface.
Lines on_all(const std::string &what, const std::string &mac);
Lines cat(std::initializer_list<Lines> parts);

// How to start a daemon.
struct Start {
    // FAKETIME's start ("@YYYY-MM-DD hh:mm:ss"); "" reads the clock from the
    // timestamp file that set_clock() writes, read anew at every call (env
    // may add FAKETIME_DONT_FAKE_MONOTONIC=1 to leave the count real).
    std::string clock = kNoon;
    int speed = 60;                // how much faster than real time it runs
    std::vector<std::string> env = {};  // more "NAME=value"
    std::string args = "";              // kids' command line after its name
    bool done = true;              // write /tmp/done first (start-up complete)
    bool first_pass = true;        // return once its first pass has begun
};

class KidsRouter : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    // mac is on the access list of each of the six interfaces.
    bool on_all_lists(const std::string &mac) const
    {
        for (const std::string &i : kAclIfs)
            if (r.read("sim/wifi/" + i + "/acl").find(mac + "\n") == std::string::npos)
                return false;
        return true;
    }

    // The daemon and its control loop.
    void start_daemon(const Start &how = {});
    // killall -SIG kids, back once no kids process is left.
    void kill_daemon(const std::string &sig = "TERM");
    void restart(const Start &how = {});  // kill_daemon("TERM"), start_daemon
    // killall -SIG kids to a daemon that runs on, then two of its passes;
    // send() returns once it is sent.
    void signal(const std::string &sig);
    void send(const std::string &sig) { control("sig", sig); }
    void usr1() { signal("USR1"); }
    // n SIGUSR1 in a row, as fast as killall goes; storming() while they go.
    void storm(int n) const;
    bool storming() const;
    // Ends the control loop and the run, and any daemon with it; checks the
    // loop's exit status. The loop's output (the daemon's stderr) stays in
    // loop_result().
    void stop();
    const ::Run &loop_result() const { return result_; }
    // The timestamp file of a Start with no clock: "@2026-06-10 12:00:00",
    // "2026-06-10 12:00:00" (standing), with " x60" for speed, ...
    void set_clock(const std::string &faketime) const;
    // What a reboot leaves: /tmp and /var empty but for the folders the
    // start-up scripts make, the driver's access lists empty.
    void reboot() const;

    // Waiting (see the top of this file).
    size_t passes() const;
    void wait_passes(size_t n) const;
    bool wait_until(const std::function<bool()> &pred, size_t max_passes) const;
    void wait_remaining_at_most(const std::string &mac, long seconds) const;
    // Until the daemon has given n access-list commands for mac, and a pass
    // after the last.
    void wait_acl(const std::string &mac, size_t n) const;

    // The daemon's files.
    std::string status() const { return r.read("tmp/kidstimer/status"); }
    std::string status_of(const std::string &mac) const { return line_in(status(), mac); }
    long remaining(const std::string &mac) const { return remaining_in(status(), mac); }
    // The same in one status text (clients compared within one pass).
    static std::string line_in(const std::string &status_text, const std::string &mac);
    static long remaining_in(const std::string &status_text, const std::string &mac);  // -1: none
    std::string state() const { return r.read("tmp/kidstimer/state"); }
    std::string usage() const { return r.read("etc/kidstimer/usage"); }
    // mac's count in a state or usage file's text; -1 when it has no record.
    static long used_in(const std::string &text, const std::string &mac);
    // The access-list commands the daemon gave, in order: all, or one MAC's.
    Lines acl_commands() const;
    Lines acl_commands(const std::string &mac) const;
    bool on_any_list(const std::string &mac) const;

    // What the daemon finds.
    void conf(const Conf &c) const { conf(c.mac, c.text()); }
    void conf(const std::string &mac, const std::string &text) const;
    void kidsconf(const std::string &text) const { r.write("etc/config/kidsconf", text); }
    void command(const std::string &line) const;  // the kids_command file
    void stations(const std::string &ifname, const Lines &macs) const;
    // The DPI engine knows A as an iPad and B without a device record.
    void dpi() const;

    Router r;

private:
    void control(const std::string &file, const std::string &text) const;
    std::thread loop_;
    ::Run result_;
    bool running_ = false;
};

}  // namespace kids_e2e
