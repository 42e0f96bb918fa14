// wavecfg when the router lets it down: the settings device missing or
// failing part-way, outside programs missing, and two runs changing the same
// block at once. Faults come from the simulated router's sim/faults file.
// Each test checks what the run reports and that nothing written before is
// lost.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"

namespace {

// What both blocks held before the faulty run, in memory and flash.
const Entries kOld2860 = {{"SSID1", "Before-2.4G"}, {"BssidNum", "1"}, {"CountryCode", "DE"}};
const Entries kOldRtdev = {{"SSID1", "Before-5G"}, {"BssidNum", "1"}};

void set_old_blocks(const Router &r)
{
    r.set_block("2860", kOld2860);
    r.set_block("rtdev", kOldRtdev);
}

// The same, each image's entries in name order: runs at once may create
// names in either order, which loses nothing.
Blocks sorted_blocks_of(const Router &r)
{
    Blocks b = blocks_of(r);
    for (Entries *e : {&b.mem2860, &b.flash2860, &b.memRtdev, &b.flashRtdev})
        std::sort(e->begin(), e->end());
    return b;
}

// A line repeated `count` times.
std::string times(const std::string &line, size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; i++)
        s += line;
    return s;
}

// What `wavecfg qcawifi` leaves when nothing fails, from the old blocks, and
// the device requests it makes.
struct Outcome {
    Blocks blocks;
    Lines requests;
};

