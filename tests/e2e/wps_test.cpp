// wavecfg wps on the simulated router: push button in access-point and
// client operation, the PIN method with its checksum, the device PIN, the
// result file, the WPS switch and the UUID. Each test checks the console,
// standard output, the outside commands in order (sim/log) and both images
// of the settings blocks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"
#include "wps/wlan_wps.h"
#include "wps_run.h"

namespace {

// The stand-in logs its arguments joined by blanks: an empty name leaves none.
Lines ap_pbc(const std::string &ifname)
{
    std::string i = ifname.empty() ? "iwpriv" : "iwpriv " + ifname;
    return {i + " set WscConfMode=7", i + " set WscConfStatus=2", i + " set WscMode=2",
            i + " set WscGetConf=1"};
}

// Client push button on an apcli interface: the interface comes up and the client is turned off
// before the WPS mode is set, then turned on again before the SSID and the final WscGetConf.
Lines client_pbc(const std::string &ifname)
{
    return {"ifconfig " + ifname + " up",
            "iwpriv " + ifname + " set ApCliEnable=0",
            "iwpriv " + ifname + " set WscConfMode=1",
            "iwpriv " + ifname + " set WscMode=2",
            "iwpriv " + ifname + " set ApCliEnable=1",
            "iwpriv " + ifname + " set ApCliWscSsid=KESTRA",
            "iwpriv " + ifname + " set WscGetConf=1"};
}

// PIN method on one radio: WscMode=1 instead of 2, and the PIN is given before WscGetConf; the
// two-radio test expects this list once per radio.
Lines pin_seq(const std::string &ifname, const std::string &pin)
{
    return {"iwpriv " + ifname + " set WscConfMode=7", "iwpriv " + ifname + " set WscMode=1",
            "iwpriv " + ifname + " set WscPinCode=" + pin, "iwpriv " + ifname + " set WscGetConf=1"};
}

// Joins the lists in the order given, so an expectation reads in the order the commands ran.
Lines cat(std::vector<Lines> parts)
{
    Lines all;
    for (const Lines &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

void set_rt_mode(const Router &r, const std::string &mode)
{
    // An empty mode deletes the option and commits, so the case sees rt_mode absent rather than
    // empty.
    if (mode.empty()) {
        r.uci({"delete", "tavro.system.rt_mode"});
        r.uci({"commit", "tavro"});
    } else {
        r.uci_set({{"tavro.system.rt_mode", mode}});
    }
}

TEST(Wps, PushButtonByOperationModeBandAndSwitch)
{
    struct Case {
        std::string mode;            // tavro.system.rt_mode, "" unset
        std::string band;
        std::string switch0, switch1;  // WscModeOption of 2860 / rtdev, "-" absent
        std::string console;
        Lines log;
        Lines requests;
    };
    const std::string off = "The PBC button is pressed but WPS is disabled now.";
    const Lines led = {"mtk_led wps blink"};
    // With no rt_mode the push button acts as in router mode, and mode words keep their case, so
    // Repeater takes the access-point path. 2_4G uses ra0 or apcli0 and 5G uses rai0 or apclii0.
    // 2_4G, 5G and both radios each end with a different nvram_daemon signal. An absent
    // WscModeOption on the band's block does not stop the run; 0 does. The access-point message
    // has no newline, the client one has.
    const Case cases[] = {
        {"router", "2_4G", "7", "7", "", cat({ap_pbc("ra0"), {"killall -SIGXFSZ nvram_daemon"}}),
         {"0x1002 0", "0x1001 0 WscModeOption"}},
        {"", "5G", "0", "-", "", cat({ap_pbc("rai0"), {"killall -SIGWINCH nvram_daemon"}}),
         {"0x1002 1", "0x1001 1 WscModeOption"}},
        {"router", "5G", "7", "0", off, {}, {"0x1002 1", "0x1001 1 WscModeOption"}},
        // Both radios: the switches are not looked at.
        {"router", "both", "0", "0", "wps_ap_pbc_start : 2.4G and 5G WPS\n",
         cat({ap_pbc("ra0"), ap_pbc("rai0"), {"killall -SIGTTOU nvram_daemon"}}), {}},
        {"Repeater", "2_4G", "7", "7", "", cat({ap_pbc("ra0"), {"killall -SIGXFSZ nvram_daemon"}}),
         {"0x1002 0", "0x1001 0 WscModeOption"}},
        {"repeater", "2_4G", "7", "7", "wps_apcli_pbc_start : 2.4G APClient\n",
         cat({led, client_pbc("apcli0"), {"killall -SIGXFSZ nvram_daemon"}}),
         {"0x1002 0", "0x1001 0 WscModeOption"}},
        {"extension", "5G", "-", "1", "wps_apcli_pbc_start : 5G APClient\n",
         cat({led, client_pbc("apclii0"), {"killall -SIGWINCH nvram_daemon"}}),
         {"0x1002 1", "0x1001 1 WscModeOption"}},
        // The LED blinks before the switch is looked at.
        {"extension", "5G", "7", "0", off + "\n", led, {"0x1002 1", "0x1001 1 WscModeOption"}},
        {"repeater", "2.4G", "0", "0", "wps_apcli_pbc_start : DBDC APClient\n",
         cat({led,
              {"ifconfig apcli0 up", "ifconfig apclii0 up", "iwpriv apcli0 set ApCliEnable=1",
               "iwpriv apclii0 set ApCliEnable=1", "iwpriv apcli0 set ConWpsApCliMode=0",
               "iwpriv apcli0 set ConWpsApcliPreferIface=1", "iwpriv apcli0 set WscConfMode=5",
               "iwpriv apclii0 set WscConfMode=5", "killall -SIGTTOU nvram_daemon"}}),
         {}},
    };
    // The last case passes 2.4G, which is neither 2_4G nor 5G; in repeater mode it brings up both
    // client interfaces and reads no switch, so no request is made.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode + " " + c.band + " " + c.switch0 + "/" + c.switch1);
        // A fresh Router per case, so no block, log or console text carries over.
        Router r;
        set_rt_mode(r, c.mode);
        // A dash leaves WscModeOption out of the block altogether; SSID1 is present either way.
        auto preload = [](const std::string &v) {
            return v == "-" ? Entries{{"SSID1", "x"}} : Entries{{"SSID1", "x"}, {"WscModeOption", v}};
        };
        r.set_block("2860", preload(c.switch0));
        r.set_block("rtdev", preload(c.switch1));
        // Snapshots taken before the run: the push button may only read, so both images, the UCI
        // package and the staged changes are compared with these afterwards.
        BlockImages b0 = images(r, "2860"), b1 = images(r, "rtdev");
        std::string uci_before = r.read("etc/config/qcawifi");

        ::Run run = wavecfg(r, {"wps", c.band, "pbc_start", "ignored"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(r.read("dev/console"), c.console);
        EXPECT_EQ(r.log(), c.log);
        // take_requests drains the recorded block requests; only the block of the band's radio is
        // read, and the both-radios cases make none.
        EXPECT_EQ(take_requests(r), c.requests);
        EXPECT_TRUE(images(r, "2860") == b0);
        EXPECT_TRUE(images(r, "rtdev") == b1);
        EXPECT_EQ(r.read("etc/config/qcawifi"), uci_before);
        EXPECT_EQ(staged(r), "");
    }
}

TEST(Wps, PinChecksumBoundaries)
{
    struct Case {
        std::string pin;
        bool valid;
    };
    // The checksum weights the first seven digits 3,1,3,1,3,1,3: for 1234567 the sum is
    // 3+2+9+4+15+6+21 = 60, and (10 - 60 % 10) % 10 = 0, so 12345670 passes. Shorter PINs get
    // leading zeros: 1007 is 00001007, sum 3, checksum 7; 1234 is 00001234, sum 14, checksum 6,
    // not 4. A non-digit, a sign or a ninth character fails.
    const Case cases[] = {
        {"12345670", true},   // 0 is the checksum digit of 1234567
        {"12345671", false},  // last digit changed
        {"12345660", false},  // second to last changed
        {"22345670", false},  // first changed
        {"99999995", true},   {"99999999", false},
        {"00000000", true},   {"", true},            // the empty PIN counts 0
        {"1234565", true},    // seven digits: 01234565
        {"1007", true},       {"1234", false},       // four digits: 0000xxxx
        {"123456700", false},                        // nine characters
        {"1234567a", false},  {"1234 567", false},   {"+1234565", false},
        {"-1234565", false},  {"1234567;", false},
    };
    // One Router serves all cases; take_console, take_log and take_requests clear what they
    // return, so each case sees only its own output, while the block keeps the last valid PIN.
    Router r;
    for (const Case &c : cases) {
        SCOPED_TRACE("PIN '" + c.pin + "'");
        ::Run run = wavecfg(r, {"wps", "2_4G", "pin_start", c.pin});
        EXPECT_EQ(run.out, "");
        if (c.valid) {
            EXPECT_EQ(take_console(r), "");
            EXPECT_EQ(take_log(r), cat({pin_seq("ra0", c.pin),
                                        {"killall -SIGXFSZ nvram_daemon",
                                         "ralink_init make_wireless_config rt2860"}}));
            Entries stored = {{"WscVendorPinCode", c.pin}};
            // The PIN is the only entry and both images hold it, so the write is committed.
            EXPECT_TRUE(images(r, "2860") == (BlockImages{stored, stored}));
            EXPECT_EQ(take_requests(r), (Lines{"0x1002 0", "0x1003 0 WscVendorPinCode", "0x1004 0"}));
        } else {
            EXPECT_EQ(take_console(r), "pin code error :" + c.pin + "\n");
            EXPECT_EQ(take_log(r), Lines{});
            EXPECT_EQ(take_requests(r), Lines{});
        }
    }
    // Only 2_4G was used, so the rtdev block stays empty.
    EXPECT_EQ(r.block("rtdev", true), Entries{});
}

TEST(Wps, PinStartWithoutPinAsksForIt)
{
    Router r;
    ::Run run = wavecfg(r, {"wps", "5G", "pin_start"});
    EXPECT_EQ(run.out, "");
    // Without a PIN token only the prompt is written, and no command runs.
    EXPECT_EQ(r.read("dev/console"), "please enter pin code\n");
    EXPECT_EQ(r.log(), Lines{});
}

TEST(Wps, PinStartOnBothRadiosPausesBetweenThem)
{
    Router r;
    // Preloaded with another PIN and an SSID1: after the run the PIN is replaced and SSID1 kept,
    // in both images.
    r.set_block("rtdev", {{"WscVendorPinCode", "11111111"}, {"SSID1", "five"}});
    // The pause is a shell "sleep 2" between the radios; libfaketime keeps it
    // short. The trace shows where it runs among the other commands.
    auto procs = traced(r, with_fast_sleep(r, {"wavecfg", "wps", "both", "pin_start", "01234565"}),
                        fast_sleeps());
    // Stops this test when tracing is unavailable, rather than comparing an empty trace.
    ASSERT_TRUE(procs) << "strace cannot trace inside the simulated router";
    // Both radios are served from a single listing of the qcawifi package.
    EXPECT_EQ(uci_listings(*procs), Lines{"qcawifi"});
    Lines expected = {"uci show qcawifi 2>/dev/null"};
    for (const std::string &l : pin_seq("ra0", "01234565"))
        expected.push_back(l);
    // The pause sits between the last ra0 command and the first rai0 command, before the signal
    // and the two config rebuilds.
    expected.push_back("sleep 2");
    for (const std::string &l : pin_seq("rai0", "01234565"))
        expected.push_back(l);
    for (const char *l : {"killall -SIGTTOU nvram_daemon", "ralink_init make_wireless_config rt2860",
                          "ralink_init make_wireless_config rtdev"})
        expected.push_back(l);
    EXPECT_EQ(shell_lines(*procs), expected);
    // uci sits at index 0, the four ra0 commands at 1 to 4 and sleep at 5; erasing 5 before 0
    // keeps the first index right. Neither shows up in r.log().
    expected.erase(expected.begin() + 5);  // sleep is not a stand-in
    expected.erase(expected.begin());       // nor is uci
    EXPECT_EQ(r.log(), expected);
    EXPECT_EQ(r.read("dev/console"), "");
    Entries b0 = {{"WscVendorPinCode", "01234565"}};
    Entries b1 = {{"WscVendorPinCode", "01234565"}, {"SSID1", "five"}};
    EXPECT_TRUE(images(r, "2860") == (BlockImages{b0, b0}));
    EXPECT_TRUE(images(r, "rtdev") == (BlockImages{b1, b1}));
}

TEST(Wps, DevicePinIsPrintedAsEightDigits)
{
    struct Case {
        std::string band;
        std::string pin_file;  // "-": none, the request fails
        std::string out;
        bool ioctl_error;
        std::string request;
    };
    // The number in the radio's PIN file is printed zero-padded to eight digits. A value of more
    // than eight digits, such as 100000000, prints 0, as does a failed request. 2.4G names no
    // radio, so the request goes to an empty interface name and fails.
    const Case cases[] = {
        {"2_4G", "12345670\n", "12345670", false, "0x8BEE ra0"},
        {"5G", "1234565\n", "01234565", false, "0x8BEE rai0"},  // leading zero kept
        {"2_4G", "0\n", "00000000", false, "0x8BEE ra0"},
        {"2_4G", "99999999\n", "99999999", false, "0x8BEE ra0"},
        {"2_4G", "100000000\n", "0", false, "0x8BEE ra0"},  // no eight-digit PIN
        {"2_4G", "-", "0", true, "0x8BEE ra0"},
        {"2.4G", "12345670\n", "0", true, "0x8BEE "},  // no radio: empty name
    };
    // The error text carries the source file, the function and WPS_PIN_IOCTL_ERROR_LINE, so the
    // expectation follows the header's constant.
    const std::string error = "wlan_wps.cpp:get_wifi_pin_code:" +
                              std::to_string(WPS_PIN_IOCTL_ERROR_LINE) + ":ioctl error\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.band + " " + c.pin_file);
        Router r;
        if (c.pin_file != "-") {
            // Both radios get the same file, so only the band decides which interface appears in
            // the request.
            r.write("sim/wifi/ra0/pin", c.pin_file);
            r.write("sim/wifi/rai0/pin", c.pin_file);
        }
        ::Run run = wavecfg(r, {"wps", c.band, "get_pincode"});
        EXPECT_EQ(run.out, c.out);
        std::string console = r.read("dev/console");
        EXPECT_EQ(console, c.ioctl_error ? error : "");
        // Exactly one request is made per run, even when it fails.
        EXPECT_EQ(take_requests(r), Lines{c.request});
        EXPECT_EQ(r.log(), Lines{});
    }
}

TEST(Wps, ResultFileHoldsOneOnlyForACompletedExchange)
{
    struct Case {
        std::string band, status_ra0, status_rai0, result;
    };
    // Only status 34 on the chosen band's radio writes 1: 2_4G reads ra0 and 5G reads rai0. Any
    // other status, a missing status file or an unknown band writes 0.
    const Case cases[] = {
        {"2_4G", "34\n", "0\n", "1\n"},
        {"5G", "34\n", "2\n", "0\n"},
        {"5G", "3\n", "34\n", "1\n"},
        {"2_4G", "-", "34\n", "0\n"},  // no status: 0
        {"other", "34\n", "34\n", "0\n"},
    };
    Router r;
    // The stale text shows that each run rewrites the file instead of appending to it.
    r.write("var/tmp/wps_result", "stale\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.band + " " + c.status_ra0);
        // The Router is shared, so the ra0 status of an earlier case is removed first; otherwise
        // the dash case would still see 34.
        r.remove("sim/wifi/ra0/wsc_status");
        if (c.status_ra0 != "-")
            r.write("sim/wifi/ra0/wsc_status", c.status_ra0);
        r.write("sim/wifi/rai0/wsc_status", c.status_rai0);
        ::Run run = wavecfg(r, {"wps", c.band, "wps_restult"});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(r.read("var/tmp/wps_result"), c.result);
    }
    EXPECT_EQ(r.read("dev/console"), "");
    EXPECT_EQ(r.log(), Lines{});
}

TEST(Wps, SwitchFollowsTheFirstSsid)
{
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> uci;  // on wlan0; "" deletes
        std::string hide;
        bool on;
    };
    // The first SSID decides: with HideSSID 1;0 only the first value, 0, counts and the switch is
    // on, while 1 alone turns it off. WEP and WPA PSK turn it off, and wpa2auto_psk leaves it on.
    // For wps_enable, yes counts as off and 2 as on, and so does a missing option as off. A
    // disabled or missing vap0 SSID turns it off.
    const Case cases[] = {
        {"sample", {}, "0;0", true},
        {"hidden list", {}, "1;0", true},
        {"hidden", {}, "1", false},
        {"WEP", {{"vap0_security", "wep_open_64_64_64_64"}}, "0", false},
        {"WPA PSK", {{"vap0_security", "wpa_psk"}}, "0", false},
        {"WPA2 auto", {{"vap0_security", "wpa2auto_psk"}}, "0", true},
        {"wps off", {{"wps_enable", "0"}}, "0", false},
        {"wps missing", {{"wps_enable", ""}}, "0", false},
        {"wps text", {{"wps_enable", "yes"}}, "0", false},
        {"wps 2", {{"wps_enable", "2"}}, "0", true},
        {"SSID off", {{"vap0_enable", "0"}}, "0", false},
        {"no SSID", {{"vap0_ssid", ""}}, "0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Router restores the sample package, so one case's edits never reach the next.
        Router r;
        // wlan0 comes first in the sample package: its option is the first
        // line of that name.
        std::string package = r.read("etc/config/qcawifi");
        for (const auto &[opt, v] : c.uci) {
            // The tab and the trailing blank keep the search from matching a longer option name
            // that starts with the same word.
            size_t at = package.find("\toption " + opt + " ");
            ASSERT_NE(at, std::string::npos) << opt;
            // end is one past the newline, so the whole line is replaced; an empty value removes
            // it and leaves the option absent.
            size_t end = package.find('\n', at) + 1;
            package.replace(at, end - at, v.empty() ? "" : "\toption " + opt + " '" + v + "'\n");
        }
        r.write("etc/config/qcawifi", package);
        const Entries preload = {{"HideSSID", c.hide},
                                 {"WscConfigured", "0"},
                                 {"WscConfMethods", "4"},
                                 {"WscVendorPinCode", "old"}};
        r.set_block("2860", preload);
        ::Run run = wavecfg(r, {"wps", "2_4G", "wps_disabled"});
        EXPECT_EQ(run.out, "");
        // On: WscConfigured becomes 1, the PIN comes from UCI, and WscModeOption, WscConfMode and
        // WscConfStatus are added. Off: WscModeOption is 0, and WscConfMethods, WscConfMode and
        // WscConfStatus are written empty, while HideSSID and the old PIN stay.
        Entries after = c.on ? Entries{{"HideSSID", c.hide},
                                       {"WscConfigured", "1"},
                                       {"WscConfMethods", "4"},
                                       {"WscVendorPinCode", "12345670"},
                                       {"WscModeOption", "7"},
                                       {"WscConfMode", "7"},
                                       {"WscConfStatus", "2"}}
                             : Entries{{"HideSSID", c.hide},
                                       {"WscConfigured", "0"},
                                       {"WscConfMethods", ""},
                                       {"WscVendorPinCode", "old"},
                                       {"WscModeOption", "0"},
                                       {"WscConfMode", ""},
                                       {"WscConfStatus", ""}};
        // Both images match, so the change is committed.
        EXPECT_TRUE(images(r, "2860") == (BlockImages{after, after}));
        EXPECT_EQ(r.block("rtdev", true), Entries{});
        EXPECT_EQ(r.read("dev/console"), "");
        EXPECT_EQ(r.log(), Lines{});
    }
}

TEST(Wps, SwitchOfTheFiveGigahertzRadioAndOfNoRadio)
{
    Router r;
    // The PIN set on wlan1 shows up as WscVendorPinCode in rtdev, the block of 5G.
    r.uci_set({{"qcawifi.wlan1.wps_pin", "01234565"}});
    ::Run run = wavecfg(r, {"wps", "5G", "wps_disabled"});
    Entries on = {{"WscModeOption", "7"},
                  {"WscConfigured", "1"},
                  {"WscConfMode", "7"},
                  {"WscConfStatus", "2"},
                  {"WscVendorPinCode", "01234565"}};
    EXPECT_TRUE(images(r, "rtdev") == (BlockImages{on, on}));
    // HideSSID is read first, then the five entries are written in this order.
    EXPECT_EQ(take_requests(r),
              (Lines{"0x1002 1", "0x1001 1 HideSSID", "0x1003 1 WscModeOption",
                     "0x1003 1 WscConfigured", "0x1003 1 WscConfMode", "0x1003 1 WscConfStatus",
                     "0x1003 1 WscVendorPinCode", "0x1004 1"}));

    // 2.4G is not a band word: no request is made and the 2860 block stays empty.
    wavecfg(r, {"wps", "2.4G", "wps_disabled"});
    EXPECT_EQ(take_requests(r), Lines{});
    EXPECT_EQ(r.block("2860"), Entries{});
}

TEST(Wps, UuidFromTheMacAddressStaysUncommitted)
{
    struct Case {
        std::string band, mac, str1, e1;
    };
    // The MAC text is read as colon-separated hex bytes: letters fold to lower case, single digits
    // get a leading zero (0:1:2 gives 000102), anything after the sixth byte is dropped, and E1 is
    // Str1 without its dashes.
    const Case cases[] = {
        {"2_4G", "00:11:22:33:44:55", "bc329e00-1dd8-11b2-8601-001122334455",
         "bc329e001dd811b28601001122334455"},
        {"5G", "A0:b1:C2:d3:E4:f5", "bc329e00-1dd8-11b2-8601-a0b1c2d3e4f5",
         "bc329e001dd811b28601a0b1c2d3e4f5"},
        {"2_4G", "0:1:2:3:4:5;x", "bc329e00-1dd8-11b2-8601-000102030405",
         "bc329e001dd811b28601000102030405"},
        // Bytes the text does not give are 0.
        {"2_4G", "aa:bb", "bc329e00-1dd8-11b2-8601-aabb00000000", "bc329e001dd811b28601aabb00000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mac);
        Router r;
        wavecfg(r, {"wps", c.band, "uuid", c.mac});
        std::string block = c.band == "5G" ? "rtdev" : "2860";
        // Only the first image holds the two UUID entries; the second stays empty, so nothing is
        // committed.
        EXPECT_TRUE(images(r, block) ==
                    (BlockImages{{{"WSC_UUID_Str1", c.str1}, {"WSC_UUID_E1", c.e1}}, {}}));
        EXPECT_EQ(r.read("dev/console"), "");
    }

    Router r;
    // Without a MAC the console gets a prompt with an example command.
    wavecfg(r, {"wps", "2_4G", "uuid"});
    EXPECT_EQ(r.read("dev/console"),
              "please enter mac address\nex:\n./wavecfg wps 2_4G uuid 00:11:22:33:44:55\n");
    // both selects no single block, so nothing is requested or written.
    wavecfg(r, {"wps", "both", "uuid", "00:11:22:33:44:55"});
    EXPECT_EQ(take_requests(r), Lines{});
    EXPECT_EQ(r.block("2860"), Entries{});
    EXPECT_EQ(r.block("rtdev"), Entries{});
}

TEST(Wps, InterfaceNamesThatAreNoPlainNamesNeverReachAShell)
{
    Router r;
    // The first value carries a shell command after a semicolon, and the second is eight
    // characters long; both are expected to read as missing.
    r.uci_set({{"qcawifi.wlan0.vap0_ifname", "ra0;touch /tmp/pwned"},
               {"qcawifi.wlan1.vap0_ifname", "rai0abcd"}});  // eight characters
    wavecfg(r, {"wps", "both", "pbc_start"});
    wavecfg(r, {"wps", "both", "pin_start", "12345670"});
    // The command after the semicolon never ran, so its file does not exist.
    EXPECT_FALSE(r.exists("tmp/pwned"));
    // Both read as missing: the commands go to no interface.
    Lines pin = {"iwpriv set WscConfMode=7", "iwpriv set WscMode=1", "iwpriv set WscPinCode=12345670",
                 "iwpriv set WscGetConf=1"};
    // Each radio still gets its four commands with no interface named, in the usual order, and the
    // signals and config rebuilds are unchanged.
    EXPECT_EQ(r.log(), cat({ap_pbc(""), ap_pbc(""), {"killall -SIGTTOU nvram_daemon"}, pin, pin,
                            {"killall -SIGTTOU nvram_daemon", "ralink_init make_wireless_config rt2860",
                             "ralink_init make_wireless_config rtdev"}}));
}

}  // namespace
