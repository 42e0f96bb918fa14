// kids save / load on the simulated router: one client's settings between
// its conf file in /tmp/kidstimer and the UCI package kidsconf, with the
// global switches applied on the way.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"

namespace {

const char kMac[] = "aa:bb:cc:dd:ee:01";
const std::string kZeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
const std::string kMorning = "1,1,1,1,1,1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0";

std::string conf_path(const std::string &mac) { return "tmp/kidstimer/" + mac + ".conf"; }

// A conf file as write_conf_file lays it out; row 2 is kMorning.
std::string conf_text(const std::string &mac, int id, const std::string &name, int timer,
                      int schedule, const std::string &set_time, int valid)
{
    std::string t = "MAC=" + mac + "\nID=" + std::to_string(id) + "\nMachineName=" + name +
                    "\nTimerOn=" + std::to_string(timer) + "\nScheduleOn=" +
                    std::to_string(schedule) + "\nSetTime=" + set_time + "\n";
    for (int d = 0; d < 7; d++)
        t += "Schedule" + std::to_string(d) + "=" + (d == 2 ? kMorning : kZeros) + "\n";
    return t + "Valid=" + std::to_string(valid) + "\n";
}

std::string global_section(int timer, int schedule)
{
    return "\nconfig global 'global'\n\toption global_TimerEnabled '" + std::to_string(timer) +
           "'\n\toption global_ScheduleEnabled '" + std::to_string(schedule) + "'\n";
}

// A client section as a save writes it, in its order (the package file that
// the commit writes ends with one more blank line).
std::string client_section(int n, const std::string &mac, const std::string &name, int timer,
                           int schedule, const std::string &limit, int enabled)
{
    std::string t = "\nconfig client '" + std::to_string(n) + "'\n\toption MAC '" + mac + "'\n";
    if (!name.empty())
        t += "\toption Name '" + name + "'\n";
    t += "\toption TimerEnabled '" + std::to_string(timer) + "'\n\toption ScheduleEnabled '" +
         std::to_string(schedule) + "'\n\toption TimerLimit '" + limit + "'\n";
    for (int d = 0; d < 7; d++)
        t += "\toption Schedule" + std::to_string(d) + " '" + (d == 2 ? kMorning : kZeros) + "'\n";
    return t + "\toption Enabled '" + std::to_string(enabled) + "'\n";
}

Run kids(const Router &r, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"kids"};
    argv.insert(argv.end(), args.begin(), args.end());
    return r.run(argv);
}

