// kids as a daemon in the simulated router: station scan, DPI names, the
// status file, enforcement at the access lists, reload and commands.
//
// The daemon runs under libfaketime, its clock sped up, started by the
// fixture's control loop (kids_router.h) in a run that lasts until the test
// stops it; the test follows its passes and reads the router's files
// meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "kids_router.h"

namespace {

using namespace kids_e2e;

// A minimal JSON checker: one object per line, strings with valid escapes.
struct Json {
    const std::string &s;
    size_t i = 0;
    void ws() { while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i; }
    bool lit(const char *w)
    {
        size_t n = strlen(w);
        if (s.compare(i, n, w) != 0)
            return false;
        i += n;
        return true;
    }
    bool str()
    {
        if (i >= s.size() || s[i++] != '"')
            return false;
        while (i < s.size() && s[i] != '"') {
            unsigned char c = s[i++];
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (i >= s.size())
                    return false;
                char e = s[i++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k, ++i)
                        if (i >= s.size() || !isxdigit(static_cast<unsigned char>(s[i])))
                            return false;
                } else if (!strchr("\"\\/bfnrt", e)) {
                    return false;
                }
            }
        }
        return i++ < s.size();
    }
    bool value()
    {
        ws();
        if (i >= s.size())
            return false;
        if (s[i] == '{')
            return object();
        if (s[i] == '"')
            return str();
        if (lit("true") || lit("false") || lit("null"))
            return true;
        size_t start = i;
        while (i < s.size() && strchr("-+.eE0123456789", s[i]))
            ++i;
        return i > start;
    }
    bool object()
    {
        if (s[i++] != '{')
            return false;
        ws();
        if (i < s.size() && s[i] == '}')
            return ++i, true;
        for (;;) {
            ws();
            if (!str())
                return false;
            ws();
            if (i >= s.size() || s[i++] != ':' || !value())
                return false;
            ws();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            return i < s.size() && s[i++] == '}';
        }
    }
};

bool json_object_line(const std::string &line)
{
    Json j{line};
    j.ws();
    if (j.i >= line.size() || line[j.i] != '{' || !j.object())
        return false;
    j.ws();
    return j.i == line.size();
}

using Kids = KidsRouter;

TEST_F(Kids, NewStationsAppearThenConnectedWithTypeHostAndAddress)
{
    dpi();
    stations("ra0", {A, C});
    stations("rai0", {B});
    r.write("tmp/dhcp.leases", "1893456000 " + A + " 192.168.1.100 ipad *\n");
    // Four passes a real second: the first status file is read before the
    // second pass replaces it.
    start_daemon({.speed = 4});
    std::string first;
    wait_until([&] { return !(first = status()).empty(); }, 1);
    wait_passes(3);
    std::string later = status();
    stop();

    // The pass that first sees them lists them unconnected, unnamed.
    EXPECT_EQ(first, Line{.mac = A}.text() + Line{.mac = C}.text() + Line{.mac = B}.text());
    // From the next pass on: connected; B has a user entry but no device
    // record, C no user entry at all.
    Line a{.mac = A, .type = "Apple iPad", .host = "kids-ipad", .connected = true,
           .ip = "192.168.1.100"};
    Line c{.mac = C, .type = "Unknown", .host = "Unknown", .connected = true};
    Line b{.mac = B, .type = "Unknown", .host = "Unknown", .connected = true};
    EXPECT_EQ(later, a.text() + c.text() + b.text());
    Conf fresh{.mac = A, .set_time = "00:00"};
    for (std::string &day : fresh.rows)
        day = row('0');
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"), fresh.text());
    EXPECT_EQ(acl_commands(), Lines{});
}

