// The programs as a firmware image takes them in: the command lines a
// supervisor and an integrator use, the install layout, the package
// recipe, the footprint script's tools, and a booted router where procd's
// stand-in keeps kids running.
//
// Tests in a booted router run one shell script as the boot's command. It
// follows the daemon through its passes (one "0x8BFF ra0" a pass in the
// request log) and the supervisor's records, never through fixed waits.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "router.h"

namespace {

const std::string kVersion = WAVE_VERSION;
const std::string kMac = "3c:22:fb:10:20:31";

// A usage file saved ahead (the periodic save) and one saved exactly at a
// stop, each one record of kMac: the exact count is at least a second and
// below the one saved ahead.
void expect_exact_below_ahead(const std::string &ahead, const std::string &exact)
{
    const std::regex record("Date=\\d{4}-\\d\\d-\\d\\d\n" + kMac + " (\\d+) 0\n");
    std::smatch before, after;
    ASSERT_TRUE(std::regex_match(ahead, before, record)) << ahead;
    ASSERT_TRUE(std::regex_match(exact, after, record)) << exact;
    EXPECT_GE(std::stoi(after[1]), 1);
    EXPECT_LT(std::stoi(after[1]), std::stoi(before[1]));
}

std::string source(const std::string &rel)
{
    std::ifstream in(std::string(SOURCE_DIR) + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Shell helpers of the scripts below.
const std::string kHelpers = R"sh(
inst=/var/run/procd/kids/instance1
# The router's kids processes, a pid a line (an emulated one by the name the
# emulator was given).
kids_pids() {
    for p in /proc/[0-9]*; do
        read -r c <$p/comm 2>/dev/null || continue
        case $c in
        kids) echo ${p#/proc/} ;;
        qemu-mipsel) tr '\0' ' ' <$p/cmdline | grep -q -- ' -0 kids ' && echo ${p#/proc/} ;;
        esac
    done
}
count() { echo "kids running: $(kids_pids | wc -l)"; }
# Runs the command until it succeeds; gives up after two minutes.
until_() {
    n=0
    until "$@"; do
        n=$((n + 1))
        [ $n -lt 2400 ] || { echo "gave up waiting for: $*"; exit 1; }
        sleep 0.05
    done
}
passes() { n=$(grep -c '^0x8BFF ra0' /tmp/requests 2>/dev/null); echo ${n:-0}; }
# Waits for N more passes of the daemon.
after_passes() {
    want=$(($(passes) + $1))
    until_ eval '[ $(passes) -ge $want ]'
}
# Whether the supervisor has started a process other than $1 (its record
# goes when the process ends and comes back with the next).
pid_other_than() { p=$(cat $inst/pid 2>/dev/null) && [ -n "$p" ] && [ "$p" != "$1" ]; }
# Whether no kids process is left.
none_left() { [ -z "$(kids_pids)" ]; }
)sh";

class Boot : public ::testing::Test {
protected:
    Router r;
    // Runs script (after the helpers) in the booted router, passes logged.
    ::Run boot(const std::string &script, const std::vector<std::string> &env = {})
    {
        std::vector<std::string> all = {"SIM_REQUEST_LOG=/tmp/requests"};
        all.insert(all.end(), env.begin(), env.end());
        return r.boot({"sh", "-c", kHelpers + script}, "", all);
    }
};

// A schedule row that allows every hour.
std::string all_hours()
{
    std::string s(47, ',');
    for (int h = 0; h < 24; ++h)
        s[2 * h] = '1';
    return s;
}

// A client with its timer on, associated to ra0.
void online_client(const Router &r)
{
    std::string t = "MAC=" + kMac + "\nID=-1\nMachineName=tablet\nTimerOn=1\nScheduleOn=0\n"
                    "SetTime=2:00\n";
    for (int d = 0; d < 7; ++d)
        t += "Schedule" + std::to_string(d) + "=" + all_hours() + "\n";
    r.write("tmp/kidstimer/" + kMac + ".conf", t + "Valid=1\n");
    r.write("sim/wifi/ra0/stations", kMac + " -48 60\n");
}

TEST_F(Boot, OneKidsRunsInTheForegroundUnderTheSupervisor)
{
    ::Run run = boot(R"sh(
after_passes 1
pid=$(cat $inst/pid)
count
[ "$(kids_pids)" = "$pid" ] && echo "it is the command the supervisor started"
[ "$(cut -d' ' -f4 /proc/$pid/stat)" = "$(cat $inst/supervisor)" ] && echo "its parent is the supervisor"
tr '\0' ' ' </proc/$pid/cmdline | grep -o '/usr/sbin/kids -f'
after_passes 2
[ "$(cat $inst/pid)" = "$pid" ] && echo "still the same process"
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "kids running: 1\n"
              "it is the command the supervisor started\n"
              "its parent is the supervisor\n"
              "/usr/sbin/kids -f\n"
              "still the same process\n");
    // Enabled as a package install does: started at boot, stopped at shutdown.
    EXPECT_TRUE(r.exists("etc/rc.d/S95kids"));
    EXPECT_TRUE(r.exists("etc/rc.d/K10kids"));
    // Nothing but the init script makes the mark the daemon starts its
    // passes at.
    EXPECT_TRUE(r.exists("tmp/done"));
}

TEST_F(Boot, StopSavesTheCountsAndEndsTheDaemon)
{
    online_client(r);
    // While the client is online the usage file holds its count ahead of
    // time; the stop stores the exact count of the few seconds it was on.
    ::Run run = boot(R"sh(
after_passes 3
cp /etc/kidstimer/usage /tmp/usage.before
/etc/init.d/kids stop
until_ none_left
count
until_ eval '! /etc/init.d/kids running'
echo "not running"
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "kids running: 0\nnot running\n");
    expect_exact_below_ahead(r.read("tmp/usage.before"), r.read("etc/kidstimer/usage"));
}

TEST_F(Boot, RestartAndStartLeaveExactlyOneDaemon)
{
    ::Run run = boot(R"sh(
after_passes 1
old=$(cat $inst/pid)
/etc/init.d/kids restart
until_ pid_other_than $old
new=$p
echo "restart: another daemon"
count
after_passes 2
count
/etc/init.d/kids start
[ "$(cat $inst/pid)" = "$new" ] && echo "start: the same daemon"
count
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "restart: another daemon\nkids running: 1\nkids running: 1\n"
              "start: the same daemon\nkids running: 1\n");
}

// The system's respawn settings (a bare `procd_set_param respawn`).
void respawn_settings(const Router &r, const std::string &options)
{
    r.write("etc/config/system", "\nconfig system\n\toption hostname 'router'\n\n"
                                 "config service\n" + options);
}

TEST_F(Boot, KilledDaemonIsStartedAgain)
{
    respawn_settings(r, "\toption respawn_timeout '1'\n");
    ::Run run = boot(R"sh(
after_passes 1
old=$(cat $inst/pid)
kill -KILL $old
until_ pid_other_than $old
after_passes 1
count
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "kids running: 1\n");
}

TEST_F(Boot, DaemonCrashingAgainAndAgainIsGivenUp)
{
    // At the crash after `retry` respawns in a row (retry + 1 runs), each
    // run shorter than `threshold`, the supervisor gives the instance up.
    respawn_settings(r, "\toption respawn_timeout '0'\n\toption respawn_retry '2'\n");
    ::Run run = boot(R"sh(
after_passes 1
p=$(cat $inst/pid)
for run in 1 2; do
    kill -KILL $p
    until_ pid_other_than $p
done
echo "runs: 3"
[ -e $inst/given_up ] || echo "not given up"
kill -KILL $p
until_ eval '! /etc/init.d/kids running'
[ -e $inst/given_up ] && echo "given up"
count
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "runs: 3\nnot given up\ngiven up\nkids running: 0\n");
}

TEST_F(Boot, ReloadAfterCommitOfKidsconfRestartsWithTheNewSettings)
{
    // The sample router's kidsconf has both switches on.
    ::Run run = boot(R"sh(
after_passes 1
old=$(cat $inst/pid)
cat /tmp/kidstimer/global_settings
/etc/init.d/kids reload
[ "$(cat $inst/pid)" = "$old" ] && echo "reload, kidsconf unchanged: the same daemon"
echo '# a comment' >>/etc/config/kidsconf
reload_config
[ "$(cat $inst/pid)" = "$old" ] && echo "reload_config, the same settings: the same daemon"
uci set kidsconf.global.global_TimerEnabled=0
uci commit kidsconf
reload_config
until_ pid_other_than $old
new=$p
echo "reload_config after the commit: another daemon"
after_passes 1
cat /tmp/kidstimer/global_settings
uci set kidsconf.global.global_ScheduleEnabled=0
uci commit kidsconf
/etc/init.d/kids reload
until_ pid_other_than $new
echo "reload after the commit: another daemon"
after_passes 1
cat /tmp/kidstimer/global_settings
count
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "TimerOn=1\nScheduleOn=1\n"
              "reload, kidsconf unchanged: the same daemon\n"
              "reload_config, the same settings: the same daemon\n"
              "reload_config after the commit: another daemon\n"
              "TimerOn=0\nScheduleOn=1\n"
              "reload after the commit: another daemon\n"
              "TimerOn=0\nScheduleOn=0\n"
              "kids running: 1\n");
}

TEST_F(Boot, BareRespawnTakesTheSystemsSettings)
{
    struct Case {
        std::string options;  // of the system's service section
        std::string respawn;  // the instance's respawn parameter
    } cases[] = {
        {"", "'3600' '5' '5' "},
        {"\toption respawn_threshold '60'\n\toption respawn_retry '0'\n", "'60' '5' '0' "},
        {"\toption respawn_threshold '120'\n\toption respawn_timeout '2'\n"
         "\toption respawn_retry '9'\n",
         "'120' '2' '9' "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        Router r;
        respawn_settings(r, c.options);
        ::Run run = r.boot({"sh", "-c", kHelpers + "cat $inst/p.respawn"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.respawn);
    }
}

TEST_F(Boot, InitScriptActionsAsOnTheRouter)
{
    // start and stop return before the process has started or ended:
    // whoever needs it waits for it.
    ::Run run = boot(R"sh(
until_ eval '[ -n "$(kids_pids)" ]'
until_ eval '/etc/init.d/kids status >/dev/null'
/etc/init.d/kids status; echo "status: $?"
/etc/init.d/kids enabled && echo "enabled"
/etc/init.d/kids info | sed -n '1p; /command/p'
/etc/init.d/kids frobnicate >/tmp/help; echo "unknown action: $? $(grep -c . /tmp/help) lines"
head -1 /tmp/help
grep -o '^	status' /tmp/help
/etc/init.d/kids stop
/etc/init.d/kids status; echo "status: $?"
until_ none_left
rm /etc/rc.d/K10kids
/etc/init.d/kids enabled || echo "the start link alone: not enabled"
/etc/init.d/kids trace
until_ eval '[ -n "$(kids_pids)" ]'
count
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "running\nstatus: 0\n"
              "enabled\n"
              "instance1:\n"
              "    command '/usr/sbin/kids' '-f' \n"
              "unknown action: 1 13 lines\n"
              "Syntax: /etc/init.d/kids [command]\n"
              "\tstatus\n"
              "inactive\nstatus: 3\n"
              "the start link alone: not enabled\n"
              "kids running: 1\n");
}

TEST_F(Boot, UpgradeHookSavesTheExactCountsBeforeTheBackup)
{
    online_client(r);
    // sysupgrade sources /lib/upgrade/*.sh and runs the functions named in
    // sysupgrade_init_conffiles, then copies the kept files: here a backup
    // alone (sysupgrade -b), after which kids runs again. (The router's /lib
    // is the machine's: the hook is read from /tmp.)
    r.write("tmp/upgrade/kids.sh", source("firmware/kids.upgrade"));
    ::Run run = boot(R"sh(
after_passes 3
old=$(cat $inst/pid)
cp /etc/kidstimer/usage /tmp/usage.before
sh -c '. /tmp/upgrade/kids.sh
for f in $sysupgrade_init_conffiles; do $f; done
killall -0 kids || echo "no kids at the backup"
cp /etc/kidstimer/usage /tmp/usage.backup'
until_ pid_other_than $old
echo "kids started again after sysupgrade"
after_passes 1
count
)sh");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "no kids at the backup\nkids started again after sysupgrade\nkids running: 1\n");
    expect_exact_below_ahead(r.read("tmp/usage.before"), r.read("tmp/usage.backup"));
    EXPECT_EQ(r.read("lib/upgrade/kids.sh"), source("firmware/kids.upgrade"));
}

TEST_F(Boot, InstallsTheImageFilesAndKeepsTheUsersKidsconf)
{
    // A router without kidsconf gets the default; one with its own keeps it.
    r.remove("etc/config/kidsconf");
    ::Run run = r.boot({"cat", "/etc/config/kidsconf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, source("firmware/kidsconf"));
    EXPECT_EQ(run.out,
              "\nconfig global 'global'\n"
              "\toption global_TimerEnabled '0'\n"
              "\toption global_ScheduleEnabled '0'\n");
    EXPECT_EQ(r.read("lib/upgrade/keep.d/kids"), "/etc/kidstimer/\n");
    EXPECT_EQ(r.read("etc/init.d/kids"), source("firmware/kids.init"));
    EXPECT_TRUE(r.exists("usr/sbin/kids"));
    EXPECT_TRUE(r.exists("usr/sbin/wavecfg"));

    const std::string own = "\nconfig global 'global'\n\toption global_TimerEnabled '1'\n"
                            "\toption global_ScheduleEnabled '0'\n";
    r.write("etc/config/kidsconf", own);
    run = r.boot({"true"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(r.read("etc/config/kidsconf"), own);
}

TEST_F(Boot, ExitStatusIsTheCommands)
{
    EXPECT_EQ(r.boot({"sh", "-c", "exit 7"}).status, 7);
    EXPECT_EQ(r.boot({"no-such-command"}).status, 127);
    // A folder that is not a router is not booted.
    EXPECT_EQ(host("'" ROUTERSIM "' boot '" + r.path("etc") + "' true").status, 2);
}

// --- command lines ---------------------------------------------------------

TEST(CommandLine, HelpAndVersionPrintAndStartNothing)
{
    struct Case {
        std::vector<std::string> argv;
        std::string out;
    } cases[] = {
        {{"kids", "--help"},
         "usage: kids [-f] [no_timer]   the daemon; -f: in the foreground\n"
         "       kids init | save MAC | load MAC | --help | --version\n"
         "       kids pause CHILD [MINUTES] | resume CHILD | extra CHILD MINUTES\n"},
        {{"kids", "--version"}, "kids " + kVersion + "\n"},
        {{"wavecfg", "--version"}, "wavecfg " + kVersion + "\n"},
    };
    for (const auto &c : cases) {
        Router r;
        r.write("tmp/done", "");
        ::Run run = r.run(c.argv);
        SCOPED_TRACE(c.argv[0] + " " + c.argv[1]);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(r.read("dev/console"), "");
        EXPECT_EQ(r.read("sim/log"), "");
        EXPECT_FALSE(r.exists("tmp/kidstimer/global_settings"));
    }
}

TEST(CommandLine, DaemonWithDashFStaysTheProcessItsStarterWaitsFor)
{
    // Without -f the first argument "-f" started a detached daemon; now the
    // started process is the daemon, and the words after -f mean what they
    // meant before.
    Router r;
    r.write("tmp/done", "");
    ::Run run = r.run({"sh", "-c", kHelpers + R"sh(
kids -f &
pid=$!
after_passes 2
kill -0 $pid && echo "kids -f: the started process runs the passes"
kill -TERM $pid
wait $pid
echo "ended by SIGTERM with status $?"
kids -f no_timer 2>/tmp/err &
pid=$!
until_ grep -q 'no timer' /tmp/err
kill -0 $pid && echo "kids -f no_timer: the started process, loop off"
kill -TERM $pid
wait $pid
echo "ended by SIGTERM with status $?"
)sh"},
                    "", {"SIM_REQUEST_LOG=/tmp/requests"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "kids -f: the started process runs the passes\n"
              "ended by SIGTERM with status 0\n"
              "kids -f no_timer: the started process, loop off\n"
              "ended by SIGTERM with status 0\n");
}

// --- install, package recipe, footprint ------------------------------------

// Every file and folder under dir: type, mode and path, sorted, then the
// bytes of each file.
std::string tree(const std::string &dir)
{
    ::Run list = host("cd '" + dir + "' && find . -mindepth 1 -printf '%y %m %p\\n' | sort && "
                    "find . -type f | sort | xargs md5sum");
    EXPECT_EQ(list.status, 0) << list.err;
    return list.out;
}

struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/firmwaretest.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { host("rm -rf '" + dir + "'"); }
};

TEST(Install, LaysOutTheRouterImage)
{
    Scratch s;
    ::Run run = host("umask 022 && DESTDIR='" + s.dir + "/root' cmake --install '" ROUTERSIM_BUILD
                   "' --prefix /usr >/dev/null");
    ASSERT_EQ(run.status, 0) << run.err;
    ::Run list = host("cd '" + s.dir + "/root' && find . -mindepth 1 -printf '%y %m %p\\n' | sort");
    EXPECT_EQ(list.out,
              "d 755 ./etc\n"
              "d 755 ./etc/config\n"
              "d 755 ./etc/init.d\n"
              "d 755 ./lib\n"
              "d 755 ./lib/upgrade\n"
              "d 755 ./lib/upgrade/keep.d\n"
              "d 755 ./usr\n"
              "d 755 ./usr/sbin\n"
              "f 600 ./etc/config/kidsconf\n"
              "f 644 ./etc/kids.nft\n"
              "f 644 ./lib/upgrade/keep.d/kids\n"
              "f 644 ./lib/upgrade/kids.sh\n"
              "f 755 ./etc/init.d/kids\n"
              "f 755 ./usr/sbin/kids\n"
              "f 755 ./usr/sbin/wavecfg\n");
    // Any other prefix keeps everything under it.
    run = host("umask 022 && cmake --install '" ROUTERSIM_BUILD "' --prefix '" + s.dir +
               "/staged' >/dev/null && cd '" + s.dir + "/staged' && find . -type f | sort");
    EXPECT_EQ(run.out,
              "./etc/config/kidsconf\n./etc/init.d/kids\n./etc/kids.nft\n./lib/upgrade/keep.d/kids\n"
              "./lib/upgrade/kids.sh\n"
              "./sbin/kids\n./sbin/wavecfg\n");
}

TEST(Install, PackageRecipeInstallsWhatCmakeInstalls)
{
    Scratch s;
    const std::string stub = std::string(SOURCE_DIR) + "/tests/e2e/sdk_stub";
    const std::string make = "make -s -f '" SOURCE_DIR "/firmware/openwrt/Makefile' TOPDIR='" +
                             stub + "' INCLUDE_DIR='" + stub + "' PKG_BUILD_DIR='" SOURCE_DIR
                             "' PKG_INSTALL_DIR='" + s.dir + "/cmake' ";
    ::Run run = host("umask 022 && DESTDIR='" + s.dir + "/cmake' cmake --install '" ROUTERSIM_BUILD
                   "' --prefix /usr >/dev/null && " + make + "ROOT='" + s.dir +
                   "/package' install");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tree(s.dir + "/package"), tree(s.dir + "/cmake"));

    run = host(make + "conffiles");
    EXPECT_EQ(run.out, "wavecfg: \nkids: /etc/config/kidsconf\n") << run.err;
    // The packages of the platform's libraries are the recipe's alone: the
    // SDK's package scan never sees a make command line.
    for (const std::string vars : {"", "WAVE_UCI_PACKAGE=libother WAVE_UTILS_PACKAGE=libother "}) {
        run = host(make + vars + "depends");
        EXPECT_EQ(run.out, "wavecfg: +libutils\nkids: +libuciutils\n") << vars << run.err;
    }
    run = host(make + "SOURCE_DATE_EPOCH=1781049600 WAVE_UCI_LIBRARY=uci_vendor "
                      "WAVE_UTILS_LIBRARY=/opt/sdk/lib/libutils.so options");
    EXPECT_EQ(run.out,
              "-DWAVE_PLATFORM=router -DWAVE_TESTS=OFF -DKIDS_CLOCK_FLOOR=1781049600 "
              "-DWAVE_MIPS16=OFF -DWAVE_PIE=OFF "
              "-DWAVE_UCI_LIBRARY=uci_vendor -DWAVE_UTILS_LIBRARY=/opt/sdk/lib/libutils.so\n")
        << run.err;
}

// The recipe in an SDK: its folder linked in as package/wavecfg-kids, make
// run in that folder as the SDK runs it, with the stub of the SDK's make
// functions. The repository is a small one of its own, with a history and a
// build folder, and a patch beside the recipe.
struct Sdk : Scratch {
    std::string make;
    Sdk()
    {
        const std::string stub = std::string(SOURCE_DIR) + "/tests/e2e/sdk_stub";
        ::Run run = host(
            "set -e; cd '" + dir + "'; mkdir -p repo/kids repo/.git repo/build repo/firmware/openwrt/patches "
            "sdk/package; cp '" SOURCE_DIR "/firmware/openwrt/Makefile' repo/firmware/openwrt/; "
            "echo 'project(x)' >repo/CMakeLists.txt; echo 'add_executable(kids main.cpp)' "
            ">repo/kids/CMakeLists.txt; printf 'int main()\\n{\\n}\\n' >repo/kids/main.cpp; "
            ": >repo/.git/HEAD; : >repo/build/CMakeCache.txt; "
            "printf -- '--- a/kids/main.cpp\\n+++ b/kids/main.cpp\\n@@ -1,3 +1,4 @@\\n int main()\\n {\\n"
            "+    return 3;\\n }\\n' >repo/firmware/openwrt/patches/001-three.patch; "
            "ln -s ../../repo/firmware/openwrt sdk/package/wavecfg-kids");
        EXPECT_EQ(run.status, 0) << run.err;
        make = "make -s -C '" + dir + "/sdk/package/wavecfg-kids' TOPDIR='" + stub + "' INCLUDE_DIR='" +
               stub + "' PKG_BUILD_DIR='" + dir + "/build_dir' ";
    }
    std::string built() const
    {
        return host("cd '" + dir + "/build_dir' && find . -type f ! -name '.*_*' | sort && cat kids/main.cpp").out;
    }
};

TEST(Recipe, PrepareCopiesTheLinkedTreeAppliesPatchesAndFollowsEverySourceFile)
{
    Sdk sdk;
    ::Run run = host(sdk.make + "prepare");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tree = "./CMakeLists.txt\n./firmware/openwrt/Makefile\n"
                             "./firmware/openwrt/patches/001-three.patch\n./kids/CMakeLists.txt\n"
                             "./kids/main.cpp\n";
    EXPECT_EQ(sdk.built(), tree + "int main()\n{\n    return 3;\n}\n");
    // Unchanged sources: nothing is prepared again.
    host("echo '// built' >>'" + sdk.dir + "/build_dir/kids/main.cpp'");
    ASSERT_EQ(host(sdk.make + "prepare").status, 0);
    EXPECT_EQ(sdk.built(), tree + "int main()\n{\n    return 3;\n}\n// built\n");
    // A change to a source file anywhere in the tree prepares it again.
    host("echo '# changed' >>'" + sdk.dir + "/repo/kids/CMakeLists.txt'");
    run = host(sdk.make + "prepare");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sdk.built(), tree + "int main()\n{\n    return 3;\n}\n");
    EXPECT_EQ(host("cat '" + sdk.dir + "/build_dir/kids/CMakeLists.txt'").out,
              "add_executable(kids main.cpp)\n# changed\n");
}

TEST(Recipe, ConfigureFollowsTheSdksDateMips16AndPie)
{
    Sdk sdk;
    const std::string tail = "-DWAVE_UCI_LIBRARY=uciutils -DWAVE_UTILS_LIBRARY=utils " + sdk.dir + "/build_dir\n";
    struct Case {
        std::string vars;  // the SDK's, on make's command line
        std::string line;  // the cmake line, "" when not configured again
    } cases[] = {
        // Run in the package's folder alone: no SOURCE_DATE_EPOCH.
        {"", "cmake -DCMAKE_C_FLAGS='-Os -pipe' -DWAVE_PLATFORM=router -DWAVE_TESTS=OFF "
             "-DKIDS_CLOCK_FLOOR=1772323200 -DWAVE_MIPS16=OFF -DWAVE_PIE=OFF " + tail},
        {"", ""},
        {"SOURCE_DATE_EPOCH=1781049600",
         "cmake -DCMAKE_C_FLAGS='-Os -pipe' -DWAVE_PLATFORM=router -DWAVE_TESTS=OFF "
         "-DKIDS_CLOCK_FLOOR=1781049600 -DWAVE_MIPS16=OFF -DWAVE_PIE=OFF " + tail},
        // MIPS16e through the build's own flags, not the SDK's.
        {"SOURCE_DATE_EPOCH=1781049600 CONFIG_USE_MIPS16=y",
         "cmake -DCMAKE_C_FLAGS='-Os -pipe' -DWAVE_PLATFORM=router -DWAVE_TESTS=OFF "
         "-DKIDS_CLOCK_FLOOR=1781049600 -DWAVE_MIPS16=ON -DWAVE_PIE=OFF " + tail},
        {"SOURCE_DATE_EPOCH=1781049600 CONFIG_USE_MIPS16=y", ""},
        // PIE for the core packages alone leaves this one out.
        {"SOURCE_DATE_EPOCH=1781049600 CONFIG_USE_MIPS16=y CONFIG_PKG_ASLR_PIE_REGULAR=y", ""},
        {"SOURCE_DATE_EPOCH=1781049600 CONFIG_USE_MIPS16=y CONFIG_PKG_ASLR_PIE_ALL=y",
         "cmake -DCMAKE_C_FLAGS='-Os -pipe' -DWAVE_PLATFORM=router -DWAVE_TESTS=OFF "
         "-DKIDS_CLOCK_FLOOR=1781049600 -DWAVE_MIPS16=ON -DWAVE_PIE=ON " + tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vars);
        ::Run run = host(sdk.make + c.vars + " configure");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.line);
    }
}

TEST(Recipe, PrepareRefusesAFolderThatIsNotTheRepository)
{
    // A copy of the recipe's folder alone does not know the repository.
    Sdk sdk;
    host("cd '" + sdk.dir + "' && rm sdk/package/wavecfg-kids && cp -r repo/firmware/openwrt "
         "sdk/package/wavecfg-kids");
    ::Run run = host(sdk.make + "prepare");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("is not the wavecfg-kids repository: set WAVE_SOURCE_DIR"), std::string::npos)
        << run.err;
    run = host(sdk.make + "WAVE_SOURCE_DIR='" + sdk.dir + "/repo' prepare");
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Footprint, SizeScriptUsesTheToolsOfTheBuildsToolchain)
{
    // A build whose cache names a toolchain of its own: wrappers that log,
    // then run this build's real tools.
    Scratch s;
    const std::string cache = std::string(ROUTERSIM_BUILD) + "/CMakeCache.txt";
    ::Run run = host(
        "set -e; cd '" + s.dir + "'; mkdir -p tc build/bin; cp '" ROUTERSIM_BUILD
        "/bin/kids' build/bin/; "
        "strip=$(sed -n 's/^CMAKE_STRIP:[A-Z]*=//p' '" + cache + "'); "
        "readelf=$(sed -n 's/^CMAKE_READELF:[A-Z]*=//p' '" + cache + "'); "
        "for t in strip:$strip size:${strip%strip}size readelf:$readelf; do "
        "  printf '#!/bin/sh\\necho \"${0##*/}\" >>%s/tc/log\\nexec %s \"$@\"\\n' \"$PWD\" "
        "\"${t#*:}\" >tc/fake-linux-${t%%:*}; chmod +x tc/fake-linux-${t%%:*}; done; "
        "printf 'CMAKE_STRIP:FILEPATH=%s/tc/fake-linux-strip\\nCMAKE_READELF:FILEPATH=%s/tc/"
        "fake-linux-readelf\\n' \"$PWD\" \"$PWD\" >build/CMakeCache.txt; "
        "'" SOURCE_DIR "/scripts/size.sh' build >out || true; "
        "grep -c '^kids ' out; sort -u tc/log");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\nfake-linux-readelf\nfake-linux-size\nfake-linux-strip\n") << run.err;
}

}  // namespace