void expect_quiet(const Run &run)
{
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(KidsConf, SaveThenLoadRoundTrip)
{
    struct Case {
        const char *set_time;  // in the conf file
        const char *limit;     // in kidsconf, and back in the conf file
    } cases[] = {{"1:30", "1:30"}, {"0:5", "0:05"}, {"4", "4:00"}, {"00:00", "0:00"}};
    Router r;
    for (const Case &c : cases) {
        r.write("etc/config/kidsconf", global_section(1, 1));
        r.write(conf_path(kMac), conf_text(kMac, -1, "Tab let", 1, 1, c.set_time, 0));
        expect_quiet(kids(r, {"save", kMac}));
        EXPECT_EQ(r.read("etc/config/kidsconf"),
                  global_section(1, 1) + client_section(0, kMac, "Tab let", 1, 1, c.limit, 0) + "\n")
            << c.set_time;
        EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=1\nScheduleOn=1\n");

        r.remove(conf_path(kMac));
        expect_quiet(kids(r, {"load", kMac}));
        EXPECT_EQ(r.read(conf_path(kMac)), conf_text(kMac, 0, "Tab let", 1, 1, c.limit, 0))
            << c.set_time;
    }
    EXPECT_EQ(r.read("sim/log"), "");  // the one-shot jobs never touch the access list
}

TEST(KidsConf, GlobalSwitchesMaskTheClientsOwn)
{
    Router r;
    r.write("etc/config/kidsconf",
            global_section(0, 1) + client_section(0, kMac, "", 1, 1, "2:00", 1));
    expect_quiet(kids(r, {"load", kMac}));
    EXPECT_EQ(r.read(conf_path(kMac)), conf_text(kMac, 0, "", 0, 1, "2:00", 1));
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=0\nScheduleOn=1\n");

    // Saved back as it was loaded: the client's own timer switch is now 0.
    expect_quiet(kids(r, {"save", kMac}));
    EXPECT_EQ(r.read("etc/config/kidsconf"),
              global_section(0, 1) + client_section(0, kMac, "", 0, 1, "2:00", 1) + "\n");
}

TEST(KidsConf, LoadFillsWhatTheSectionLacks)
{
    Router r;
    // No Enabled (valid 1), a short schedule row, an over-long name, a
    // one-part limit; then a section whose MAC does not fit the record.
    std::string name(300, 'n');
    r.write("etc/config/kidsconf",
            global_section(1, 1) + "\nconfig client '0'\n\toption MAC '" + kMac +
                "'\n\toption Name '" + name +
                "'\n\toption TimerEnabled '1'\n\toption TimerLimit '3'\n"
                "\toption Schedule2 '1,1,1,1,1,1,1,1,1,1,1,1'\n"
                "\nconfig client '1'\n\toption MAC '" + std::string(400, 'a') + "'\n");
    expect_quiet(kids(r, {"load", kMac}));
    EXPECT_EQ(r.read(conf_path(kMac)), conf_text(kMac, 0, name.substr(0, 99), 1, 0, "3:00", 1));

    expect_quiet(kids(r, {"load", std::string(400, 'a')}));
    EXPECT_EQ(r.run({"ls", "/tmp/kidstimer"}).out, std::string(kMac) + ".conf\nglobal_settings\n");
}

// A MAC no client section holds (none, or only after a gap) is refused:
// nothing loaded, no file written, status 1.
TEST(KidsConf, UnknownMacIsRefusedAndNothingWritten)
{
    Router r;
    r.write("etc/config/kidsconf",
            global_section(1, 1) + client_section(0, "aa:bb:cc:dd:ee:02", "", 1, 1, "1:00", 1) +
                client_section(2, kMac, "", 1, 1, "1:00", 1));  // after a gap: not seen
    for (const std::string &mac : {std::string(kMac), std::string("no-mac")}) {
        ::Run run = kids(r, {"load", mac});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kids: no client " + mac + " in kidsconf\n");
    }
    EXPECT_EQ(r.run({"ls", "-A", "/tmp/kidstimer"}).out, "");
}

TEST(KidsConf, SaveAppendsAfterTheLastSectionEvenPastThirty)
{
    // Thirty sections 0..29: the new client goes to 30, none is overwritten,
    // and a load finds it there.
    Router r;
    std::string text = global_section(1, 1);
    for (int n = 0; n < 30; n++) {
        char mac[18];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", n);
        text += client_section(n, mac, "", 1, 1, "1:00", 1);
    }
    r.write("etc/config/kidsconf", text);
    r.write(conf_path(kMac), conf_text(kMac, -1, "new", 1, 1, "0:45", 1));
    expect_quiet(kids(r, {"save", kMac}));
    EXPECT_EQ(r.read("etc/config/kidsconf"),
              text + client_section(30, kMac, "new", 1, 1, "0:45", 1) + "\n");

    r.remove(conf_path(kMac));
    expect_quiet(kids(r, {"load", kMac}));
    EXPECT_EQ(r.read(conf_path(kMac)), conf_text(kMac, 30, "new", 1, 1, "0:45", 1));
}

TEST(KidsConf, SaveWritesNothingWithoutAFittingConfFile)
{
    Router r;
    const std::string before = r.read("etc/config/kidsconf");
    struct Case {
        const char *what;
        std::string mac;          // command-line argument
        std::string file, text;  // conf file put in place first ("" none)
    } cases[] = {
        {"no conf file", kMac, "", ""},
        {"file names another MAC", kMac, conf_path(kMac),
         conf_text("aa:bb:cc:dd:ee:02", -1, "", 1, 1, "1:00", 1)},
        {"not a MAC", "../../etc/x", "etc/x.conf", conf_text(kMac, -1, "", 1, 1, "1:00", 1)},
        {"over-long MAC", std::string(5000, 'a'), "", ""},
    };
    for (const Case &c : cases) {
        if (!c.file.empty())
            r.write(c.file, c.text);
        expect_quiet(kids(r, {"save", c.mac}));
        EXPECT_EQ(r.read("etc/config/kidsconf"), before) << c.what;
        EXPECT_FALSE(r.exists("tmp/.uci/kidsconf")) << c.what;
        if (!c.file.empty())
            r.remove(c.file);
    }
}

// A MAC in any letter case names one client: in kidsconf, on the command
// line and in a conf file's name. The daemon's form, lower case, is what
// gets written.
TEST(KidsConf, MacInAnyLetterCaseNamesOneClient)
{
    Router r;
    const std::string upper = "AA:BB:CC:DD:EE:01";
    r.write("etc/config/kidsconf",
            global_section(1, 1) + client_section(0, upper, "Tab", 1, 1, "1:00", 1));
    expect_quiet(kids(r, {"load", "aa:bb:CC:dd:ee:01"}));
    EXPECT_EQ(r.run({"ls", "/tmp/kidstimer"}).out, std::string(kMac) + ".conf\nglobal_settings\n");
    EXPECT_EQ(r.read(conf_path(kMac)), conf_text(kMac, 0, "Tab", 1, 1, "1:00", 1));

    // Saved back into its own section, the MAC now in lower case.
    r.write(conf_path(kMac), conf_text(kMac, 0, "Tab", 1, 1, "2:00", 1));
    expect_quiet(kids(r, {"save", upper}));
    EXPECT_EQ(r.read("etc/config/kidsconf"),
              global_section(1, 1) + client_section(0, kMac, "Tab", 1, 1, "2:00", 1) + "\n");

    // A conf file named in capitals, by the web interface, is found too.
    r.remove(conf_path(kMac));
    r.write(conf_path(upper), conf_text(upper, 0, "Tab", 1, 1, "3:00", 1));
    expect_quiet(kids(r, {"save", kMac}));
    EXPECT_EQ(r.read("etc/config/kidsconf"),
              global_section(1, 1) + client_section(0, kMac, "Tab", 1, 1, "3:00", 1) + "\n");
}

// Saves of new clients at once: each chooses the first free section and
// writes its options one by one. Under the lock they end as one after the
// other: every client in a section of its own, whole.
TEST(KidsConf, SavesAtOnceEndAsOneAfterTheOther)
{
    constexpr int kClients = 10;
    Router r;
    std::string script;
    auto mac_of = [](int i) {
        char mac[18];
        snprintf(mac, sizeof mac, "02:00:00:00:01:%02x", i);
        return std::string(mac);
    };
    for (int i = 0; i < kClients; i++) {
        r.write(conf_path(mac_of(i)),
                conf_text(mac_of(i), -1, "c" + std::to_string(i), 1, 1, "0:" + std::to_string(10 + i), 1));
        script += "kids save " + mac_of(i) + " & ";
    }
    for (int round = 0; round < 3; round++) {
        r.write("etc/config/kidsconf", global_section(1, 1));
        ::Run run = r.run({"sh", "-c", script + "wait"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        std::string text = r.read("etc/config/kidsconf");
        size_t sections = 0;
        for (size_t at = text.find("config client"); at != std::string::npos;
             at = text.find("config client", at + 1))
            sections++;
        EXPECT_EQ(sections, static_cast<size_t>(kClients)) << text;
        for (int i = 0; i < kClients; i++) {
            bool whole = false;
            for (int n = 0; n < kClients && !whole; n++)
                whole = text.find(client_section(n, mac_of(i), "c" + std::to_string(i), 1, 1,
                                                 "0:" + std::to_string(10 + i), 1)) != std::string::npos;
            EXPECT_TRUE(whole) << "round " << round << ", client " << i << ":\n" << text;
        }
    }
    // The lock file: root's own, not a link.
    EXPECT_EQ(r.run({"stat", "-c", "%a %F", "/var/lock/kids.lock"}).out, "600 regular empty file\n");
}

// The kidsconf lock is never taken through a link: a dangling one planted
// at its name makes no file at its target (the run goes on unlocked).
TEST(KidsConf, LockFileLinkIsNotFollowed)
{
    Router r;
    r.run({"mkdir", "-p", "/var/lock"});
    r.run({"ln", "-s", "/etc/made_by_kids", "/var/lock/kids.lock"});
    r.write(conf_path(kMac), conf_text(kMac, -1, "x", 1, 1, "1:00", 1));
    ::Run run = kids(r, {"save", kMac});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "/var/lock/kids.lock: Too many levels of symbolic links\n");
    EXPECT_FALSE(r.exists("etc/made_by_kids"));
    EXPECT_NE(r.read("etc/config/kidsconf").find("option MAC '" + std::string(kMac) + "'"),
              std::string::npos);
}

// global_settings is written whole and renamed into place: a full /tmp
// leaves the previous file, a link at its name is replaced, not followed.
TEST(KidsConf, GlobalSettingsWrittenWholeNeverThroughALink)
{
    Router r;
    r.write("etc/config/kidsconf",
            global_section(0, 1) + client_section(0, kMac, "", 1, 1, "1:00", 1));
    r.write("tmp/kidstimer/global_settings", "TimerOn=1\nScheduleOn=1\n");
    // Files cannot grow: as on a full /tmp.
    ::Run run = r.run({"sh", "-c", "trap '' XFSZ; ulimit -f 0; kids load " + std::string(kMac)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=1\nScheduleOn=1\n");
    EXPECT_EQ(r.run({"ls", "-A", "/tmp/kidstimer"}).out, "global_settings\n");

    r.write("etc/secret", "root's own\n");
    r.remove("tmp/kidstimer/global_settings");
    r.run({"ln", "-s", "/etc/secret", "/tmp/kidstimer/global_settings"});
    expect_quiet(kids(r, {"load", kMac}));
    EXPECT_EQ(r.read("etc/secret"), "root's own\n");
    EXPECT_EQ(r.run({"stat", "-c", "%a %F", "/tmp/kidstimer/global_settings"}).out,
              "644 regular file\n");
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=0\nScheduleOn=1\n");
}

TEST(KidsConf, SaveReportsEachOptionItCannotSet)
{
    Router r;
    r.remove("etc/config/kidsconf");
    r.write(conf_path(kMac), conf_text(kMac, -1, "x", 0, 0, "1:00", 1));
    ::Run run = kids(r, {"save", kMac});
    EXPECT_EQ(run.status, 0);
    std::string want;
    for (int i = 0; i < 13; i++)  // MAC, Name, 3 settings, 7 rows, Enabled
        want += "uci_set() error!\n";
    EXPECT_EQ(run.err, want);
    EXPECT_FALSE(r.exists("etc/config/kidsconf"));
}

TEST(KidsConf, InitTouchesNothing)
{
    Router r;
    expect_quiet(kids(r, {"init"}));
    EXPECT_EQ(r.run({"ls", "-A", "/tmp/kidstimer"}).out, "");
    EXPECT_EQ(r.read("sim/log"), "");
}

}  // namespace