TEST_F(Kids, NothingBeforeStartUpCompletes)
{
    stations("ra0", {A});
    start_daemon({.done = false, .first_pass = false});
    // Once start-up is through, the daemon only waits.
    for (int i = 0; i < 2000 && !r.exists("tmp/kidstimer/global_settings"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(r.exists("tmp/kidstimer/status"));
    EXPECT_FALSE(r.exists("tmp/kidstimer/" + A + ".conf"));
    EXPECT_EQ(passes(), 0u);
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=1\nScheduleOn=1\n");
    r.write("tmp/done", "");
    wait_passes(3);
    Line seen{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true};
    EXPECT_EQ(status(), seen.text());
    // Without the DPI engine and its database the first pass says so on the
    // console, and the passes after it do not repeat it.
    EXPECT_EQ(lines_of(r.read("dev/console")),
              (Lines{"[run_ioctl]Cannot open file '/dev/idpfw' No such file or directory",
                     "[init_dev_os]get bwdpi.devdb.db error "}));
}

// A firmware that never makes /tmp/done: after a minute of waiting the
// console says so, once, and the daemon goes on waiting for it.
TEST_F(Kids, StillWaitingForStartUpAfterAMinuteSaysSoOnce)
{
    // Under the emulator the daemon's naps take their real two seconds
    // whatever the clock's speed: the minute would be a minute of the run.
    if (kEmulated)
        GTEST_SKIP() << "the wait's naps are not sped up under the emulator";
    stations("ra0", {A});
    start_daemon({.speed = 600, .done = false, .first_pass = false});
    const std::regex waiting("kids:main:\\d+:waiting for /tmp/done!\n");
    wait_until([&] { return std::regex_search(r.read("dev/console"), waiting); }, kAnyPasses);
    EXPECT_EQ(passes(), 0u);
    r.write("tmp/done", "");
    wait_passes(3);
    Lines console = lines_of(r.read("dev/console"));
    ASSERT_FALSE(console.empty());
    EXPECT_TRUE(std::regex_match(console[0] + "\n", waiting)) << console[0];
    console.erase(console.begin());
    EXPECT_EQ(console, (Lines{"[run_ioctl]Cannot open file '/dev/idpfw' No such file or directory",
                              "[init_dev_os]get bwdpi.devdb.db error "}));
}

// A router without the DPI engine's database: many passes tell of it once,
// and once of its return.
TEST_F(Kids, MissingDpiDatabaseToldWhenItGoesAndWhenItIsBackNotEveryPass)
{
    dpi();
    r.remove("tm_pattern/bwdpi.devdb.db");
    stations("ra0", {A});
    // The passes within the hour after which the daemon tells it again.
    // Natively a minute of passes takes a second. Under the emulator a pass
    // takes at least a second of real time whatever the clock's speed: fewer
    // passes, and the monotonic clock left real, so that no pace of the
    // emulator brings the hour within them.
    Start how;
    if (kEmulated)
        how.env = {"FAKETIME_DONT_FAKE_MONOTONIC=1"};
    start_daemon(how);
    wait_passes(kEmulated ? 10 : 60);
    EXPECT_EQ(lines_of(r.read("dev/console")), Lines{"[init_dev_os]get bwdpi.devdb.db error "});
    dpi();
    wait_passes(2);
    EXPECT_EQ(lines_of(r.read("dev/console")),
              (Lines{"[init_dev_os]get bwdpi.devdb.db error ", "[init_dev_os]get bwdpi.devdb.db back"}));
    EXPECT_EQ(status(), (Line{.mac = A, .type = "Apple iPad", .host = "kids-ipad", .connected = true}.text()));
}

// The daemon's folder in /tmp is made at start-up when it is missing; when
// it cannot be made the console says why.
TEST_F(Kids, MissingFolderMadeAtStartUpOrReported)
{
    stations("ra0", {A});
    r.write("tmp/done", "");
    ASSERT_EQ(rmdir(r.path("tmp/kidstimer").c_str()), 0);
    start_daemon();
    wait_passes(2);
    stop();
    EXPECT_EQ(status(), (Line{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true}.text()));

    Router blocked;
    blocked.write("tmp/done", "");
    ASSERT_EQ(rmdir(blocked.path("tmp/kidstimer").c_str()), 0);
    blocked.write("tmp/kidstimer", "not a folder\n");
    // Start-up is over once a pass has begun.
    ::Run run = blocked.run(
        {"sh", "-c", "kids; until grep -qs '0x8BFF ra0' /tmp/requests; do sleep 0.05; done"}, "",
        {"SIM_REQUEST_LOG=/tmp/requests"});
    EXPECT_EQ(run.status, 0) << run.err;
    Lines console = lines_of(blocked.read("dev/console"));
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console[0], "kids: cannot make /tmp/kidstimer: Not a directory");
}

// FIFOs where the DHCP server's lease list and the DPI database belong are
// not opened: the passes run on, the client without an address or a type.
TEST_F(Kids, FifosAtTheLeaseListAndTheDpiDatabaseDoNotHangThePass)
{
    dpi();
    r.remove("tm_pattern/bwdpi.devdb.db");
    ASSERT_EQ(mkfifo(r.path("tm_pattern/bwdpi.devdb.db").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo(r.path("tmp/dhcp.leases").c_str(), 0666), 0);
    stations("ra0", {A});
    r.write("tmp/done", "");
    start_daemon();
    wait_passes(4);
    EXPECT_EQ(status(), (Line{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true}.text()));
    EXPECT_EQ(lines_of(r.read("dev/console")), Lines{"[init_dev_os]get bwdpi.devdb.db error "});
}

// The daemon keeps the device database between passes: a rewrite is seen
// at the next pass even when it keeps the file's size and modification
// time, and a database that goes away is reported once, as is its return.
TEST_F(Kids, DeviceDatabaseRewrittenSeenAtTheNextPassRemovedReportedOnce)
{
    const std::string db = "tm_pattern/bwdpi.devdb.db";
    const std::string old = "5,7,0,0,0,0,\"Apple\",\"iOS\",\"Tablet\",\"iPad\",\"Apple iPad\",\"x\"\n";
    const std::string now = "5,7,0,0,0,0,\"Apple\",\"iOS\",\"Tablet\",\"iPod\",\"Apple iPod\",\"x\"\n";
    // An old file: its times alone would not show a rewrite in place.
    const timespec past[2] = {{1500000000, 0}, {1500000000, 0}};
    auto rewrite = [&](const std::string &text) {
        r.write(db, text);
        ASSERT_EQ(utimensat(AT_FDCWD, r.path(db).c_str(), past, 0), 0);
    };
    r.write("sim/dpi/users", A + " 5 7 1 2 3 4 kids-ipad\n");
    rewrite(old);
    conf(Conf{.mac = A});
    stations("ra0", {A});
    start_daemon();
    Line a{.mac = A, .type = "Apple iPad", .host = "kids-ipad", .connected = true};
    wait_passes(3);
    EXPECT_EQ(status(), a.text());

    rewrite(now);  // same size, same modification time
    wait_passes(2);
    a.type = "Apple iPod";
    EXPECT_EQ(status(), a.text());

    size_t mark = lines_of(r.read("dev/console")).size();
    r.remove(db);
    size_t before = passes();
    wait_passes(3);
    Lines console = lines_of(r.read("dev/console"));
    console.erase(console.begin(), console.begin() + mark);
    EXPECT_GE(passes() - before, 3u);
    EXPECT_EQ(console, Lines{"[init_dev_os]get bwdpi.devdb.db error "});
    EXPECT_EQ(status(), (Line{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true}.text()));

    rewrite(old);
    wait_passes(2);
    a.type = "Apple iPad";
    EXPECT_EQ(status(), a.text());
    console = lines_of(r.read("dev/console"));
    console.erase(console.begin(), console.begin() + mark);
    EXPECT_EQ(console, (Lines{"[init_dev_os]get bwdpi.devdb.db error ",
                              "[init_dev_os]get bwdpi.devdb.db back"}));
}

TEST_F(Kids, SchedulesLimitsRemovalAndCommandsBlockAndUnblockOnAllSixInterfaces)
{
    Conf a{.mac = A, .name = "Tom", .timer = 1, .schedule = 1, .set_time = "0:01"};
    Conf b{.mac = B, .name = "Ann", .schedule = 1};
    for (std::string &day : b.rows)
        day = row('0');  // never allowed
    Conf c{.mac = C, .name = "TV"};
    conf(a);
    conf(b);
    conf(c);
    stations("ra0", {A});
    stations("rai0", {B});
    start_daemon();

    // B is outside its schedule from the first pass on; A once its minute
    // is used up.
    wait_acl(B, 6);
    wait_acl(A, 6);
    EXPECT_EQ(acl_commands(B), on_all("ACLAddEntry", B));
    EXPECT_EQ(acl_commands(A), on_all("ACLAddEntry", A));
    for (const std::string &i : kAclIfs)
        EXPECT_EQ(r.read("sim/wifi/" + i + "/acl"), B + "\n" + A + "\n") << i;

    // A schedule that allows the hour frees B at the next pass after reload.
    b.rows[3] = row('1');  // Wednesday
    conf(b);
    usr1();
    EXPECT_EQ(acl_commands(B), cat({on_all("ACLAddEntry", B), on_all("ACLDelEntry", B)}));

    // reset_timer frees A at once (its minute then starts again); a MAC not
    // in the table is skipped.
    command("reset_timer 00:11:22:33:44:55  " + A);
    usr1();
    Lines a_cmds = acl_commands(A);
    ASSERT_GE(a_cmds.size(), 12u);
    EXPECT_EQ(Lines(a_cmds.begin(), a_cmds.begin() + 12),
              cat({on_all("ACLAddEntry", A), on_all("ACLDelEntry", A)}));
    EXPECT_FALSE(r.exists("tmp/kidstimer/kids_command"));

    // A client whose conf file is gone is removed: blocked and so reported.
    r.remove("tmp/kidstimer/" + C + ".conf");
    usr1();
    EXPECT_EQ(acl_commands(C), on_all("ACLAddEntry", C));
    Line removed{.mac = C, .name = "TV", .timer = false, .schedule = false, .removed = true};
    EXPECT_EQ(status_of(C) + "\n", removed.text());

    // del_client unblocks it and forgets it; a rescan does not bring it back.
    command("del_client " + C);
    usr1();
    usr1();
    EXPECT_EQ(acl_commands(C), cat({on_all("ACLAddEntry", C), on_all("ACLDelEntry", C)}));
    EXPECT_EQ(status_of(C), "");
    EXPECT_EQ(lines_of(status()).size(), 2u);
    for (const std::string &i : kAclIfs)
        EXPECT_EQ(r.read("sim/wifi/" + i + "/acl").find(C), std::string::npos) << i;

    // SIGUSR2 changes nothing: the daemon goes on.
    signal("USR2");
    stop();
    EXPECT_TRUE(std::regex_search(status_of(A), std::regex(
        "\"name\":\"Tom\".*\"timerEnabled\":true,\"scheduleEnabled\":true,\"limit\":\"0:01\"")));
}

// The first pass after local midnight clears the day's count: a client
// blocked by its limit late in the evening is free again, also on the days
// the clocks change.
class KidsMidnight : public Kids, public ::testing::WithParamInterface<const char *> {};

TEST_P(KidsMidnight, DayCountCleared)
{
    conf(Conf{.mac = A, .timer = 1, .set_time = "0:01"});
    stations("ra0", {A});
    start_daemon({.clock = GetParam(), .speed = 120, .env = {kCET}});
    wait_acl(A, 12);
    stop();
    Lines cmds = acl_commands(A);
    ASSERT_GE(cmds.size(), 12u);
    EXPECT_EQ(Lines(cmds.begin(), cmds.begin() + 12),
              cat({on_all("ACLAddEntry", A), on_all("ACLDelEntry", A)}));
}

TEST_F(Kids, NoTimerStartsUpButNeverRunsAPass)
{
    kidsconf(kidsconf_text(true, false, {{{"MAC", A}, {"Name", "Tom"}, {"TimerEnabled", "1"},
                                          {"ScheduleEnabled", "1"}, {"TimerLimit", "1:30"},
                                          {"Enabled", "1"}}}));
    stations("ra0", {A, B});
    start_daemon({.args = "no_timer", .first_pass = false});
    for (int i = 0; i < 2000 && !r.exists("tmp/kidstimer/" + A + ".conf"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    command("del_client " + A);
    send("USR1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop();

    EXPECT_EQ(loop_result().err, "no timer\n");
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=1\nScheduleOn=0\n");
    Conf exported = Conf{.mac = A, .name = "Tom", .timer = 1, .schedule = 0, .set_time = "1:30"}.days('0');
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf"),
              std::regex_replace(exported.text(), std::regex("ID=-1"), "ID=0"));
    // No pass: no station request, no status file, no access-list command,
    // and the command file is never read.
    EXPECT_EQ(passes(), 0u);
    EXPECT_FALSE(r.exists("tmp/kidstimer/status"));
    EXPECT_FALSE(r.exists("tmp/kidstimer/" + B + ".conf"));
    EXPECT_EQ(acl_commands(), Lines{});
    EXPECT_TRUE(r.exists("tmp/kidstimer/kids_command"));
}

// Files and names that a careless or hostile writer of the folder leaves.

// A MAC written in capitals (kidsconf, the command file, the leases) names
// the client the station scan sees in lower case: enforced, one conf file,
// one status line.
TEST_F(Kids, MacInCapitalsIsOneClientAndEnforced)
{
    const std::string upper = "3C:22:FB:10:20:31";
    kidsconf(kidsconf_text(true, false, {{{"MAC", upper}, {"Name", "Tom"}, {"TimerEnabled", "1"},
                                          {"TimerLimit", "0:01"}, {"Enabled", "1"}}}));
    r.write("tmp/dhcp.leases", "1893456000 " + upper + " 192.168.1.100 tablet *\n");
    stations("ra0", {A});
    start_daemon();
    wait_acl(A, 6);
    EXPECT_EQ(acl_commands(), on_all("ACLAddEntry", A));
    // Listed between two passes: within one, status.new stands beside them.
    const std::string listing = A + ".conf\nglobal_settings\nstate\nstatus\n";
    EXPECT_TRUE(wait_until([&] { return r.run({"ls", "/tmp/kidstimer"}).out == listing; }, 10))
        << r.run({"ls", "/tmp/kidstimer"}).out;
    Lines lines = lines_of(status());
    ASSERT_EQ(lines.size(), 1u) << status();
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(
        "^\\{\"id\":\"0\",\"mac\":\"" + A + "\",.*\"name\":\"Tom\",.*\"limit\":\"0:01\"\\},"
        "\"status\":\\{\"remaining\":\"0:00:00\",\"connected\":true,\"ip\":\"192.168.1.100\"")))
        << lines[0];

    // reset_timer in capitals frees it; del_client in mixed case forgets it
    // and its file, and a rescan does not bring it back. Blocked, A is off
    // the air until it is freed: associated, its fresh minute could run out
    // within the two passes under the emulator, where a pass spans a minute
    // of the fast clock.
    stations("ra0", {});
    command("reset_timer " + upper);
    usr1();
    EXPECT_EQ(acl_commands(), cat({on_all("ACLAddEntry", A), on_all("ACLDelEntry", A)}));
    stations("ra0", {A});
    command("del_client 3C:22:fb:10:20:31");
    usr1();
    // Ended between two passes, as the listing is taken.
    kill_daemon("TERM");
    stop();
    // The station, still associated, is seen again as new: one conf file
    // (a default one), one line, a discovered client.
    EXPECT_EQ(r.run({"ls", "/tmp/kidstimer"}).out, listing);
    EXPECT_EQ(r.read("tmp/kidstimer/" + A + ".conf").rfind("MAC=" + A + "\nID=-1\nMachineName=\n", 0), 0u);
    EXPECT_EQ(lines_of(status()).size(), 1u) << status();
    EXPECT_EQ(status_of(A).rfind("{\"id\":\"-1\"", 0), 0u) << status();
}

// The daemon runs as root; the folder may be writable by others. Links
// planted under the names it writes are replaced, never written through;
// a linked conf file is not read; what it writes is 0644 whatever umask it
// was started with.
TEST_F(Kids, LinksPlantedInTheFolderAreNeverWrittenThrough)
{
    struct Plant {
        std::string name, target;
    } plants[] = {
        {"status.new", "etc/target_status_new"},
        {A + ".conf.new", "etc/target_conf_new"},
        {"global_settings", "etc/target_global"},
        {B + ".conf", "etc/target_conf"},
    };
    for (const Plant &p : plants) {
        std::string text = p.name == B + ".conf" ? Conf{.mac = B, .name = "SECRET"}.text()
                                                 : "secret of " + p.target + "\n";
        r.write(p.target, text);
        ASSERT_EQ(chmod(r.path(p.target).c_str(), 0600), 0);
        ASSERT_EQ(symlink(("/" + p.target).c_str(), r.path("tmp/kidstimer/" + p.name).c_str()), 0);
    }
    stations("ra0", {A});  // new: it gets a default conf file
    mode_t before = umask(0);
    start_daemon();
    wait_passes(4);
    umask(before);
    // Ended between two passes: the end of the run kills what is left at any
    // point, also between making a file afresh and creating it.
    kill_daemon("TERM");
    stop();

    for (const Plant &p : plants) {
        std::string text = p.name == B + ".conf" ? Conf{.mac = B, .name = "SECRET"}.text()
                                                 : "secret of " + p.target + "\n";
        EXPECT_EQ(r.read(p.target), text) << p.name;
        struct stat st;
        ASSERT_EQ(stat(r.path(p.target).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << p.name;
    }
    Line seen{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true};
    EXPECT_EQ(status(), seen.text());
    EXPECT_EQ(r.read("tmp/kidstimer/global_settings"), "TimerOn=1\nScheduleOn=1\n");
    for (const char *name : {"status", "global_settings", "3c:22:fb:10:20:31.conf"}) {
        struct stat st;
        ASSERT_EQ(lstat(r.path("tmp/kidstimer/" + std::string(name)).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
    }
}

// A FIFO under a conf file's name or the command file's is not opened for
// reading: the daemon neither hangs at start-up nor at a reload.
TEST_F(Kids, FifosInTheFolderDoNotHangTheDaemon)
{
    ASSERT_EQ(mkfifo(r.path("tmp/kidstimer/" + B + ".conf").c_str(), 0666), 0);
    stations("ra0", {A});
    start_daemon();
    wait_passes(3);
    ASSERT_EQ(mkfifo(r.path("tmp/kidstimer/kids_command").c_str(), 0666), 0);
    usr1();
    stop();
    Line seen{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true};
    EXPECT_EQ(status(), seen.text());
}

// A conf line longer than the 4095-character line buffer is passed over
// whole: a limit at the end of a long name is not a line of its own.
TEST_F(Kids, LongConfLineCarriesNoSetting)
{
    r.write("tmp/kidstimer/" + A + ".conf",
            Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "2:00"}.text() +
                "MachineName=" + std::string(4100, 'x') + "SetTime=0:01\n");
    stations("ra0", {A});
    start_daemon();
    // Two and a half minutes of the daemon's clock.
    wait_until([&] { long left = remaining(A); return left >= 0 && left <= 2 * 3600 - 150; },
               kAnyPasses);
    stop();
    EXPECT_EQ(acl_commands(), Lines{});
    EXPECT_TRUE(std::regex_search(status_of(A), std::regex(
        "\"name\":\"Tom\",.*\"limit\":\"2:00\"\\},\"status\":\\{\"remaining\":\"1:5[0-9]:[0-9]{2}\"")))
        << status_of(A);
}

// The lease lookup takes a client's address from the lease whose own MAC
// field is the client's: another device's client id or host name holding
// the MAC neither hides the address nor gives another; a line over 255
// characters still gives the address in its first 255.
TEST_F(Kids, LeasesOfOtherDevicesHoldingTheMacDoNotMisdirectTheLookup)
{
    r.write("tmp/dhcp.leases",
            "1893456000 aa:aa:aa:aa:aa:01 192.168.1.66 evil 01:" + A + "\n"
            "1893456000 aa:aa:aa:aa:aa:02 192.168.1.67 x" + B + ".evil.example *\n"
            "1893456000 " + A + " 192.168.1.100 tablet *\n"
            "1893456000 " + B + " 192.168.1.101 phone *\n"
            "1893456000 " + C + " 192.168.1.102 tv 01:" + std::string(300, 'f') + "\n");
    stations("ra0", {A, B, C});
    start_daemon();
    wait_passes(3);
    stop();
    Line a{.mac = A, .type = "Unknown", .host = "Unknown", .connected = true, .ip = "192.168.1.100"};
    Line b = a, c = a;
    b.mac = B;
    b.ip = "192.168.1.101";
    c.mac = C;
    c.ip = "192.168.1.102";
    EXPECT_EQ(status(), a.text() + b.text() + c.text());
}

// The web interface reads the status file while the daemon replaces it. A
// machine name the user typed and a host name the device chose carry JSON
// syntax; every line stays one object with its own members.
TEST_F(Kids, ReaderInATightLoopSeesWholeFilesOfValidJson)
{
    dpi();
    r.write("sim/dpi/users", A + " 5 7 1 2 3 4 a\"b\\c\n");
    conf(Conf{.mac = A, .name = "Tom \"x\",\"removed\":true,\"y\":\"\\", .timer = 1,
              .set_time = "2:00"});
    stations("ra0", {A, B});
    stations("rai0", {C});
    start_daemon();
    wait_passes(2);

    std::atomic<bool> done{false};
    size_t reads = 0;
    std::string bad;
    std::thread reader([&] {
        const std::string path = r.path("tmp/kidstimer/status");
        while (!done) {
            std::string text = r.read("tmp/kidstimer/status");
            ++reads;
            Lines lines = lines_of(text);
            bool whole = !text.empty() && text.back() == '\n' && lines.size() == 3;
            for (const std::string &l : lines)
                whole = whole && json_object_line(l);
            if (!whole && bad.empty())
                bad = text;
        }
    });
    wait_passes(kEmulated ? 10 : 100);
    done = true;
    reader.join();
    stop();

    EXPECT_EQ(bad, "");
    EXPECT_GT(reads, 100u);
    std::string a = status_of(A);
    EXPECT_NE(a.find("\"name\":\"Tom \\\"x\\\",\\\"removed\\\":true,\\\"y\\\":\\\"\\\\\","),
              std::string::npos) << a;
    EXPECT_NE(a.find("\"host\":\"a\\\"b\\\\c\","), std::string::npos) << a;
    EXPECT_NE(a.find("\"removed\":false}}"), std::string::npos) << a;
}

// Once the clients are known and nothing changes, a pass starts no process:
// no copy of the status file, no access-list command.
TEST_F(Kids, SteadyStatePassStartsNoProcess)
{
    dpi();
    conf(Conf{.mac = A, .timer = 1, .set_time = "2:00"});
    stations("ra0", {A, B});
    r.write("tmp/done", "");
    std::string script = "kids; until [ \"$(grep -c '0x8BFF ra0' /sim/requests)\" -ge 8 ]; do"
                         " sleep 1; done; killall kids";
    auto procs = traced(r, {"sh", "-c", script},
                        {kFaketime, "FAKETIME=@2026-06-10 12:00:00 x60",
                         "SIM_REQUEST_LOG=/sim/requests"});
    ASSERT_TRUE(procs) << "strace cannot trace inside the simulated router";
    // global_settings is written by the daemon itself: no shell at all.
    EXPECT_EQ(shell_lines(*procs), Lines{});
    for (const Process &p : *procs) {
        std::string prog = p.program.empty() ? "" : p.program[0];
        std::string base = prog.substr(prog.rfind('/') + 1);
        // Besides kids: the script's own tools, and killall.
        EXPECT_TRUE(base == "sh" || base == "grep" || base == "sleep" || base == "kids" ||
                    base == "qemu-mipsel" || base == "killall")
            << prog;
    }
    EXPECT_GE(passes(), 8u);
    EXPECT_TRUE(r.exists("tmp/kidstimer/" + B + ".conf"));
}

// With nobody associated and nothing changed the status file is left as it
// is, a name that escaping changes included; a name a reload changed shows
// in the next pass's file.
TEST_F(Kids, IdleDaemonLeavesTheStatusFileUntilALineChanges)
{
    conf(Conf{.mac = A, .name = "Tom \"x\"", .timer = 1, .set_time = "2:00"});
    start_daemon();
    Line tom{.mac = A, .name = "Tom \\\"x\\\"", .timer = true, .limit = "2:00",
             .remaining = "2:00:00"};
    EXPECT_TRUE(wait_until([&] { return status() == tom.text(); }, 10)) << status();
    // The file as written: a new one has another inode or time.
    auto written = [&] {
        struct stat st{};
        stat(r.path("tmp/kidstimer/status").c_str(), &st);
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    };
    const std::string first = written();
    wait_passes(4);
    EXPECT_EQ(written(), first);

    conf(Conf{.mac = A, .name = "Tom", .timer = 1, .set_time = "2:00"});
    usr1();
    tom.name = "Tom";
    EXPECT_TRUE(wait_until([&] { return status() == tom.text(); }, 10)) << status();
    EXPECT_NE(written(), first);
}

// On the day the clocks go back, 02:30 comes 3.5 hours after midnight: a
// period that began at 00:30 is not one that began before midnight, and the
// day's count runs on.
TEST_F(Kids, DayCountKeptWhenClocksGoBack)
{
    conf(Conf{.mac = A, .timer = 1, .set_time = "4:00"});
    stations("ra0", {A});
    constexpr int speed = 3000;
    start_daemon({.clock = "@2026-10-25 00:30:00", .speed = speed, .env = {kCET}});
    // Until less than an hour is left: past 03:00 on the clock face, which
    // comes twice, after 3 hours of use.
    std::vector<std::string> seen;
    std::regex remaining("\"remaining\":\"([0-9]+:[0-9]{2}:[0-9]{2})\"");
    wait_until([&] {
        std::smatch m;
        std::string line = status_of(A);
        if (std::regex_search(line, m, remaining) && (seen.empty() || seen.back() != m[1]))
            seen.push_back(m[1]);
        return !seen.empty() && seen.back() < "1:00:00";
    }, kAnyPasses);
    stop();
    ASSERT_GE(seen.size(), 2u);
    // h:mm:ss with one hour digit sorts as time does.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i], seen[i - 1]) << "the count was cleared on the way";
    EXPECT_LT(seen.back(), "1:00:00");
}

// Powered up at 00:30 on the day the clocks go back: that day has 25
// hours, and its midnight, not 24 hours of counting, ends it. A uses its
// minute at once and stays blocked until midnight: one unblock, then the
// block of the new day (an unblock at 23:30 would bring a block at 23:31
// and a second unblock at midnight).
TEST_F(Kids, PowerUpInTheFirstHourOfTheLongDayBlocksUntilMidnight)
{
    conf(Conf{.mac = A, .timer = 1, .set_time = "0:01"});
    stations("ra0", {A});
    start_daemon({.clock = "@2026-10-25 00:30:00", .speed = 6000, .env = {kCET}});
    wait_until([&] {
        return state().find("Date=2026-10-26\n") != std::string::npos &&
               acl_commands(A).size() % 12 == 6;
    }, kAnyPasses);
    stop();
    EXPECT_EQ(acl_commands(A),
              cat({on_all("ACLAddEntry", A), on_all("ACLDelEntry", A), on_all("ACLAddEntry", A)}));
}

INSTANTIATE_TEST_SUITE_P(EveningBefore, KidsMidnight,
                         ::testing::Values("@2026-06-09 23:56:30",    // a plain Wednesday
                                           "@2026-03-28 23:56:30",    // clocks go forward
                                           "@2026-10-24 23:56:30"));  // clocks go back

// The web interface rewrites conf files and the global settings file in
// place, as slowly as it likes, while passes run and storms of SIGUSR1
// reach the daemon: no client is ever reported removed or loses its day's
// count, and the last writes are in effect after the last signal.
TEST_F(Kids, RewritesInPlaceDuringSignalStormsLoseNoClient)
{
    const std::string macs[] = {A, B, C};
    // A name or limit that changes starts the day afresh: the rounds keep
    // them, only the last write changes the name.
    auto conf_of = [](const std::string &mac, const std::string &name) {
        return Conf{.mac = mac, .name = name, .timer = 1, .schedule = 1, .set_time = "9:00"};
    };
    for (const std::string &m : macs)
        conf(conf_of(m, "n"));
    stations("ra0", {A, B});
    stations("rai0", {C});
    start_daemon();
    wait_passes(2);

    std::atomic<bool> done{false};
    std::string bad;
    std::thread reader([&] {
        while (!done) {
            std::string text = status();
            bool ok = lines_of(text).size() == 3 && text.find("\"removed\":true") == std::string::npos &&
                      text.find("\"remaining\":\"9:00:00\"") == std::string::npos;
            if (!ok && bad.empty())
                bad = text;
        }
    });
    // Each file is written in two parts: a scan in between reads its first
    // lines only, or none at all.
    auto write_slowly = [&](const std::string &rel, const std::string &text) {
        std::ofstream f(r.path(rel), std::ios::trunc);
        f << text.substr(0, text.size() / 2) << std::flush;
        f << text.substr(text.size() / 2);
    };
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        storm(20);
        do {
            for (const std::string &m : macs)
                write_slowly("tmp/kidstimer/" + m + ".conf", conf_of(m, "n").text());
            write_slowly("tmp/kidstimer/global_settings", "TimerOn=1\nScheduleOn=1\n");
        } while (storming());
    }
    done = true;
    reader.join();
    for (const std::string &m : macs)
        write_slowly("tmp/kidstimer/" + m + ".conf", conf_of(m, "last").text());
    usr1();
    stop();

    EXPECT_EQ(bad, "");
    for (const std::string &m : macs)
        EXPECT_TRUE(std::regex_search(status_of(m), std::regex(
            "\"name\":\"last\".*\"timerEnabled\":true,\"scheduleEnabled\":true,\"limit\":\"9:00\""
            ".*\"removed\":false")))
            << status_of(m);
}

}  // namespace
