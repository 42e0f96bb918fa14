// How wavecfg reads UCI: one `uci show PACKAGE` per package and run, started
// without a shell, answers its plain "uci get" reads; the rest still run
// through the shell. The processes each command starts, exactly, and what
// the reads see (staged changes, uci's own messages).
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"

namespace {

// "uci show PACKAGE" for a listing, the line of a "sh -c LINE", in start
// order; fails on any other process wavecfg itself started.
Lines started(const std::vector<Process> &procs)
{
    Lines out;
    for (size_t i = 1; i < procs.size(); ++i) {
        std::vector<Process> one = {procs[i]};
        Lines sh = shell_lines(one), listing = uci_listings(one);
        if (!sh.empty())
            out.push_back(sh[0]);
        else if (!listing.empty())
            out.push_back("uci show " + listing[0]);
        else
            out.push_back(procs[i].program.empty() ? "?" : procs[i].program[0]);
    }
    return out;
}

// The command lines of the shells' children are theirs: keep only the
// processes wavecfg started itself (listings and shells).
Lines own(const Lines &all)
{
    Lines out;
    for (const std::string &l : all)
        if (l.rfind("/", 0) != 0)
            out.push_back(l);
    return out;
}

// Each command on the sample router: the processes it starts, in order.
// `wavecfg qcawifi` started 210 (a shell and a uci per value) before its
// reads were answered from the listings.
TEST(UciReads, ProcessesOfEachCommandOnTheSampleRouter)
{
    ASSERT_EQ(host("command -v strace").status, 0) << "this test needs strace (Debian package strace)";
    struct Case {
        Lines args;
        Lines started;
        size_t processes;  // wavecfg's own included
    };
    const std::string pipeline = "uci show qcawifi | grep ";
    const std::string section = " | awk -F'.' '{print $2}'";
    const Case cases[] = {
        {{"qcawifi"}, {"uci show qcawifi", "uci show mp", "uci show tavro", "uci show network"}, 5},
        {{"basic", "2_4G"}, {"uci show wireless", "echo > /tmp/wlan_init"}, 3},  // echo: a builtin
        {{"security", "2_4G"}, {"uci show wireless"}, 2},
        {{"advance", "2_4G", "tx_power"}, {"uci show wireless"}, 2},
        {{"init"},
         {"uci show qcawifi", "iwpriv ra0 set WscConfMode=0", "killall rt2860apd",
          "iwpriv rai0 set WscConfMode=0", "killall rtinicapd"},
         10},  // each shell's program counts too
        {{"apclient", "repeater", "5G"}, {"uci show qcawifi"}, 2},
        {{"apclient", "converter", "2_4G"}, {"uci show qcawifi"}, 2},
        {{"apclient", "wds", "2_4G"}, {"uci show qcawifi"}, 2},
        // The section lookups are pipelines (each with its own `uci show`)
        // and the operation mode is read by the import's own routine: both
        // keep their shell.
        {{"wps_profile", "apcli_2g"},
         {"uci show qcawifi", pipeline + "apcli0" + section, "uci show qcawifi",
          pipeline + "apclii0" + section, "uci show qcawifi", "uci get tavro.system.rt_mode"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Router r;
        Lines argv = {"wavecfg"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto procs = traced(r, argv);
        ASSERT_TRUE(procs) << "strace cannot trace inside the simulated router";
        EXPECT_EQ(own(started(*procs)), c.started);
        if (c.processes) {
            EXPECT_EQ(procs->size(), c.processes);
        }
    }
}

// Staged changes are part of the listing, as they are of `uci get`: a set,
// a deleted option and a new list, none committed.
TEST(UciReads, StagedChangesAreRead)
{
    Router r;
    r.uci({"set", "qcawifi.wlan1.sta_ssid=staged-ssid"});
    r.uci({"set", "qcawifi.wlan1.sta_encryption=psk2+aes"});
    r.uci({"set", "qcawifi.wlan1.sta_key=staged-key"});
    r.uci({"delete", "qcawifi.wlan1.sta_channel"});
    r.uci({"add_list", "qcawifi.wlan0.vap0_maclist=00:11:22:33:44:55"});
    r.uci({"add_list", "qcawifi.wlan0.vap0_maclist=66:77:88:99:aa:bb"});
    r.uci({"set", "qcawifi.wlan0.vap0_macfilter=allow"});
    EXPECT_EQ(r.run({"wavecfg", "apclient", "repeater", "5G"}).status, 0);
    EXPECT_EQ(r.setting("rtdev", "ApCliSsid"), "staged-ssid");
    EXPECT_EQ(r.setting("rtdev", "ApCliAuthMode"), "WPA2PSK");
    EXPECT_EQ(r.setting("rtdev", "ApCliWPAPSK"), "staged-key");
    EXPECT_EQ(r.setting("rtdev", "Channel"), "");
    EXPECT_EQ(r.run({"wavecfg", "qcawifi"}).status, 0);
    EXPECT_EQ(r.setting("2860", "AccessPolicy0"), "1");
    EXPECT_EQ(r.setting("2860", "AccessControlList0"), "00:11:22:33:44:55;66:77:88:99:aa:bb");
}

// A missing option read without redirection shows uci's message on
// wavecfg's standard error, as before: that read still goes through the
// shell. With the redirection it reads as empty, silently.
TEST(UciReads, MissingOptionMessagesStay)
{
    Router r;
    r.uci({"delete", "qcawifi.wlan0.vap1_enable"});  // SSID pass reads it bare
    r.uci({"delete", "qcawifi.wlan1.ifprename"});    // init reads it bare
    r.uci({"delete", "qcawifi.wlan1.txpower"});      // read with 2>/dev/null
    ::Run q = r.run({"wavecfg", "qcawifi"});
    EXPECT_EQ(q.err, "uci: Entry not found\n");
    EXPECT_EQ(r.setting("rtdev", "TxPower"), "15");
    ::Run i = r.run({"wavecfg", "init"});
    EXPECT_EQ(i.err, "uci: Entry not found\n");
}

}  // namespace
