// kids and devices the parent has not set up: the rule kidsconf's global
// section gives them (allow, limit or hold), a child's tablet that makes up a
// new private MAC at will, a table full of them, and the slots of devices
// nobody set up given back after a day.
#include <gtest/gtest.h>

#include <string>

#include "kids_router.h"

namespace kids_e2e {
namespace {

// Private (locally administered) MACs, as phones and tablets make them up.
std::string private_mac(int n)
{
    char mac[18];
    snprintf(mac, sizeof mac, "da:%02x:4e:00:%02x:%02x", n >> 16, (n >> 8) & 0xff, n & 0xff);
    return mac;
}
const std::string N = private_mac(1);

std::string schedule_rows()
{
    std::string t;
    for (int d = 0; d < 7; ++d)
        t += "Schedule" + std::to_string(d) + "=" + row('0') + "\n";
    return t;
}

// The conf file the daemon writes for a station seen the first time.
std::string default_conf(const std::string &mac, const std::string &timer,
                         const std::string &set_time, const std::string &valid)
{
    return "MAC=" + mac + "\nID=-1\nMachineName=\nTimerOn=" + timer +
           "\nScheduleOn=0\nSetTime=" + set_time + "\n" + schedule_rows() + "Valid=" + valid +
           "\n";
}

// kidsconf with both switches on, the rule's options as given (none when
// empty) and the client sections.
std::string kidsconf_rule(const std::string &rule, const std::string &limit = "",
                          const std::vector<Entries> &clients = {})
{
    std::string t = kidsconf_text(true, true, clients);
    std::string options;
    if (!rule.empty())
        options += "\toption global_NewDevices '" + rule + "'\n";
    if (!limit.empty())
        options += "\toption global_NewDeviceLimit '" + limit + "'\n";
    size_t at = t.find("\nconfig client");
    return t.insert(at == std::string::npos ? t.size() : at, options);
}

class KidsNewDev : public KidsRouter {
protected:
    std::string conf_of(const std::string &mac) const
    {
        return r.read("tmp/kidstimer/" + mac + ".conf");
    }
    // Waits for the first pass that lists mac; its status line then.
    std::string first_line(const std::string &mac) const
    {
        std::string line;
        wait_until([&] { return !(line = status_of(mac)).empty(); }, 4);
        return line + "\n";
    }
    // line with its remaining time as remaining; *was gets the time it had.
    // A fast clock counts a few seconds off before the first line is seen.
    static std::string remaining_as(std::string line, const std::string &remaining,
                                    std::string *was)
    {
        const std::string key = "\"remaining\":\"";
        size_t at = line.find(key);
        if (at == std::string::npos)
            return line;
        at += key.size();
        size_t end = line.find('"', at);
        *was = line.substr(at, end - at);
        return line.replace(at, end - at, remaining);
    }
    // A held device's line once it is seen: removed, nothing more.
    static std::string held_line(const std::string &mac, bool connected)
    {
        Line l{.mac = mac, .connected = connected, .removed = true};
        if (connected)
            l.type = l.host = "Unknown";
        return l.text();
    }
};

// Without the rule and with "allow" in any letter case, a new station is
// what it always was: the default conf file, an open client, a global
// settings file of two lines, no access-list command.
TEST_F(KidsNewDev, AllowOrMissingIsByteForByteToday)
{
    const std::pair<std::string, std::string> rules[] = {{"", ""}, {"allow", "0:05"},
                                                         {" Allow ", "0:05"}};
    int n = 0;
    for (const auto &[rule, limit] : rules) {
        SCOPED_TRACE("rule '" + rule + "'");
        const std::string mac = private_mac(100 + n);
        kidsconf(kidsconf_rule(rule, limit));
        if (n++ == 0)
            start_daemon();
        else
            restart();
        EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=1\nScheduleOn=1\n");
        stations("ra0", {mac});
        EXPECT_EQ(first_line(mac), (Line{.mac = mac}.text()));
        wait_passes(2);
        EXPECT_EQ(status_of(mac) + "\n",
                  (Line{.mac = mac, .type = "Unknown", .host = "Unknown", .connected = true}.text()));
        EXPECT_EQ(conf_of(mac), default_conf(mac, "0", "00:00", "1"));
    }
    EXPECT_EQ(acl_commands(), Lines{});
}

// A mistyped rule is no open door: a limit of "30" is thirty minutes (not
// hours), and a word the daemon does not know is hold. Each is told on the
// console once, however often the settings are read again.
TEST_F(KidsNewDev, MistypedRuleIsToldOnceAndReadAsTheStrictest)
{
    kidsconf(kidsconf_rule("Limit", "30"));
    start_daemon();
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"),
              "TimerOn=1\nScheduleOn=1\nNewDevices=limit 0:30\n");
    stations("ra0", {N});
    std::string was;
    EXPECT_EQ(remaining_as(first_line(N), "0:30:00", &was),
              (Line{.mac = N, .timer = true, .limit = "0:30", .remaining = "0:30:00"}.text()));
    EXPECT_TRUE(was.rfind("0:30:00", 0) == 0 || was.rfind("0:29:", 0) == 0) << was;
    EXPECT_EQ(conf_of(N), default_conf(N, "1", "0:30", "1"));

