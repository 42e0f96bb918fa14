// The reports of wavecfg on the simulated router: the site survey
// (apclient scan) and the station reports (stainfo, clients). Exact standard
// output and console for empty, full and malformed driver answers, JSON that
// parses whatever a nearby network calls itself, and the outside programs run.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_check.h"
#include "router.h"
#include "status/stainfo.h"
#include "trace.h"

namespace {

using Args = std::vector<std::string>;

// The survey waits 5 s for the driver: the clock runs a hundred times fast.
const std::vector<std::string> kFastClock = {
    "LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "FAKETIME=+0 x100"};

// Pairs a run's result with the whole of dev/console as read right after that run.
struct Outcome {
    Run run;
    std::string console;
};

// Prefixes the program name and runs it with empty standard input under the fast clock. Every
// report here, including the failing ones, is expected to exit 0, so failures show only in the
// output and on the console.
Outcome wavecfg(const Router &r, Args args)
{
    args.insert(args.begin(), "wavecfg");
    Outcome o{r.run(args, "", kFastClock), ""};
    // The console is read whole and is never cleared here, so it holds what earlier runs on the
    // same router wrote unless a test empties it first.
    o.console = r.read("dev/console");
    EXPECT_EQ(o.run.status, 0);
    return o;
}

void set_uci(const Router &r, const std::string &option, const std::string &value)
{
    // The value is passed as the shell's $1 (with "sh" as $0) and expanded inside double quotes,
    // so a semicolon or space in it is stored as-is and not run.
    Run run = r.run({"sh", "-c", "uci set qcawifi." + option + "=\"$1\" && uci commit", "sh", value});
    ASSERT_EQ(run.status, 0) << run.err;
}

// The check the reports are held to must itself catch what breaks a parser.
TEST(JsonCheck, RejectsBrokenReports)
{
    // Each string breaks one rule: a stray quote, a raw control byte, an unknown escape, a
    // trailing comma, a leading zero, an extra bracket, an unterminated string, and empty input.
    for (const char *bad : {"{\"a\":\"x\"\"}", "{\"a\":\"\x01\"}", "{\"a\":\"\\q\"}",
                            "[{\"a\":1},]", "{\"a\":01}", "[1]]", "{\"a\":\"x}", ""})
        EXPECT_NE(json_error(bad), "") << bad;
    EXPECT_EQ(json_error("[{\"a\":\"\\u00e9\\\"\xc3\xa9\",\"b\":-1.5e3,\"c\":[true,false,null]}]"), "");
}

// ------------------------------------------------------------- site survey

struct Net {
    // Every field is kept as the text printed in its column, so the headings can be passed as a
    // Net too.
    std::string ch, ssid, bssid, security, signal, mode;
};

// The driver's table: two heading lines around the count, fixed columns.
std::string survey_line(const Net &n, const std::string &no)
{
    // Fixed-width rows take about 115 bytes, and snprintf truncates anything past 511.
    char line[512];
    // The widths are No 4, Ch 4, SSID 33, BSSID 20, Security 23, Signal 9 and W-Mode 8, followed
    // by three constant columns. A field longer than its width shifts every later column right.
    snprintf(line, sizeof line, "%-4s%-4s%-33s%-20s%-23s%-9s%-8s%-7s%-3s%-4s\n", no.c_str(),
             n.ch.c_str(), n.ssid.c_str(), n.bssid.c_str(), n.security.c_str(), n.signal.c_str(),
             n.mode.c_str(), "NONE", "In", "NO");
    return line;
}

std::string survey_table(const std::string &ifname, const std::string &count,
                         const std::vector<Net> &nets)
{
    // Layout: the interface line, the count line, the heading row (its "No" is passed as the
    // number), then one row per network numbered from 0.
    std::string t = ifname + "    get_site_survey:\n" + count + "\n" +
                    survey_line({"Ch", "SSID", "BSSID", "Security", "Siganl(%)", "W-Mode"}, "No");
    for (size_t i = 0; i < nets.size(); ++i)
        t += survey_line(nets[i], std::to_string(i));
    return t;
}

// Returns s repeated n times; n of zero or less gives "".
std::string rep(const std::string &s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// The expected object for one network, with keys in output order. The ssid and mode are given
// apart because the report encodes the SSID and names the band. The other fields are copied raw,
// so callers must pass JSON-safe text. The signal gets a " dbm" suffix.
std::string network_json(const Net &n, const std::string &ssid, const std::string &mode)
{
    return "{\"bssid\":\"" + n.bssid + "\",\"ssid\":\"" + ssid + "\",\"channel\":\"" + n.ch +
           "\",\"signal\":\"" + n.signal + " dbm\",\"mode\":\"" + mode + "\",\"enc\":\"" +
           n.security + "\",\"phymode\":\"" + n.mode + "\"}";
}

TEST(SiteSurvey, EmptyTableAndBothRadios)
{
    // A fresh router has no survey data.
    Router r;  // no survey: the driver prints its headings and Total=0000
    Outcome o = wavecfg(r, {"apclient", "scan", "2_4G"});
    // Band 2_4G is reported under wifi1_scan and band 5G under wifi0_scan.
    EXPECT_EQ(o.run.out, "{\"wifi1_scan\":[]}");
    o = wavecfg(r, {"apclient", "scan", "5G"});
    EXPECT_EQ(o.run.out, "{\"wifi0_scan\":[]}");
    EXPECT_EQ(o.console, "");
    // The 2_4G scan runs on apcli0 and the 5G scan on apclii0. Each starts a survey, then reads it
    // back.
    EXPECT_EQ(r.log(), (Lines{"iwpriv apcli0 set SiteSurvey=1", "iwpriv apcli0 get_site_survey",
                              "iwpriv apclii0 set SiteSurvey=1", "iwpriv apclii0 get_site_survey"}));
}

TEST(SiteSurvey, FullTableReportsTheFirst32)
{
    std::vector<Net> nets;
    std::string want = "{\"wifi0_scan\":[";
    // Forty networks: channels cycle 36, 40 … 64 by i % 8, and the signal is 90 - 2i (i = 39 gives
    // 12).
    for (int i = 0; i < 40; ++i) {
        char bssid[18];
        // The last byte is i in hex, so i = 31 gives a0:b1:c2:d3:e4:1f.
        snprintf(bssid, sizeof bssid, "a0:b1:c2:d3:e4:%02x", i);
        Net n{std::to_string(36 + 4 * (i % 8)), "net-" + std::to_string(i), bssid, "WPA2PSK/AES",
              std::to_string(90 - 2 * i), "11a/n"};
        nets.push_back(n);
        // Only the first 32 networks are expected, even though the table lists 40.
        if (i < 32)
            want += (i ? "," : "") + network_json(n, n.ssid, "5G");
    }
    want += "]}";
    Router r;
    r.write("sim/wifi/apclii0/site_survey", survey_table("apclii0", "Total=0040", nets));
    Outcome o = wavecfg(r, {"apclient", "scan", "5G"});
    EXPECT_EQ(o.run.out, want);
    EXPECT_EQ(o.console, "");
}

TEST(SiteSurvey, HostileAndMalformedTableStaysValidJson)
{
    // The SSIDs carry JSON breakers, HTML, a backslash and an apostrophe, control bytes, a tab,
    // UTF-8 with a stray 0xff, a space, and an empty name.
    std::vector<Net> nets = {
        {"1", "\"},{\"x\":\"", "00:00:00:00:00:01", "NONE", "80", "11b/g/n"},
        {"2", "<script>alert(1)</script>", "00:00:00:00:00:02", "WEP", "70", "11b/g"},
        {"3", "a\\b'c&d", "00:00:00:00:00:03", "WPA2PSK/AES", "60", "11b/g/n"},
        {"4", "\x01\x1b[31m\x7f", "00:00:00:00:00:04", "NONE", "50", "11b/g/n"},
        {"5", "tab\there", "00:00:00:00:00:05", "NONE", "40", "11b/g/n"},
        {"6", "Caf\xc3\xa9\xe2\x98\x95\xff", "00:00:00:00:00:06", "NONE", "30", "11b/g/n"},
        {"7", "Two words", "00:00:00:00:00:07", "NONE", "20", "11b/g/n"},
        {"8", "", "00:00:00:00:00:08", "WPA1PSKWPA2PSK/TKIPAES", "-10", "11b/g/n"},
        // What an SSID with a line feed in it could leave in the other columns.
        {"9", "x", "\"}],\"y\":\"", "a\"\\b\x02", "5", "\\u\""},
    };
    // The count claims 11: the nine rows plus the two junk lines added below, all of which are
    // reported.
    std::string table = survey_table("apcli0", "Total=0011", nets);
    // Malformed: a short line (skipped, not counted), a line of quotes and an
    // overlong line of backslashes (read up to 1023 bytes, the rest dropped).
    table.insert(table.find("1   2 "), std::string(99, 'z') + "\n");
    table += std::string(120, '"') + "\n" + std::string(3000, '\\') + "\n";

    Router r;
    r.write("sim/wifi/apcli0/site_survey", table);
    // Band 2_4G reads the table written for apcli0.
    Outcome o = wavecfg(r, {"apclient", "scan", "2_4G"});
    // The two all-quote and all-backslash lines: every column one word.
    auto junk = [](const std::string &entity, const std::string &json) {
        // For a line made of one repeated character, the expected columns are cut by width. The
        // bssid gets 17 copies, the ssid 32, the enc 24 and the phymode 11, while channel and
        // signal become 0.
        return "{\"bssid\":\"" + rep(json, 17) + "\",\"ssid\":\"" + rep(entity, 32) +
               "\",\"channel\":\"0\",\"signal\":\"0 dbm\",\"mode\":\"2.4G\",\"enc\":\"" +
               rep(json, 24) + "\",\"phymode\":\"" + rep(json, 11) + "\"}";
    };
    std::string want =
        "{\"wifi1_scan\":[" + network_json(nets[0], "&#34;},{&#34;x&#34;:&#34;", "2.4G") + "," +
        network_json(nets[1], "&#60;script&#62;alert(1)&#60;&#47;script&#62;", "2.4G") + "," +
        network_json(nets[2], "a&#92;b&#39;c&#38;d", "2.4G") + "," +
        network_json(nets[3], "&#1;&#27;[31m&#127;", "2.4G") + "," +
        network_json(nets[4], "tab&#9;here", "2.4G") + "," +
        network_json(nets[5], "Caf\xc3\xa9\xe2\x98\x95\xff", "2.4G") + "," +
        network_json(nets[6], "Two", "2.4G") + "," + network_json(nets[7], "&#32;", "2.4G") + "," +
        "{\"bssid\":\"\\\"}],\\\"y\\\":\\\"\",\"ssid\":\"x\",\"channel\":\"9\","
        "\"signal\":\"5 dbm\",\"mode\":\"2.4G\",\"enc\":\"a\\\"\\\\b\\u0002\","
        "\"phymode\":\"\\\\u\\\"\"}," +
        junk("&#34;", "\\\"") + "," + junk("&#92;", "\\\\") + "]}";
    EXPECT_EQ(o.run.out, want);
    // Beyond the exact match, the whole output must also parse.
    EXPECT_EQ(json_error(o.run.out), "") << o.run.out;
    EXPECT_EQ(o.console, "");
}

// A client interface name that is not a plain interface name is a missing
// one: it never reaches the shell.
TEST(SiteSurvey, InterfaceNameFromUciIsCheckedBeforeTheShell)
{
    Router r;
    // The client interface name stored in UCI carries a shell command after a semicolon.
    set_uci(r, "wlan0.sta_ifname", "apcli0;touch /tmp/pwned");
    Outcome o = wavecfg(r, {"apclient", "scan", "2_4G"});
    EXPECT_EQ(o.run.out, "{\"wifi1_scan\":[]}");
    EXPECT_FALSE(r.exists("tmp/pwned"));
    // The rejected name becomes an empty interface, so iwpriv is logged with no interface argument
    // at all.
    EXPECT_EQ(r.log(), (Lines{"iwpriv set SiteSurvey=1", "iwpriv get_site_survey"}));
}

}  // namespace

// --------------------------------------------------------- station reports

namespace {

const std::string kIoctlFail = ":ioctl -> RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT fail!\n";
// The line number comes from status/stainfo.h, so the expected message follows the source line
// that prints it.
const std::string kIoctlLine = std::to_string(STAINFO_IOCTL_FAIL_LINE);
const std::string kStainfoIoctlFail = "wlan_stainfo.cpp:stainfo:" + kIoctlLine + kIoctlFail;
const std::string kCountIoctlFail = "wlan_stainfo.cpp:client_count:" + kIoctlLine + kIoctlFail;

// The commands logged whenever stainfo takes a dump: clear the kernel log, request the dump, then
// read the log again.
const Lines kDumpRun = {"dmesg -c", "iwpriv ra0 show stainfo", "dmesg -c"};

// The expected object for one station: linkRate is a bare number and every other value is a
// string.
std::string station_json(int no, const std::string &mac, const std::string &rssi,
                         const std::string &rate, const std::string &bssid, const std::string &time)
{
    return "{\"ssid_no\":\"" + std::to_string(no) + "\",\"macaddr\":\"" + mac + "\",\"rssi\":\"" +
           rssi + "\",\"linkRate\":" + rate + ",\"bssid\":\"" + bssid + "\",\"connect_time\":\"" +
           time + "\"}";
}

TEST(Stations, NoStation)
{
    Router r;
    Outcome o = wavecfg(r, {"stainfo", "2_4G"});
    // With no station, nothing is dumped or logged, and stainfo prints nothing at all.
    EXPECT_EQ(o.run.out, "") << "not even []";
    o = wavecfg(r, {"clients", "2_4G"});
    EXPECT_EQ(o.run.out, "sta_cnt=0\n");
    EXPECT_EQ(o.console, "");
    EXPECT_TRUE(r.log().empty());
}

// Each station's line in the dump gives its rssi, rate and BSS; a station
// without a usable line falls back to the table's signal and iwconfig's rate.
TEST(Stations, ListWithTheDump)
{
    Router r;
    // Each station line holds a MAC, an rssi and the seconds connected. For example, 3725 s gives
    // 01:02:05, and 360005 s gives 100:00:05 with the hours past two digits.
    r.write("sim/wifi/ra0/stations",
            "3c:22:fb:10:20:31 -48 3725\n"
            "a4:83:e7:5b:0c:02 -61 125\n"
            "f0:18:98:aa:bb:03 -70 360005\n"
            "00:00:00:00:00:0a -90 59\n");
    // Expected matches: a row's BSS (4th word), rssi (before the slash) and rate (after the slash)
    // are used only when it ends in a rate. Station 2's row has none and station 3's MAC is
    // lowercase, so both fall back. Row 4 keeps its quoted words, which are JSON-escaped. Row 5
    // repeats station 1, and the first row wins.
    const std::string dump =
        "MAC AID BSS PSM WMM MIMOPS RSSI BW SGI STBC Idle Rate\n"
        "0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/300\n"
        "1 ra0 1 0 A4:83:E7:5B:0C:02 2 HTMIX -61/-63 BW20 SGI STBC 1 5 0\n"
        "2 ra0 1 0 f0:18:98:aa:bb:03 2 HTMIX -70/-72 BW20 LGI STBC 1 3 0 24/72\n"
        "3 ra0 1 \"x\\ 00:00:00:00:00:0A 2 HTMIX \"-9\x01/-1 BW20 LGI STBC 1 3 0 1/54\n"
        "4 ra0 1 9 3C:22:FB:10:20:31 2 HTMIX -1/-1 BW20 LGI STBC 1 3 0 1/1\n";
    r.write("sim/wifi/ra0/stainfo", dump);
    // The kernel log holds a boot message beforehand, and it must be gone afterwards.
    r.write("sim/kmsg", "[    1.000000] boot message\n");
    Outcome o = wavecfg(r, {"stainfo", "2_4G"});
    EXPECT_EQ(o.run.out,
              "[" + station_json(1, "3C:22:FB:10:20:31", "-48", "300", "0", "01:02:05") + "," +
                  station_json(2, "A4:83:E7:5B:0C:02", "-61", "300", "", "00:02:05") + "," +
                  station_json(3, "F0:18:98:AA:BB:03", "-70", "300", "", "100:00:05") + "," +
                  station_json(4, "00:00:00:00:00:0A", "\\\"-9\\u0001", "54", "\\\"x\\\\",
                               "00:00:59") +
                  "]");
    EXPECT_EQ(json_error(o.run.out), "");
    EXPECT_EQ(o.console, "");
    Lines want = kDumpRun;
    // One iwconfig call per fallback station: stations 2 and 3.
    want.insert(want.end(), {"iwconfig ra0", "iwconfig ra0"});
    EXPECT_EQ(r.log(), want);
    EXPECT_EQ(r.read("tmp/tmp_stainfo"), dump) << "time stamps removed";
    EXPECT_EQ(r.read("sim/kmsg"), "") << "the log is emptied before and after the dump";
}

// The dump cannot be written (a folder stands in its way): every station
// gets the table's signal and the interface's bit rate.
TEST(Stations, ListWithoutTheDump)
{
    Router r;
    // Connection times of 0 and 86399 s give 00:00:00 and 23:59:59.
    r.write("sim/wifi/ra0/stations", "3c:22:fb:10:20:31 -48 0\na4:83:e7:5b:0c:02 -61 86399\n");
    r.write("sim/wifi/ra0/stainfo", "0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/300\n");
    // After "cut -c 20-", the rate line starts at "1 Gb/s" (10 spaces plus "Bit Rate=" fill
    // columns 1–19). The report turns that into 1024.
    r.write("sim/wifi/ra0/iwconfig",
            "ra0       RTWIFI SoftAP  ESSID:\"Kestra-2.4G\"\n"
            "          Bit Rate=1 Gb/s   Tx-Power=20 dBm\n");
    // Even station 1, whose dump row is usable, gets the fallback rate and an empty bssid.
    ASSERT_EQ(host("mkdir '" + r.path("tmp/tmp_stainfo") + "'").status, 0);
    Outcome o = wavecfg(r, {"stainfo", "2_4G"});
    EXPECT_EQ(o.run.out, "[" + station_json(1, "3C:22:FB:10:20:31", "-48", "1024", "", "00:00:00") +
                             "," +
                             station_json(2, "A4:83:E7:5B:0C:02", "-61", "1024", "", "23:59:59") +
                             "]");
    Lines want = kDumpRun;
    want.insert(want.end(), {"iwconfig ra0", "iwconfig ra0"});
    // The dump commands are still logged, plus one iwconfig per station.
    EXPECT_EQ(r.log(), want);
}

// 120 stations associated: the driver's table holds 116, all reported.
TEST(Stations, FullTable)
{
    std::string stations, dump, want = "[";
    // Station k gets MAC bytes k/256 and k%256, rssi -(20 + k%70), k*61 s connected, BSS k%4 and
    // rate 866 - k. For example, k = 115 gives 7015 s, which is 01:56:55.
    for (int k = 0; k < 120; ++k) {
        char mac[18], upper[18], line[160];
        snprintf(mac, sizeof mac, "02:00:00:00:%02x:%02x", k / 256, k % 256);
        snprintf(upper, sizeof upper, "02:00:00:00:%02X:%02X", k / 256, k % 256);
        stations += std::string(mac) + " -" + std::to_string(20 + k % 70) + " " +
                    std::to_string(k * 61) + "\n";
        snprintf(line, sizeof line, "%d rai0 1 %d %s 2 VHT -%d/-%d BW80 SGI STBC 1 9 0 433/%d\n",
                 k, k % 4, upper, 20 + k % 70, 21 + k % 70, 866 - k);
        dump += line;
        // Only the first 116 stations are expected, and clients counts 116 too.
        if (k < 116) {
            char time[16];
            snprintf(time, sizeof time, "%02d:%02d:%02d", k * 61 / 3600, k * 61 % 3600 / 60,
                     k * 61 % 60);
            want += (k ? "," : "") + station_json(k + 1, upper, "-" + std::to_string(20 + k % 70),
                                                  std::to_string(866 - k), std::to_string(k % 4),
                                                  time);
        }
    }
    want += "]";
    Router r;
    r.write("sim/wifi/rai0/stations", stations);
    r.write("sim/wifi/rai0/stainfo", dump);
    Outcome o = wavecfg(r, {"stainfo", "5G"});
    EXPECT_EQ(o.run.out, want);
    // No iwconfig call, since every reported station has a usable dump row.
    EXPECT_EQ(r.log(), (Lines{"dmesg -c", "iwpriv rai0 show stainfo", "dmesg -c"}));
    EXPECT_EQ(wavecfg(r, {"clients", "5G"}).run.out, "sta_cnt=116\n");
    EXPECT_EQ(o.console, "");
}

TEST(Stations, CountsAndFailures)
{
    struct Case {
        Args args;
        std::string out, console;
    };
    // Both ra0 and ra1 count ra0's table. "2.4G" is not a band name, so it fails as an interface
    // would. An empty name prints a prompt with no newline.
    const Case cases[] = {
        {{"clients", "2_4G"}, "sta_cnt=2\n", ""},
        {{"clients", "ra0"}, "sta_cnt=2\n", ""},
        {{"clients", "ra1"}, "sta_cnt=2\n", ""},  // one table a radio
        {{"clients", "5G"}, "", kCountIoctlFail},  // no interface rai0
        {{"stainfo", "5G"}, "", kStainfoIoctlFail},
        {{"clients", "nosuch"}, "", kCountIoctlFail},
        {{"clients", "ra0-with-a-long-name"}, "", kCountIoctlFail},
        {{"clients", ""}, "", "please input wireless interface"},
        {{"stainfo", "2.4G"}, "", kStainfoIoctlFail},
    };
    Router r;
    r.write("sim/wifi/ra0/stations", "3c:22:fb:10:20:31 -48 1\na4:83:e7:5b:0c:02 -61 2\n");
    // Removing rai0's simulated driver makes the 5G interface missing.
    ASSERT_EQ(host("rm -r '" + r.path("sim/wifi/rai0") + "'").status, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " '" + c.args[1] + "'");
        // Emptied before each case, so each case sees only its own console output.
        r.write("dev/console", "");
        Outcome o = wavecfg(r, c.args);
        EXPECT_EQ(o.run.out, c.out);
        EXPECT_EQ(o.console, c.console);
    }
    // None of these runs reached a logged command.
    EXPECT_TRUE(r.log().empty());
}

// An access-point name in UCI that is not a plain interface name counts as
// missing: the driver knows no such interface and no shell sees it.
TEST(Stations, InterfaceNameFromUciIsChecked)
{
    Router r;
    r.write("sim/wifi/ra0/stations", "3c:22:fb:10:20:31 -48 1\n");
    // The access-point name in UCI carries a shell command after a semicolon.
    set_uci(r, "wlan0.vap0_ifname", "ra0;touch /tmp/pwned");
    Outcome o = wavecfg(r, {"stainfo", "2_4G"});
    EXPECT_EQ(o.run.out, "");
    o = wavecfg(r, {"clients", "2_4G"});
    EXPECT_EQ(o.run.out, "");
    // The console is not emptied between the two runs, so both messages appear in order.
    EXPECT_EQ(o.console, kStainfoIoctlFail + kCountIoctlFail);
    EXPECT_FALSE(r.exists("tmp/pwned"));
    EXPECT_TRUE(r.log().empty());
}

// ------------------------------------------------------ processes started

TEST(Reports, ShellCommandsOfStainfoAndScan)
{
    Router r;
    r.write("sim/wifi/ra0/stations", "3c:22:fb:10:20:31 -48 1\na4:83:e7:5b:0c:02 -61 2\n");
    r.write("sim/wifi/ra0/stainfo", "0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/300\n");
    // Runs under strace and yields nothing when tracing is unavailable, which skips the test.
    auto procs = traced(r, {"wavecfg", "stainfo", "2_4G"});
    if (!procs)
        GTEST_SKIP() << "strace cannot run inside the simulated router";
    // The interface name through the run's listing of qcawifi, as every
    // other command reads UCI.
    EXPECT_EQ(uci_listings(*procs), Lines{"qcawifi"});
    // Only one iwconfig line appears, because station 1 has a dump row and station 2 does not.
    EXPECT_EQ(shell_lines(*procs),
              (Lines{"uci show qcawifi 2>/dev/null", "dmesg -c > /dev/null",
                     "iwpriv ra0 show stainfo", "dmesg -c | sed 's/.*] //g' > /tmp/tmp_stainfo",
                     "iwconfig ra0 | grep Rate | cut -c 20-"}));

    Router r2;
    // The survey's 5 s wait needs the fast clock here too. Since tracing already worked above,
    // failure is now an error, not a skip.
    procs = traced(r2, {"wavecfg", "apclient", "scan", "5G"}, kFastClock);
    ASSERT_TRUE(procs);
    EXPECT_EQ(uci_listings(*procs), Lines{"qcawifi"});
    EXPECT_EQ(shell_lines(*procs),
              (Lines{"uci show qcawifi 2>/dev/null", "iwpriv apclii0 set SiteSurvey=1",
                     "iwpriv apclii0 get_site_survey"}));
}

}  // namespace