Outcome fault_free_qcawifi()
{
    Router r;
    set_old_blocks(r);
    ::Run run = r.run({"wavecfg", "qcawifi"}, "", {"SIM_REQUEST_LOG=/tmp/requests"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    return {blocks_of(r), lines_of(r.read("tmp/requests"))};
}

const Outcome &fault_free()
{
    static const Outcome outcome = fault_free_qcawifi();
    return outcome;
}

// The value of `name` in an image, "" when absent.
std::string value_of(const Entries &e, const std::string &name)
{
    for (const auto &[n, v] : e)
        if (n == name)
            return v;
    return "";
}

TEST(DeviceFaults, MissingDeviceReportsEachRequestAndCreatesNothing)
{
    const std::vector<std::vector<std::string>> commands = {
        {"wavecfg", "qcawifi"}, {"wavecfg", "basic", "2_4G"}, {"wavecfg", "security", "5G"}};
    for (const auto &argv : commands) {
        SCOPED_TRACE(argv[1]);
        Router r;
        host("rm -rf '" + r.path("sim/nvram") + "'");
        ::Run run = r.run(argv);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(r.read("dev/console"), "");
        Lines err = lines_of(run.err);
        ASSERT_FALSE(err.empty());
        for (const auto &line : err)
            EXPECT_EQ(line, "/dev/apsoc_nvram: No such file or directory");
        EXPECT_FALSE(r.exists("sim/nvram"));
    }
}

// One request fails; the run reports it and goes on. A failed commit leaves
// flash as it was, a failed write the old value in memory and flash.
TEST(DeviceFaults, FailedRequestKeepsWhatItWouldHaveReplaced)
{
    const Entries &fresh = fault_free().blocks.flash2860;
    ASSERT_NE(value_of(fresh, "SSID1"), value_of(kOld2860, "SSID1"));
    const struct {
        const char *fault;
        void (*expect)(Blocks &);
    } cases[] = {
        {"0x1004 2860\n", [](Blocks &b) { b.flash2860 = kOld2860; }},
        {"0x1003 2860 SSID1\n",
         [](Blocks &b) {
             for (Entries *e : {&b.mem2860, &b.flash2860})
                 for (auto &[n, v] : *e)
                     if (n == "SSID1")
                         v = value_of(kOld2860, "SSID1");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        Router r;
        set_old_blocks(r);
        r.write("sim/faults", c.fault);
        ::Run run = r.run({"wavecfg", "qcawifi"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "ioctl: Input/output error\n");
        EXPECT_EQ(run.out, "");
        Blocks want = fault_free().blocks;
        c.expect(want);
        EXPECT_EQ(blocks_of(r), want);
    }
}

// The device stops answering half-way through the first radio, before any
// commit: memory holds what was written until then, flash what it held.
TEST(DeviceFaults, DeviceGoneHalfWayLeavesFlashAsItWas)
{
    const Lines &requests = fault_free().requests;
    auto commit = std::find(requests.begin(), requests.end(), "0x1004 0");
    ASSERT_NE(commit, requests.end());
    size_t served = static_cast<size_t>(commit - requests.begin()) / 2;

    Router r;
    set_old_blocks(r);
    r.write("sim/faults", "open /dev/apsoc_nvram " + std::to_string(served) + "\n");
    ::Run run = r.run({"wavecfg", "qcawifi"}, "", {"SIM_REQUEST_LOG=/tmp/requests"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines_of(r.read("tmp/requests")),
              Lines(requests.begin(), requests.begin() + static_cast<long>(served)));
    // Every request after those fails at the open; the failed loads of
    // block 1 add one each.
    Lines err = lines_of(run.err);
    EXPECT_GT(err.size(), requests.size() - served);
    EXPECT_EQ(run.err, times("/dev/apsoc_nvram: Input/output error\n", err.size()));

    EXPECT_EQ(r.block("2860", true), kOld2860);
    EXPECT_EQ(r.block("rtdev", true), kOldRtdev);
    EXPECT_EQ(r.block("rtdev"), kOldRtdev);
    // Memory of 2860: the old names, then the new names written before the
    // device went away, in the order they were first written.
    Lines want;
    for (const auto &[n, v] : kOld2860)
        want.push_back(n);
    for (size_t i = 0; i < served; i++) {
        if (requests[i].rfind("0x1003 0 ", 0) != 0)
            continue;
        std::string name = requests[i].substr(9);
        if (std::find(want.begin(), want.end(), name) == want.end())
            want.push_back(name);
    }
    Lines got;
    for (const auto &[n, v] : r.block("2860"))
        got.push_back(n);
    EXPECT_EQ(got, want);
    EXPECT_GT(got.size(), kOld2860.size());
}

// Without `uci` every option would read as missing and overwrite good
// settings with defaults: no command that reads UCI runs then.
TEST(ProgramFaults, UciMissingChangesNothing)
{
    const std::vector<std::vector<std::string>> commands = {
        {"wavecfg", "qcawifi"},
        {"wavecfg", "basic", "2_4G"},
        {"wavecfg", "security", "5G"},
        {"wavecfg", "init"},
        {"wavecfg", "wps", "2_4G", "pbc_start"},
        {"wavecfg", "mp", "macaddress", "2.4G", "00:11:22:33:44:55"},
        {"wavecfg", "clients", "2_4G"}};
    for (const auto &argv : commands) {
        SCOPED_TRACE(argv[1]);
        Router r;
        set_old_blocks(r);
        r.write("sim/faults", "missing uci\n");
        ::Run run = r.run(argv, "", {"SIM_REQUEST_LOG=/tmp/requests"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "wavecfg: uci: not found, nothing done\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(r.read("tmp/requests"), "");
        EXPECT_EQ(r.read("sim/log"), "");
        EXPECT_EQ((Blocks{kOld2860, kOld2860, kOldRtdev, kOldRtdev}), blocks_of(r));
    }
    // The usage text needs no UCI.
    Router r;
    r.write("sim/faults", "missing uci\n");
    ::Run run = r.run({"wavecfg"});
    EXPECT_EQ(run.err, "");
    EXPECT_NE(r.read("dev/console"), "");
}

// Commands that read no UCI (the factory settings from their arguments, a
// station count by interface name, clearing the blocks, the UUID) and the
// usage texts of the families do without `uci` what they do with it.
TEST(ProgramFaults, UciMissingLeavesCommandsWithoutUciAlone)
{
    const std::vector<std::vector<std::string>> commands = {
        {"wavecfg", "mp", "country", "0x3A"},
        {"wavecfg", "mp", "channel", "5G", "3"},
        {"wavecfg", "clients", "ra0"},
        {"wavecfg", "default"},
        {"wavecfg", "wps", "5G", "uuid", "00:11:22:33:44:55"},
        {"wavecfg", "wps", "5G"},
        {"wavecfg", "stainfo"}};
    Router with, without;
    without.write("sim/faults", "missing uci\n");
    for (const Router *r : {&with, &without})
        r->write("sim/wifi/ra0/stations", "3c:22:fb:10:20:31 -48 1\n");
    for (const auto &argv : commands) {
        SCOPED_TRACE(argv[1] + " " + argv.back());
        for (const Router *r : {&with, &without}) {
            set_old_blocks(*r);
            for (const char *f : {"dev/console", "sim/log", "tmp/requests"})
                r->write(f, "");
        }
        ::Run a = with.run(argv, "", {"SIM_REQUEST_LOG=/tmp/requests"});
        ::Run b = without.run(argv, "", {"SIM_REQUEST_LOG=/tmp/requests"});
        EXPECT_EQ(b.status, 0);
        EXPECT_EQ(b.err, "");
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(without.read("dev/console"), with.read("dev/console"));
        EXPECT_EQ(without.read("tmp/requests"), with.read("tmp/requests"));
        EXPECT_EQ(without.log(), with.log());
        EXPECT_EQ(blocks_of(without), blocks_of(with));
    }
}

// iwpriv and the authenticators are started through the shell; without
// iwpriv the shell says so and init still refreshes the settings.
TEST(ProgramFaults, IwprivMissingLosesNoSetting)
{
    Router with, without;
    const Entries wps = {{"WscModeOption", "7"}, {"AuthMode", "WPA2PSK;OPEN"},
                         {"IEEE8021X", "0;0"}, {"BssidNum", "2"}};
    for (const Router *r : {&with, &without})
        r->set_block("2860", wps);
    without.write("sim/faults", "missing iwpriv\n");
    with.run({"wavecfg", "init"});
    ::Run b = without.run({"wavecfg", "init"});
    EXPECT_EQ(b.status, 0);
    EXPECT_NE(b.err.find("iwpriv: not found"), std::string::npos) << b.err;
    EXPECT_EQ(blocks_of(without), blocks_of(with));
    Lines log_with = with.log(), log_without = without.log();
    auto iwpriv = [](const std::string &l) { return l.rfind("iwpriv ", 0) == 0; };
    ASSERT_TRUE(std::any_of(log_with.begin(), log_with.end(), iwpriv));
    log_with.erase(std::remove_if(log_with.begin(), log_with.end(), iwpriv), log_with.end());
    EXPECT_EQ(log_without, log_with);
}

// The station dump comes through dmesg; without it the report is the one of a
// driver that wrote no dump: every station, with the table's own values.
TEST(ProgramFaults, DmesgMissingReportsStationsWithoutTheDump)
{
    Router with_dump, without_dmesg, without_dump;
    for (const Router *r : {&with_dump, &without_dmesg, &without_dump})
        r->write("sim/wifi/ra0/stations", "3c:22:fb:10:20:31 -48 3725\n");
    for (const Router *r : {&with_dump, &without_dmesg})
        r->write("sim/wifi/ra0/stainfo",
                 "0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/300\n");
    without_dmesg.write("sim/faults", "missing dmesg\n");
    ::Run a = with_dump.run({"wavecfg", "stainfo", "2_4G"});
    ::Run b = without_dmesg.run({"wavecfg", "stainfo", "2_4G"});
    ::Run c = without_dump.run({"wavecfg", "stainfo", "2_4G"});
    EXPECT_EQ(b.status, 0);
    EXPECT_NE(b.out, a.out);
    EXPECT_EQ(b.out, c.out);
    EXPECT_NE(b.out.find("\"macaddr\":\"3C:22:FB:10:20:31\""), std::string::npos) << b.out;
}

// Measured before the settings lock: 3 of 10 such runs on empty blocks lost
// the third SSID's list elements. Each run must now leave what one of the
// two orders leaves.
TEST(Concurrency, QcawifiAlongsideSecurityLosesNothing)
{
    const std::string serial[] = {"wavecfg qcawifi; wavecfg security 2_4G",
                                  "wavecfg security 2_4G; wavecfg qcawifi"};
    std::vector<Blocks> allowed;
    for (const auto &cmd : serial) {
        Router r;
        ASSERT_EQ(r.run({"sh", "-c", cmd}).status, 0);
        allowed.push_back(sorted_blocks_of(r));
    }
    ASSERT_NE(value_of(allowed[0].mem2860, "AuthMode"), "");

    // Fewer runs under the emulator, where each takes a good many seconds;
    // the native build makes the count that shows a loss.
    const int runs = std::string(ROUTERSIM_ARCH).empty() ? 10 : 3;
    Router r;
    for (int run = 0; run < runs; run++) {
        SCOPED_TRACE(run);
        for (const char *f : {"2860", "2860.flash", "rtdev", "rtdev.flash"})
            r.remove(std::string("sim/nvram/") + f);
        ASSERT_EQ(r.run({"sh", "-c", "wavecfg qcawifi & wavecfg security 2_4G & wait"}).status, 0);
        Blocks got = sorted_blocks_of(r);
        EXPECT_TRUE(got == allowed[0] || got == allowed[1]);
    }
}

// `default` has ralink_init clear both blocks under the settings lock: a
// `qcawifi` at the same time writes its blocks wholly before the clear or
// wholly after it. `default` starts once `qcawifi` has begun writing block
// 2860, the moment a clear outside the lock cuts it in two.
TEST(Concurrency, QcawifiAlongsideDefaultEndsAsOneRunAfterTheOther)
{
    const std::string serial[] = {"wavecfg qcawifi; wavecfg default",
                                  "wavecfg default; wavecfg qcawifi"};
    std::vector<Blocks> allowed;
    for (const auto &cmd : serial) {
        Router r;
        set_old_blocks(r);
        ASSERT_EQ(r.run({"sh", "-c", cmd}).status, 0);
        allowed.push_back(sorted_blocks_of(r));
    }
    ASSERT_EQ(allowed[0], (Blocks{}));
    ASSERT_NE(allowed[1], (Blocks{}));

    const std::string pair = "wavecfg qcawifi & "
                             "until grep -q '^0x1003 0 ' /tmp/requests 2>/dev/null; do sleep 0.01; done; "
                             "wavecfg default; wait";
    const int runs = std::string(ROUTERSIM_ARCH).empty() ? 3 : 1;
    Router r;
    for (int run = 0; run < runs; run++) {
        SCOPED_TRACE(run);
        set_old_blocks(r);
        r.remove("tmp/requests");
        ASSERT_EQ(r.run({"sh", "-c", pair}, "", {"SIM_REQUEST_LOG=/tmp/requests"}).status, 0);
        Blocks got = sorted_blocks_of(r);
        EXPECT_TRUE(got == allowed[0] || got == allowed[1]) << ::testing::PrintToString(got);
    }
}

}  // namespace