    // The web interface's path: the global settings file, then SIGUSR1.
    r.write("tmp/kidstimer/global_settings", "TimerOn=1\nScheduleOn=1\nNewDevices=blok\n");
    usr1();
    usr1();
    const std::string M = private_mac(4);
    stations("ra0", {N, M});
    EXPECT_EQ(first_line(M), held_line(M, false));
    EXPECT_TRUE(on_all_lists(M));
    Lines told;
    for (const std::string &l : lines_of(r.read("dev/console")))
        if (l.rfind("kids:new_devices:", 0) == 0)
            told.push_back(l.substr(l.find(':', 17)));
    EXPECT_EQ(told, (Lines{":global_NewDeviceLimit '30' read as limit 0:30",
                           ":NewDevices 'blok' read as hold"}))
        << r.read("dev/console");
}

// limit 0:05: a new station gets five minutes of the daemon's clock, then it
// is blocked; a second new MAC gets five minutes of its own (the weakness
// hold answers).
TEST_F(KidsNewDev, LimitGivesANewStationTheLimitThenBlocksIt)
{
    kidsconf(kidsconf_rule("limit", "0:05"));
    start_daemon({.speed = 150});
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"),
              "TimerOn=1\nScheduleOn=1\nNewDevices=limit 0:05\n");
    stations("ra0", {N});
    std::string was;
    EXPECT_EQ(remaining_as(first_line(N), "0:05:00", &was),
              (Line{.mac = N, .timer = true, .limit = "0:05", .remaining = "0:05:00"}.text()));
    EXPECT_TRUE(was.rfind("0:05:00", 0) == 0 || was.rfind("0:04:", 0) == 0) << was;
    EXPECT_EQ(conf_of(N), default_conf(N, "1", "0:05", "1"));
    wait_remaining_at_most(N, 0);
    wait_acl(N, 6);
    EXPECT_EQ(acl_commands(N), on_all("ACLAddEntry", N));
    EXPECT_TRUE(on_all_lists(N));

    // `kids save` keeps the rule in the settings file and stores the limit
    // the device got as its own.
    r.write("tmp/kidstimer/global_settings", "");
    EXPECT_EQ(r.run({"kids", "save", N}).status, 0);
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"),
              "TimerOn=1\nScheduleOn=1\nNewDevices=limit 0:05\n");
    EXPECT_EQ(r.uci({"get", "kidsconf.0.TimerLimit"}), "0:05\n");
    EXPECT_EQ(r.uci({"get", "kidsconf.0.TimerEnabled"}), "1\n");
}

