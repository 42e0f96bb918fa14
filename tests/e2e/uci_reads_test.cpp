// How wavecfg reads UCI: one "uci show PACKAGE 2>/dev/null" per package and
// run answers its plain "uci get" reads; the rest still run through the
// shell one by one. The processes each command starts, exactly, and what
// the reads see (staged changes, uci's own messages).
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"

namespace {

// Each command on the sample router: the processes it starts, in order.
// Each listing and each shell read is a shell and a uci. `wavecfg qcawifi`
// started 210 (a shell and a uci per value) before its reads were answered
// from the listings.
TEST(UciReads, ProcessesOfEachCommandOnTheSampleRouter)
{
    ASSERT_EQ(host("command -v strace").status, 0) << "this test needs strace (Debian package strace)";
    struct Case {
        Lines args;
        Lines shells;      // the line of each "sh -c LINE", in start order
        size_t processes;  // wavecfg's own included
    };
    const std::string pipeline = "uci show qcawifi | grep ";
    const std::string section = " | awk -F'.' '{print $2}'";
    const Case cases[] = {
        {{"qcawifi"},
         {"uci show qcawifi 2>/dev/null", "uci show mp 2>/dev/null", "uci show tavro 2>/dev/null",
          "uci show network 2>/dev/null"},
         9},
        {{"basic", "2_4G"}, {"uci show wireless 2>/dev/null", "echo > /tmp/wlan_init"}, 4},
        {{"security", "2_4G"}, {"uci show wireless 2>/dev/null"}, 3},
        {{"advance", "2_4G", "tx_power"}, {"uci show wireless 2>/dev/null"}, 3},
        {{"init"},
         {"uci show qcawifi 2>/dev/null", "iwpriv ra0 set WscConfMode=0", "killall rt2860apd",
          "iwpriv rai0 set WscConfMode=0", "killall rtinicapd"},
         11},
        {{"apclient", "repeater", "5G"}, {"uci show qcawifi 2>/dev/null"}, 3},
        {{"apclient", "converter", "2_4G"}, {"uci show qcawifi 2>/dev/null"}, 3},
        {{"apclient", "wds", "2_4G"}, {"uci show qcawifi 2>/dev/null"}, 3},
        // The section lookups are pipelines and the operation mode is read
        // by the import's own routine: both keep their shell.
        {{"wps_profile", "apcli_2g"},
         {"uci show qcawifi 2>/dev/null", pipeline + "apcli0" + section,
          pipeline + "apclii0" + section, "uci get tavro.system.rt_mode"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Router r;
        Lines argv = {"wavecfg"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto procs = traced(r, argv);
        ASSERT_TRUE(procs) << "strace cannot trace inside the simulated router";
        EXPECT_EQ(shell_lines(*procs), c.shells);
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