// limit 0:01: a new phone uses its minute and is blocked; the router then
// reboots the same day (a clean stop, or a power cut), which takes its conf
// file (RAM) and the lists. Its record waits through a daemon that stops
// before the phone is back (the files it saves keep the record), and when
// the phone is seen again, after a restart or after a second reboot, it has
// nothing left and is on all six lists in that pass.
TEST_F(KidsNewDev, LimitUsedUpBeforeARebootStaysUsedUpThatDay)
{
    kidsconf(kidsconf_rule("limit", "0:01"));
    start_daemon();
    int n = 10;
    for (const char *sig : {"TERM", "KILL"}) {
        SCOPED_TRACE(sig);
        const std::string M = private_mac(n++);
        stations("ra0", {M});
        wait_remaining_at_most(M, 0);
        wait_acl(M, 6);
        kill_daemon(sig);
        const std::string saved = usage();
        EXPECT_NE(saved.find(M + " 61 1\n"), std::string::npos) << saved;

        reboot();
        stations("ra0", {});
        start_daemon();
        wait_passes(2);
        kill_daemon("TERM");
        EXPECT_EQ(usage(), saved);
        if (std::string(sig) == "KILL")
            reboot();
        start_daemon();
        stations("ra0", {M});
        EXPECT_EQ(first_line(M), (Line{.mac = M, .timer = true, .limit = "0:01",
                                       .remaining = "0:00:00"}.text()));
        EXPECT_TRUE(on_all_lists(M));
        wait_passes(2);
        EXPECT_EQ(remaining(M), 0) << status_of(M);
        EXPECT_TRUE(on_all_lists(M));
        EXPECT_NE(usage().find(M + " 61 1\n"), std::string::npos) << usage();
    }
}

// hold: the new station is on all six lists in the first pass that sees it
// and shown removed, until the parent sets it up: the web interface's conf
// file, or `kids load` of its kidsconf section, then SIGUSR1.
TEST_F(KidsNewDev, HoldBlocksANewStationUntilTheParentSetsItUp)
{
    const std::string M = private_mac(2);
    kidsconf(kidsconf_rule("hold"));
    start_daemon();
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"),
              "TimerOn=1\nScheduleOn=1\nNewDevices=hold\n");
    stations("ra0", {N, M});
    EXPECT_EQ(first_line(N), held_line(N, false));
    EXPECT_TRUE(on_all_lists(N));
    EXPECT_TRUE(on_all_lists(M));
    EXPECT_EQ(conf_of(N), default_conf(N, "0", "00:00", "0"));
    wait_passes(2);
    EXPECT_EQ(status_of(N) + "\n", held_line(N, true));
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", N), on_all("ACLAddEntry", M)}));

    // The web interface: a name, valid.
    conf(Conf{.mac = N, .name = "Tablet"});
    // kidsconf: M in section 0, loaded into its conf file.
    kidsconf(kidsconf_rule("hold", "", {{{"MAC", M}, {"Name", "Phone"}, {"Enabled", "1"}}}));
    EXPECT_EQ(r.run({"kids", "load", M}).status, 0);
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"),
              "TimerOn=1\nScheduleOn=1\nNewDevices=hold\n");
    usr1();
    EXPECT_FALSE(on_any_list(N));
    EXPECT_FALSE(on_any_list(M));
    EXPECT_EQ(status_of(N) + "\n", (Line{.mac = N, .type = "Unknown", .name = "Tablet",
                                         .host = "Unknown", .connected = true}.text()));
    EXPECT_EQ(status_of(M) + "\n", (Line{.id = "0", .mac = M, .type = "Unknown", .name = "Phone",
                                         .host = "Unknown", .connected = true}.text()));
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", N), on_all("ACLAddEntry", M),
                                   on_all("ACLDelEntry", N), on_all("ACLDelEntry", M)}));
}

// One tablet, twenty private MACs in a row: each is on every list in the
// first pass that sees it, and none ever comes off.
TEST_F(KidsNewDev, HoldKeepsARotatingPrivateMacOffTheNetwork)
{
    kidsconf(kidsconf_rule("hold"));
    start_daemon();
    for (int i = 0; i < 20; ++i) {
        const std::string mac = private_mac(1000 + i);
        stations("ra0", {mac});
        EXPECT_EQ(first_line(mac), held_line(mac, false)) << i;
        for (int j = 0; j <= i; ++j)
            EXPECT_TRUE(on_all_lists(private_mac(1000 + j))) << i << " " << j;
    }
    for (const std::string &l : acl_commands())
        EXPECT_EQ(l.find("ACLDelEntry"), std::string::npos) << l;
}

// 100 clients of the family fill the table. A new station has no slot, and
// is held all the same; once a slot frees it takes it as held (no second
// block), and the parent's set-up releases it.
TEST_F(KidsNewDev, HoldWithTheTableFull)
{
    kidsconf(kidsconf_rule("hold"));
    for (int i = 0; i < 100; ++i) {
        char mac[18];
        snprintf(mac, sizeof mac, "3c:22:fb:00:00:%02x", i);
        conf(Conf{.mac = mac, .name = "Family " + std::to_string(i)});
    }
    start_daemon();
    stations("ra0", {N});
    wait_acl(N, 6);
    EXPECT_TRUE(on_all_lists(N));
    EXPECT_EQ(status_of(N), "");
    EXPECT_EQ(conf_of(N), "");  // no slot, no file
    wait_passes(2);
    EXPECT_EQ(acl_commands(), on_all("ACLAddEntry", N));

    command("del_client 3c:22:fb:00:00:07");
    usr1();
    wait_passes(1);
    EXPECT_EQ(status_of(N) + "\n", held_line(N, true));
    EXPECT_TRUE(on_all_lists(N));
    EXPECT_EQ(acl_commands(), on_all("ACLAddEntry", N));

    conf(Conf{.mac = N, .name = "Tablet"});
    usr1();
    EXPECT_FALSE(on_any_list(N));
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", N), on_all("ACLDelEntry", N)}));
}

// A held device nobody set up and not seen for a day gives its slot back
// (off the lists, its conf file gone); a device the parent set up keeps
// its slot however long it stays away. The day passes on the daemon's
// monotonic clock, which libfaketime moves with the wall clock here.
TEST_F(KidsNewDev, NeverSetUpAndUnseenForADayGivesItsSlotBack)
{
    const std::string S = private_mac(3);
    kidsconf(kidsconf_rule("hold"));
    set_clock("@2026-06-10 12:00:00 x60");
    start_daemon({.clock = ""});  // the clock of set_clock()
    stations("ra0", {N, S});
    first_line(N);
    first_line(S);
    conf(Conf{.mac = S, .name = "Laptop"});
    usr1();
    EXPECT_TRUE(on_all_lists(N));
    EXPECT_FALSE(on_any_list(S));
    stations("ra0", {});
    wait_passes(2);

    // Most of a day: nothing happens.
    set_clock("@2026-06-11 11:30:00 x60");
    wait_passes(3);
    EXPECT_NE(status_of(N), "");
    EXPECT_TRUE(on_all_lists(N));

    set_clock("@2026-06-11 12:10:00 x60");
    wait_until([&] { return status_of(N).empty(); }, 4);
    wait_passes(1);
    EXPECT_EQ(conf_of(N), "");
    EXPECT_FALSE(on_any_list(N));
    EXPECT_EQ(acl_commands(N), cat({on_all("ACLAddEntry", N), on_all("ACLDelEntry", N)}));
    EXPECT_NE(status_of(S), "");
    EXPECT_EQ(conf_of(S), (Conf{.mac = S, .name = "Laptop"}.text()));

    // Back again: a new device, held again.
    stations("ra0", {N});
    EXPECT_EQ(first_line(N), held_line(N, false));
    EXPECT_TRUE(on_all_lists(N));
}

}  // namespace
}  // namespace kids_e2e
