// wavecfg basic / security / init / default on the simulated router: the
// settings they leave in memory and flash, the outside commands they run, the
// console hints, and the exact shell command lines they start.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// Compared byte for byte, trailing newline included, with what a bad or missing band argument
// leaves on the router console.
const char kHint[] = "please input 2_4G or 5G\n";
// wavecfg gets this path through its environment; requests() drops the leading slash because
// Router::read takes paths without one, like the other paths these tests read.
const char kRequests[] = "/tmp/requests";  // SIM_REQUEST_LOG inside the router

// One UCI section. Options keep their order, so the generated file lists them exactly as a fixture
// gives them.
struct Section {
    std::string type;
    std::string name;
    Options options;
};

// UCI file text; values here never hold a single quote (tests that need odd
// values go through the uci tool instead).
std::string uci_text(const std::vector<Section> &sections)
{
    // For example {"wifi-iface", "main5", {{"ssid", "Home5"}}} gives "config wifi-iface
    // 'main5'\n\toption ssid 'Home5'\n\n", with a blank line closing every section.
    std::string t;
    for (const auto &s : sections) {
        t += "config " + s.type + " '" + s.name + "'\n";
        for (const auto &[k, v] : s.options)
            t += "\toption " + k + " '" + v + "'\n";
        t += "\n";
    }
    return t;
}

void write_wireless(const Router &r, const std::vector<Section> &sections)
{
    // Replaces the whole wireless file, so each test starts from exactly the sections it lists; an
    // empty vector leaves an empty file, which wavecfg reads as every option missing.
    r.write("etc/config/wireless", uci_text(sections));
}

// args is taken by value, so putting the program name in front leaves the caller's list untouched;
// stdin is empty and only the request log path is added to the environment.
Run wavecfg(const Router &r, Lines args)
{
    args.insert(args.begin(), "wavecfg");
    return r.run(args, "", {std::string("SIM_REQUEST_LOG=") + kRequests});
}

Lines requests(const Router &r) { return lines_of(r.read(std::string(kRequests).substr(1))); }

// A command that only changes settings: it succeeds silently.
void expect_quiet(const Router &r, const Run &run)
{
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(r.read("dev/console"), "");
}

// The memory image, and the same in flash (the commands commit).
void expect_block(const Router &r, const std::string &block, const Entries &expected)
{
    // Entries are compared in order, so this also checks where each key sits. The second call,
    // with true, reads the flash copy, so a change that was never committed fails here.
    EXPECT_EQ(r.block(block), expected) << "memory of " << block;
    EXPECT_EQ(r.block(block, true), expected) << "flash of " << block;
}

// Values of some keys; absent keys show as nullopt.
using Picked = std::map<std::string, std::optional<std::string>>;

// Gives the last matching entry when a key is repeated. A key that is missing maps to nullopt,
// which is kept apart from a key present with empty text "".
Picked pick(const Entries &entries, const Lines &keys)
{
    Picked p;
    for (const auto &k : keys) {
        // Setting each key up front puts every asked-for key in the map, so expected tables must
        // list missing keys as nullopt and cannot just leave them out.
        p[k] = std::nullopt;
        for (const auto &[n, v] : entries)
            if (n == k)
                p[k] = v;
    }
    return p;
}

// Runs wavecfg ARGS under strace inside the router and returns, in order, the
// command line of every "sh -c LINE" it started (package listings, UCI
// reads, do_system and system calls alike).
Lines started_shell_lines(const Router &r, const Lines &args)
{
    // Same command line as wavecfg() builds, but without SIM_REQUEST_LOG; here only the started
    // processes are checked.
    Lines argv = {"wavecfg"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto procs = traced(r, argv);
    // When tracing fails, the test is marked failed and an empty list is returned, so the caller's
    // comparison still runs without dereferencing an empty result.
    EXPECT_TRUE(procs) << "strace cannot trace inside the simulated router";
    return procs ? shell_lines(*procs) : Lines{};
}

// ---------------------------------------------------------------- fixtures

// A 2.4 GHz radio: SSID 2 off, SSID 3 on; odd but valid hiding and isolation.
std::vector<Section> wireless_2g()
{
    // multi2_4 is off, so BssidNum comes from guest2_4 (3). guest2_4's isolate "01" gives its
    // NoForwarding field 1, as the Basic test below expects.
    return {
        {"wifi-device", "wifi0", {{"hwmode", "11ng"}, {"channel", "auto"}, {"htmode", "HT40+"}}},
        {"wifi-iface", "main2_4",
         {{"disabled", "0"}, {"ssid", "Home Net"}, {"hidden", "0"}, {"isolate", "0"}}},
        {"wifi-iface", "multi2_4", {{"disabled", "1"}, {"ssid", "Home-2"}, {"hidden", "1"}}},
        {"wifi-iface", "guest2_4", {{"disabled", "0"}, {"ssid", "Guest"}, {"isolate", "01"}}},
    };
}

// An empty argument leaves that radio option out, so the mode cases can test missing options; all
// three SSIDs are on.
std::vector<Section> wireless_5g(const std::string &hwmode, const std::string &channel,
                                 const std::string &htmode)
{
    Options radio;
    if (!hwmode.empty())
        radio.push_back({"hwmode", hwmode});
    if (!channel.empty())
        radio.push_back({"channel", channel});
    if (!htmode.empty())
        radio.push_back({"htmode", htmode});
    return {
        {"wifi-device", "wifi1", radio},
        {"wifi-iface", "main5", {{"disabled", "0"}, {"ssid", "Home5"}}},
        {"wifi-iface", "multi5", {{"disabled", "0"}, {"ssid", "Multi5"}}},
        {"wifi-iface", "guest5", {{"disabled", "0"}, {"ssid", "Guest5"}}},
    };
}

// Fixed HT values that the basic tests expect right after the mode-dependent HT keys whenever
// hwmode is a known HT mode.
const Entries kHtTail = {
    {"HT_STBC", "1"},      {"HT_AMSDU", "0"},        {"HT_AutoBA", "1"},
    {"HT_BADecline", "0"}, {"HT_DisallowTKIP", "1"}, {"HT_BSSCoexistence", "0"},
    {"HT_LDPC", "0"},
};
// Last in every basic expectation, even for an empty wireless file, so these three keys do not
// depend on the radio options.
const Entries kStreams = {{"G_BAND_256QAM", "1"}, {"HT_TxStream", "4"}, {"HT_RxStream", "4"}};

// Keeps the parts in the given order, which matters because expect_block compares order too.
Entries concat(std::initializer_list<Entries> parts)
{
    Entries all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ------------------------------------------------------------------- basic

TEST(Basic, TwoFourGhzReplacesKnownKeysInPlaceAndAppendsTheRest)
{
    Router r;
    write_wireless(r, wireless_2g());
    // The four keys already present must stay where they are with new values; the expected block
    // below shows every other key added after them.
    r.set_block("2860", {{"BssidNum", "1"}, {"SSID1", "old"}, {"WiFiOff", "1"}, {"HT_EXTCHA", "1"}});

    ::Run run = wavecfg(r, {"basic", "2_4G"});
    expect_quiet(r, run);

    expect_block(r, "2860",
                 concat({{{"BssidNum", "3"},
                          {"SSID1", "Home Net"},
                          {"WiFiOff", "0"},
                          {"HT_EXTCHA", "0"},  // HT40 on channel "auto"
                          {"SSID2", "Home-2"},
                          {"SSID3", "Guest"},
                          {"HideSSID", "0;1;0"},
                          {"NoForwarding", "0;0;1"},
                          {"WirelessMode", "9"},
                          {"BasicRate", "15"},
                          {"AutoChannelSelect", "1"},
                          {"Channel", "0"},
                          {"FixedTxMode", "HT"},
                          {"HT_OpMode", "0"},
                          {"HT_BW", "1"},
                          {"HT_GI", "1"},
                          {"HT_MCS", "33"},
                          {"HT_RDG", "1"}},
                         kHtTail,
                         kStreams}));
    // A 2.4 GHz run must not touch the 5 GHz block.
    EXPECT_EQ(r.block("rtdev"), Entries{});
    // BssidNum went from 1 to 3, so the marker file is written, holding just a newline.
    EXPECT_EQ(r.read("tmp/wlan_init"), "\n");
    EXPECT_EQ(r.log(), Lines{});
    // ASSERT rather than EXPECT, because back() on an empty list is undefined.
    ASSERT_FALSE(requests(r).empty());
    EXPECT_EQ(requests(r).back(), "0x1004 0");
}

TEST(Basic, FiveGhzVhtOnEmptyBlockAndExtraTokensIgnored)
{
    Router r;
    // rtdev starts empty, so the expected order below is the order in which the command adds keys.
    // Here WiFiOff comes first and HT_EXTCHA comes after HT_RDG, unlike the in-place run above.
    // The words after the band are ignored.
    write_wireless(r, wireless_5g("11ac", "44", "HT80"));

    ::Run run = wavecfg(r, {"basic", "5G", "extra", "words"});
    expect_quiet(r, run);

    expect_block(r, "rtdev",
                 concat({{{"WiFiOff", "0"},
                          {"BssidNum", "3"},
                          {"SSID1", "Home5"},
                          {"SSID2", "Multi5"},
                          {"SSID3", "Guest5"},
                          {"HideSSID", "0;0;0"},
                          {"NoForwarding", "0;0;0"},
                          {"WirelessMode", "14"},
                          {"BasicRate", "15"},
                          {"AutoChannelSelect", "0"},
                          {"Channel", "44"},
                          {"FixedTxMode", "HT"},
                          {"HT_OpMode", "0"},
                          {"HT_BW", "1"},
                          {"HT_GI", "1"},
                          {"HT_MCS", "33"},
                          {"HT_RDG", "1"},
                          {"HT_EXTCHA", "1"}},
                         kHtTail,
                         {{"VHT_BW", "1"},
                          {"VHT_Sec80_Channel", "0"},
                          {"VHT_STBC", "1"},
                          {"VHT_SGI", "1"},
                          {"VHT_BW_SIGNAL", "0"},
                          {"VHT_LDPC", "1"}},
                         kStreams}));
    // A 5 GHz run leaves the 2.4 GHz block alone.
    EXPECT_EQ(r.block("2860"), Entries{});
}

TEST(Basic, MissingOptionsMapAsEmptyTexts)
{
    Router r;
    // An empty file: each option reads as empty text, and an empty disabled counts as on, which
    // gives BssidNum 3.
    r.write("etc/config/wireless", "");

    expect_quiet(r, wavecfg(r, {"basic", "2_4G"}));

    // Every SSID counts as on; no HT keys without a known mode.
    expect_block(r, "2860",
                 concat({{{"WiFiOff", "0"},
                          {"BssidNum", "3"},
                          {"SSID1", ""},
                          {"SSID2", ""},
                          {"SSID3", ""},
                          {"HideSSID", "0;0;0"},
                          {"NoForwarding", "0;0;0"},
                          {"WirelessMode", ""},
                          {"BasicRate", "15"},
                          {"AutoChannelSelect", "0"},
                          {"Channel", ""},
                          {"FixedTxMode", "HT"}},
                         kStreams}));
}

// One radio setup for the 5 GHz radio and the values it must produce for the picked keys.
struct ModeCase {
    const char *hwmode, *channel, *htmode;
    Picked expected;
};

TEST(Basic, ModeChannelAndBandwidthMapping)
{
    // The keys whose values depend on hwmode, channel or htmode.
    const Lines keys = {"WirelessMode", "AutoChannelSelect", "Channel", "HT_OpMode",
                        "HT_BW",        "HT_EXTCHA",         "VHT_BW",  "VHT_LDPC",
                        "G_BAND_256QAM"};
    // Short name for a key that must be missing from the block.
    const auto no = std::nullopt;
    // By these rows, "11ac" gives WirelessMode 14 and "11ng" gives 9. Any other text, "11a" and
    // upper-case "11NG" included, gives an empty mode and no HT keys at all. Channel "auto" gives
    // AutoChannelSelect 1 and Channel "0". HT80 gives VHT_BW 1 and HT40 gives 0. An htmode such as
    // "VHT80" keeps the keys but leaves HT_BW, HT_EXTCHA and VHT_BW empty.
    const ModeCase cases[] = {
        {"11ac", "40", "HT80",
         {{"WirelessMode", "14"}, {"AutoChannelSelect", "0"}, {"Channel", "40"}, {"HT_OpMode", "0"},
          {"HT_BW", "1"}, {"HT_EXTCHA", "0"}, {"VHT_BW", "1"}, {"VHT_LDPC", "1"}, {"G_BAND_256QAM", "1"}}},
        {"11ac", "36", "HT40-",
         {{"WirelessMode", "14"}, {"AutoChannelSelect", "0"}, {"Channel", "36"}, {"HT_OpMode", "0"},
          {"HT_BW", "1"}, {"HT_EXTCHA", "1"}, {"VHT_BW", "0"}, {"VHT_LDPC", "1"}, {"G_BAND_256QAM", "1"}}},
        // Leading digits give the channel number; the text is written as read.
        {"11ac", "140x", "HT40+",
         {{"WirelessMode", "14"}, {"AutoChannelSelect", "0"}, {"Channel", "140x"}, {"HT_OpMode", "0"},
          {"HT_BW", "1"}, {"HT_EXTCHA", "1"}, {"VHT_BW", "0"}, {"VHT_LDPC", "1"}, {"G_BAND_256QAM", "1"}}},
        // A leading blank leaves no leading digits: channel number 0.
        {"11ac", " 44", "HT80",
         {{"WirelessMode", "14"}, {"AutoChannelSelect", "0"}, {"Channel", " 44"}, {"HT_OpMode", "0"},
          {"HT_BW", "1"}, {"HT_EXTCHA", "0"}, {"VHT_BW", "1"}, {"VHT_LDPC", "1"}, {"G_BAND_256QAM", "1"}}},
        {"11ng", "6", "HT20",
         {{"WirelessMode", "9"}, {"AutoChannelSelect", "0"}, {"Channel", "6"}, {"HT_OpMode", "0"},
          {"HT_BW", "0"}, {"HT_EXTCHA", ""}, {"VHT_BW", no}, {"VHT_LDPC", no}, {"G_BAND_256QAM", "1"}}},
        {"11ng", "auto", "HT40-",
         {{"WirelessMode", "9"}, {"AutoChannelSelect", "1"}, {"Channel", "0"}, {"HT_OpMode", "0"},
          {"HT_BW", "1"}, {"HT_EXTCHA", "0"}, {"VHT_BW", no}, {"VHT_LDPC", no}, {"G_BAND_256QAM", "1"}}},
        {"11ac", "149", "VHT80",
         {{"WirelessMode", "14"}, {"AutoChannelSelect", "0"}, {"Channel", "149"}, {"HT_OpMode", "0"},
          {"HT_BW", ""}, {"HT_EXTCHA", ""}, {"VHT_BW", ""}, {"VHT_LDPC", "1"}, {"G_BAND_256QAM", "1"}}},
        {"11a", "36", "HT40+",
         {{"WirelessMode", ""}, {"AutoChannelSelect", "0"}, {"Channel", "36"}, {"HT_OpMode", no},
          {"HT_BW", no}, {"HT_EXTCHA", no}, {"VHT_BW", no}, {"VHT_LDPC", no}, {"G_BAND_256QAM", "1"}}},
        {"11NG", "1", "HT20",
         {{"WirelessMode", ""}, {"AutoChannelSelect", "0"}, {"Channel", "1"}, {"HT_OpMode", no},
          {"HT_BW", no}, {"HT_EXTCHA", no}, {"VHT_BW", no}, {"VHT_LDPC", no}, {"G_BAND_256QAM", "1"}}},
    };
    // Each case gets a fresh router, and only flash is read, so a case passes only if the command
    // also committed.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.hwmode) + " " + c.channel + " " + c.htmode);
        Router r;
        write_wireless(r, wireless_5g(c.hwmode, c.channel, c.htmode));
        expect_quiet(r, wavecfg(r, {"basic", "5G"}));
        EXPECT_EQ(pick(r.block("rtdev", true), keys), c.expected);
    }
}

// BssidNum is the 1-based position of the last SSID that is on, or 0 when all are off. It is
// written, together with the marker, only when it differs as a number from the value already
// there.
TEST(Basic, SsidCountSwitchAndMarker)
{
    struct {
        // Each text is the value of the SSID's disabled option, in the order main2_4, multi2_4,
        // guest2_4.
        const char *disabled[3];  // nullptr: option missing
        // BssidNum preset in the 2860 block before the run; nullopt leaves the block empty.
        std::optional<std::string> bssid_before;
        const char *wifi_off;
        std::optional<std::string> bssid_after;
        // Whether tmp/wlan_init must exist afterwards.
        bool marker;
    } const cases[] = {
        {{"0", "0", "0"}, std::nullopt, "0", "3", true},
        {{nullptr, nullptr, nullptr}, "1", "0", "3", true},
        {{"1", "0", "1"}, "3", "0", "2", true},
        {{"0", "1", "1"}, "3", "0", "1", true},
        {{"1", "1", "0"}, "1", "0", "3", true},  // only the last SSID that is on counts
        {{"0", "0", "2"}, "3", "0", "2", true},  // any number but 0 is off
        {{"1", "1", "1"}, "3", "1", "0", true},
        // Count unchanged (as numbers): neither BssidNum nor the marker is written.
        {{"1", "1", "1"}, "00", "1", "00", false},
        {{"1", "1", "1"}, std::nullopt, "1", std::nullopt, false},
        {{"0", "1", "0"}, "03", "0", "03", false},
    };
    const char *ssids[3] = {"main2_4", "multi2_4", "guest2_4"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.disabled[0] ? c.disabled[0] : "-") + "," +
                     (c.disabled[1] ? c.disabled[1] : "-") + "," +
                     (c.disabled[2] ? c.disabled[2] : "-") + " before " +
                     c.bssid_before.value_or("(none)"));
        Router r;
        // A known hwmode, so the run goes through the full basic path.
        std::vector<Section> sections = {{"wifi-device", "wifi0", {{"hwmode", "11ng"}}}};
        for (int i = 0; i < 3; i++) {
            Section s{"wifi-iface", ssids[i], {}};
            if (c.disabled[i])
                s.options.push_back({"disabled", c.disabled[i]});
            sections.push_back(s);
        }
        write_wireless(r, sections);
        // Without a preset value the block stays empty. In the all-off case that follows, an
        // absent BssidNum counts as equal to 0, so nothing is written.
        if (c.bssid_before)
            r.set_block("2860", {{"BssidNum", *c.bssid_before}});

        expect_quiet(r, wavecfg(r, {"basic", "2_4G"}));

        // Only flash is checked; a written BssidNum must have been committed.
        Entries flash = r.block("2860", true);
        EXPECT_EQ(pick(flash, {"WiFiOff", "BssidNum"}),
                  (Picked{{"WiFiOff", c.wifi_off}, {"BssidNum", c.bssid_after}}));
        // The marker appears exactly when BssidNum was written.
        EXPECT_EQ(r.exists("tmp/wlan_init"), c.marker);
        if (c.marker) {
            EXPECT_EQ(r.read("tmp/wlan_init"), "\n");
        }
    }
}

// ---------------------------------------------------------------- security

TEST(Security, FiveGhzFromEmptyBlock)
{
    // guest5 has no options and ends up open. multi5's "s:abcde" loses its "s:" and gets Key1Type
    // field 1, and WPS is turned off because of WEP.
    Router r;
    write_wireless(r, {
        {"wifi-iface", "main5", {{"encryption", "psk2+ccmp"}, {"psk_value", "secret pass"}}},
        {"wifi-iface", "multi5", {{"encryption", "wep-shared"}, {"key1", "s:abcde"}}},
        {"wifi-iface", "guest5", {}},
    });

    expect_quiet(r, wavecfg(r, {"security", "5G"}));

    // Per-SSID values are joined with ';'. On an empty block, lists that only secured SSIDs fill
    // stop after the last SSID that set a field: DefaultKeyID "2;1" has no field for the open
    // guest5, and Key1Type ";1" leaves an empty field for main5.
    expect_block(r, "rtdev",
                 {{"AutoProvisionEn", "0"},
                  {"IEEE8021X", "0;0;0"},
                  {"RADIUS_Server", "0;0;0"},
                  {"RADIUS_Port", "1812;1812;1812"},
                  {"RADIUS_Key1", "vemtos"},
                  {"EncrypType", "AES;WEP;NONE"},
                  {"DefaultKeyID", "2;1"},
                  {"RekeyInterval", "3600"},
                  {"RekeyMethod", "TIME"},
                  {"AuthMode", "WPA2PSK;WEPAUTO;OPEN"},
                  {"WPAPSK1", "secret pass"},
                  {"PMFMFPC", "0"},
                  {"PMFMFPR", "0"},
                  {"PMFSHA256", "0"},
                  {"RADIUS_Key2", "vemtos"},
                  {"Key1Type", ";1"},
                  {"Key1Str2", "abcde"},
                  {"WscModeOption", "0"},
                  {"RADIUS_Key3", "vemtos"}});
    // A 5 GHz run leaves the 2.4 GHz block alone and starts no outside command.
    EXPECT_EQ(r.block("2860"), Entries{});
    EXPECT_EQ(r.log(), Lines{});
    // ASSERT keeps back() off an empty list.
    ASSERT_FALSE(requests(r).empty());
    EXPECT_EQ(requests(r).back(), "0x1004 1");
}

TEST(Security, TwoFourGhzReplacesFieldsOfAProfile)
{
    Router r;
    write_wireless(r, {
        {"wifi-iface", "main2_4", {{"encryption", "psk+tkip"}, {"psk_value", "tkip-key"}}},
        {"wifi-iface", "multi2_4",
         {{"encryption", "psk2+tkip+ccmp"}, {"psk_value", "mixed-key"}}},
        {"wifi-iface", "guest2_4", {{"encryption", "PSK2+CCMP"}, {"psk_value", "unused"}}},
    });
    // Old values for every key the command writes. The expected block shows that the keys keep
    // their place and that an open SSID leaves its old field in the per-SSID lists.
    r.set_block("2860", {{"AuthMode", "WPA;WPA;WPA"},
                         {"EncrypType", "AES;AES;AES"},
                         {"IEEE8021X", "1;1;1"},
                         {"RADIUS_Server", "10.0.0.1;10.0.0.1;10.0.0.1"},
                         {"RADIUS_Port", "1645;1645;1645"},
                         {"RADIUS_Key1", "old"},
                         {"DefaultKeyID", "1;1;1"},
                         {"RekeyInterval", "0;0;0"},
                         {"RekeyMethod", "DISABLE;DISABLE;DISABLE"},
                         {"WPAPSK1", "old-key"},
                         {"WscModeOption", "7"},
                         {"PMFMFPC", "1;1;1"},
                         {"AutoProvisionEn", "1"}});

    expect_quiet(r, wavecfg(r, {"security", "2_4G"}));

    // guest2_4's upper-case "PSK2+CCMP" is unknown and so open. It gets OPEN/NONE, but its old
    // DefaultKeyID "1", RekeyInterval "0" and RekeyMethod "DISABLE" fields are kept, and no
    // WPAPSK3 is written. PMFMFPC keeps its old value because no SSID uses lower-case psk2+ccmp.
    // IEEE8021X, RADIUS_Server, RADIUS_Port and AutoProvisionEn are reset whatever they held.
    expect_block(r, "2860",
                 {{"AuthMode", "WPAPSK;WPAPSKWPA2PSK;OPEN"},
                  {"EncrypType", "TKIP;TKIPAES;NONE"},
                  {"IEEE8021X", "0;0;0"},
                  {"RADIUS_Server", "0;0;0"},
                  {"RADIUS_Port", "1812;1812;1812"},
                  {"RADIUS_Key1", "vemtos"},
                  {"DefaultKeyID", "2;2;1"},
                  {"RekeyInterval", "3600;3600;0"},
                  {"RekeyMethod", "TIME;TIME;DISABLE"},
                  {"WPAPSK1", "tkip-key"},
                  {"WscModeOption", "7"},  // only WEP switches WPS off
                  {"PMFMFPC", "1;1;1"},
                  {"AutoProvisionEn", "0"},
                  {"RADIUS_Key2", "vemtos"},
                  {"WPAPSK2", "mixed-key"},
                  {"RADIUS_Key3", "vemtos"}});
}

TEST(Security, EncryptionValues)
{
    // One value on SSID 2 (field 1) of the 2.4 GHz radio; SSIDs 1 and 3 open.
    struct {
        // Value of multi2_4's encryption option.
        const char *encryption;  // nullptr: option missing
        // Value of its psk_value option; nullptr leaves it out.
        const char *psk;
        // Value of its key1 option; nullptr leaves it out.
        const char *key1;
        Picked expected;
    } const cases[] = {
        {"psk+tkip", "k1", nullptr,
         {{"AuthMode", "OPEN;WPAPSK;OPEN"}, {"EncrypType", "NONE;TKIP;NONE"}, {"DefaultKeyID", ";2"},
          {"RekeyInterval", ";3600"}, {"RekeyMethod", ";TIME"}, {"WPAPSK2", "k1"},
          {"PMFMFPC", std::nullopt}, {"Key1Type", std::nullopt}, {"Key1Str2", std::nullopt},
          {"WscModeOption", std::nullopt}}},
        {"psk2+ccmp", nullptr, nullptr,
         {{"AuthMode", "OPEN;WPA2PSK;OPEN"}, {"EncrypType", "NONE;AES;NONE"}, {"DefaultKeyID", ";2"},
          {"RekeyInterval", ";3600"}, {"RekeyMethod", ";TIME"}, {"WPAPSK2", ""},
          {"PMFMFPC", ";0"}, {"Key1Type", std::nullopt}, {"Key1Str2", std::nullopt},
          {"WscModeOption", std::nullopt}}},
        {"psk2+tkip+ccmp", "k3", nullptr,
         {{"AuthMode", "OPEN;WPAPSKWPA2PSK;OPEN"}, {"EncrypType", "NONE;TKIPAES;NONE"},
          {"DefaultKeyID", ";2"}, {"RekeyInterval", ";3600"}, {"RekeyMethod", ";TIME"},
          {"WPAPSK2", "k3"}, {"PMFMFPC", std::nullopt}, {"Key1Type", std::nullopt},
          {"Key1Str2", std::nullopt}, {"WscModeOption", std::nullopt}}},
        {"wep-shared", "unused", "s:abcde",
         {{"AuthMode", "OPEN;WEPAUTO;OPEN"}, {"EncrypType", "NONE;WEP;NONE"}, {"DefaultKeyID", ";1"},
          {"RekeyInterval", std::nullopt}, {"RekeyMethod", std::nullopt}, {"WPAPSK2", std::nullopt},
          {"PMFMFPC", std::nullopt}, {"Key1Type", ";1"}, {"Key1Str2", "abcde"},
          {"WscModeOption", "0"}}},
        {"wep-shared", nullptr, "0123456789",
         {{"AuthMode", "OPEN;WEPAUTO;OPEN"}, {"EncrypType", "NONE;WEP;NONE"}, {"DefaultKeyID", ";1"},
          {"RekeyInterval", std::nullopt}, {"RekeyMethod", std::nullopt}, {"WPAPSK2", std::nullopt},
          {"PMFMFPC", std::nullopt}, {"Key1Type", ";0"}, {"Key1Str2", "0123456789"},
          {"WscModeOption", "0"}}},
        {"wep-shared", nullptr, nullptr,
         {{"AuthMode", "OPEN;WEPAUTO;OPEN"}, {"EncrypType", "NONE;WEP;NONE"}, {"DefaultKeyID", ";1"},
          {"RekeyInterval", std::nullopt}, {"RekeyMethod", std::nullopt}, {"WPAPSK2", std::nullopt},
          {"PMFMFPC", std::nullopt}, {"Key1Type", ";0"}, {"Key1Str2", ""},
          {"WscModeOption", "0"}}},
        {"wep-shared", nullptr, "s:",
         {{"AuthMode", "OPEN;WEPAUTO;OPEN"}, {"EncrypType", "NONE;WEP;NONE"}, {"DefaultKeyID", ";1"},
          {"RekeyInterval", std::nullopt}, {"RekeyMethod", std::nullopt}, {"WPAPSK2", std::nullopt},
          {"PMFMFPC", std::nullopt}, {"Key1Type", ";1"}, {"Key1Str2", ""},
          {"WscModeOption", "0"}}},
    };
    // Values the driver does not know all give an open SSID.
    const Picked open = {{"AuthMode", "OPEN;OPEN;OPEN"}, {"EncrypType", "NONE;NONE;NONE"},
                         {"DefaultKeyID", std::nullopt}, {"RekeyInterval", std::nullopt},
                         {"RekeyMethod", std::nullopt}, {"WPAPSK2", std::nullopt},
                         {"PMFMFPC", std::nullopt}, {"Key1Type", std::nullopt},
                         {"Key1Str2", std::nullopt}, {"WscModeOption", std::nullopt}};
    // Holds both the table rows and the open rows built below; the unnamed case struct cannot be
    // reused for the second kind.
    struct Row {
        const char *encryption, *psk, *key1;
        Picked expected;
    };
    std::vector<Row> rows;
    for (const auto &c : cases)
        rows.push_back({c.encryption, c.psk, c.key1, c.expected});
    // The extra rows still give psk_value and key1, showing that an open SSID ignores them.
    for (const char *e : {"PSK2+CCMP", "psk2", "psk", "psk-mixed", "none", "wep-open"})
        rows.push_back({e, "k", "s:abcde", open});
    rows.push_back({nullptr, "k", "s:abcde", open});

    // Every row checks the same ten keys, taken from the open table.
    Lines keys;
    for (const auto &[k, v] : open)
        keys.push_back(k);
    for (const auto &c : rows) {
        SCOPED_TRACE(c.encryption ? c.encryption : "(missing)");
        Router r;
        Section multi{"wifi-iface", "multi2_4", {}};
        if (c.encryption)
            multi.options.push_back({"encryption", c.encryption});
        if (c.psk)
            multi.options.push_back({"psk_value", c.psk});
        if (c.key1)
            multi.options.push_back({"key1", c.key1});
        // main2_4 and guest2_4 have no options, so both stay open. Their fields stay empty or
        // missing, which is why lists such as DefaultKeyID ";2" begin with an empty field and stop
        // after field 2.
        write_wireless(r, {{"wifi-iface", "main2_4", {}}, multi, {"wifi-iface", "guest2_4", {}}});

        expect_quiet(r, wavecfg(r, {"security", "2_4G"}));
        EXPECT_EQ(pick(r.block("2860", true), keys), c.expected);
    }
}

TEST(Security, RadiusSecretSettingDefaultAndFile)
{
    // file is the content of etc/wavecfg/radius_secret, and nullopt means no file; secret is the
    // value all three RADIUS keys must get.
    struct {
        std::optional<std::string> file;
        std::string secret;
    } const cases[] = {
        {std::nullopt, "vemtos"},
        {"", "vemtos"},
        {"Sh4red s'cret;$(x)\n# rest of the file\n", "Sh4red s'cret;$(x)"},
    };
    // A missing or empty file gives "vemtos". Otherwise only the first line is used, kept as read,
    // so its quote, semicolon and "$(x)" all reach the block unchanged, and the rest of the file
    // after the newline is ignored.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.value_or("(no file)"));
        Router r;
        if (c.file)
            r.write("etc/wavecfg/radius_secret", *c.file);

        ::Run run = wavecfg(r, {"security", "5G"});
        expect_quiet(r, run);  // the secret is never printed

        EXPECT_EQ(pick(r.block("rtdev", true), {"RADIUS_Key1", "RADIUS_Key2", "RADIUS_Key3"}),
                  (Picked{{"RADIUS_Key1", c.secret}, {"RADIUS_Key2", c.secret},
                          {"RADIUS_Key3", c.secret}}));
        // Reading the secret starts no outside command.
        EXPECT_EQ(r.log(), Lines{});
    }
}

// ------------------------------------------------- band argument and hints

TEST(BasicSecurity, MissingOrWrongBandOnlyHints)
{
    // Only "2_4G" and "5G", spelled exactly that way, are bands. Lower case, a dot, other block
    // names, an empty word and a missing word all give the hint. "help 2_4G" also hints, which
    // shows that only the second word is read.
    const std::vector<Lines> cases = {
        {"basic"},          {"basic", "help"},     {"basic", "2.4G"},   {"basic", "5g"},
        {"basic", ""},      {"basic", "help", "2_4G"},
        {"security"},       {"security", "help"},  {"security", "2_4g"}, {"security", "rtdev"},
        {"security", "2860"},
    };
    // One router serves all cases, so the checks after the loop cover every run together.
    Router r;
    r.set_block("2860", {{"SSID1", "kept"}});
    for (const auto &args : cases) {
        SCOPED_TRACE(args.size() > 1 ? args[0] + " '" + args[1] + "'" : args[0]);
        // The console is cleared before each run so that exactly one hint is expected per case.
        r.write("dev/console", "");
        ::Run run = wavecfg(r, args);
        // A hint still exits with status 0.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(r.read("dev/console"), kHint);
        // The request log is shared across the loop, so an empty log here also shows that none of
        // the earlier runs wrote one.
        EXPECT_EQ(requests(r), Lines{});  // the store is never touched
    }
    // The preset block is unchanged in both memory and flash, and no rtdev key or marker appeared.
    expect_block(r, "2860", {{"SSID1", "kept"}});
    EXPECT_EQ(r.block("rtdev"), Entries{});
    EXPECT_FALSE(r.exists("tmp/wlan_init"));
    EXPECT_EQ(r.log(), Lines{});
}

// UCI values reach the settings block as they are and never a shell.
TEST(BasicSecurity, ShellCharactersInValuesRunNothing)
{
    // Holds quotes, ';', '$(...)', backticks, '|', '&&' and blanks at both ends. The two touch
    // commands would create the files checked below if any shell ever evaluated the value.
    const std::string nasty = " a b'c\"d;e$(touch /tmp/pwned)`touch /tmp/pwned2`|x&&y ";
    Router r;
    // Set through the uci tool, because uci_text cannot write a value that holds a single quote.
    r.uci_set({{"wireless.main2_4.ssid", nasty},
               {"wireless.main2_4.encryption", "psk2+ccmp"},
               {"wireless.main2_4.psk_value", nasty},
               {"wireless.multi2_4.ssid", "x;reboot"},
               {"wireless.multi2_4.encryption", "wep-shared"},
               {"wireless.multi2_4.key1", "s:" + nasty}});

    expect_quiet(r, wavecfg(r, {"basic", "2_4G"}));
    expect_quiet(r, wavecfg(r, {"security", "2_4G"}));

    // Each value arrives exactly as given; Key1Str2 is the value after the "s:" prefix is removed.
    EXPECT_EQ(pick(r.block("2860", true), {"SSID1", "SSID2", "WPAPSK1", "Key1Str2"}),
              (Picked{{"SSID1", nasty}, {"SSID2", "x;reboot"}, {"WPAPSK1", nasty},
                      {"Key1Str2", nasty}}));
    EXPECT_FALSE(r.exists("tmp/pwned"));
    EXPECT_FALSE(r.exists("tmp/pwned2"));
    EXPECT_EQ(r.log(), Lines{});
}

// ------------------------------------------------------------ init, default

struct InitCase {
    // Label shown in the failure trace.
    const char *name;
    // Written to both 2860 and rtdev, so each radio's commands are expected to be the same.
    Entries block;  // the same for both radios
    // Whether "WscConfMode=7" must follow "WscConfMode=0".
    bool wsc_on;
    // Whether the radio's authenticator daemon must be started after it is killed.
    bool daemon;
};

TEST(Init, WpsModeAndAuthenticatorPerRadio)
{
    // By these rows, any WscModeOption above 0 turns WPS on, while 0, -1 or a missing key leave it
    // off. The daemon starts when an AuthMode field is WPA, WPA2 or WPA1WPA2 (PSK modes do not
    // count, and case matters) or an IEEE8021X field is 1. Only the first BssidNum fields are
    // looked at, even past the end of AuthMode, as in the ieee_field_beyond_authmode row. An empty
    // or non-numeric BssidNum starts no daemon.
    const InitCase cases[] = {
        {"wps_on_wpa2", {{"WscModeOption", "7"}, {"AuthMode", "OPEN;WPA2;OPEN"},
                         {"IEEE8021X", "0;0;0"}, {"BssidNum", "3"}}, true, true},
        {"wps_off_psk_only", {{"WscModeOption", "0"}, {"AuthMode", "WPAPSK;WPA2PSK;WPAPSK"},
                              {"IEEE8021X", "0;0;0"}, {"BssidNum", "3"}}, false, false},
        {"wps_any_positive_8021x", {{"WscModeOption", "1"}, {"AuthMode", "OPEN;OPEN"},
                                    {"IEEE8021X", "0;1"}, {"BssidNum", "2"}}, true, true},
        {"only_first_bssidnum_fields", {{"AuthMode", "OPEN;WPA"}, {"IEEE8021X", "0;1"},
                                        {"BssidNum", "1"}}, false, false},
        {"wpa1wpa2", {{"AuthMode", "WPA1WPA2"}, {"BssidNum", "1"}}, false, true},
        {"wpa_in_last_field", {{"AuthMode", "WPA2PSK;;WPA"}, {"BssidNum", "3"}}, false, true},
        {"ieee_field_beyond_authmode", {{"AuthMode", "OPEN"}, {"IEEE8021X", "0;0;1"},
                                        {"BssidNum", "3"}}, false, true},
        {"bssidnum_empty", {{"WscModeOption", "-1"}, {"AuthMode", "WPA"}, {"IEEE8021X", "1"},
                            {"BssidNum", ""}}, false, false},
        {"bssidnum_not_a_number", {{"AuthMode", "WPA"}, {"BssidNum", "abc"}}, false, false},
        {"modes_are_case_sensitive", {{"AuthMode", "wpa2"}, {"BssidNum", "1"}}, false, false},
        {"empty_block", {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Router r;
        r.set_block("2860", c.block);
        r.set_block("rtdev", c.block);

        expect_quiet(r, wavecfg(r, {"init"}));

        Lines expected;
        // Builds the expected command log: the ra prefix with rt2860apd for 2860 first, then rai
        // with rtinicapd for rtdev. Each radio always gets the WscConfMode=0 line and the killall;
        // the other two lines depend on the case.
        for (auto [prefix, daemon] : {std::pair{"ra", "rt2860apd"}, std::pair{"rai", "rtinicapd"}}) {
            expected.push_back(std::string("iwpriv ") + prefix + "0 set WscConfMode=0");
            if (c.wsc_on)
                expected.push_back(std::string("iwpriv ") + prefix + "0 set WscConfMode=7");
            expected.push_back(std::string("killall ") + daemon);
            if (c.daemon)
                expected.push_back(daemon);
        }
        EXPECT_EQ(r.log(), expected);

        // The 802.1X refresh fills the interfaces; the close commits it.
        Entries after = c.block;
        after.push_back({"EAPifname", "br-lan"});
        after.push_back({"PreAuthifname", "br-lan"});
        expect_block(r, "2860", after);
        expect_block(r, "rtdev", after);
    }
}

TEST(Init, LoadsFirstClosesLastAndIgnoresExtraWords)
{
    Router r;
    // Only 2860 turns WPS on, so the rai0 line below has no WscConfMode=7; neither block names a
    // WPA mode, so no daemon starts.
    r.set_block("2860", {{"WscModeOption", "7"}, {"BssidNum", "1"}});
    // Nothing to refresh here: no write, so nothing to commit on close.
    r.set_block("rtdev", {{"EAPifname", "br0"}, {"PreAuthifname", "br0"}});

    expect_quiet(r, wavecfg(r, {"init", "extra-words", "more"}));

    // All 2860 requests come before any rtdev request, and each block's keys are read in the same
    // order. The rtdev part lacks the two lines that follow each interface read for 2860, and the
    // last 2860 line, because rtdev already holds both names.
    EXPECT_EQ(requests(r), (Lines{"0x1002 0",
                                  "0x1001 0 WscModeOption",
                                  "0x1001 0 EAPifname",
                                  "0x1003 0 EAPifname",
                                  "0x1001 0 PreAuthifname",
                                  "0x1003 0 PreAuthifname",
                                  "0x1001 0 AuthMode",
                                  "0x1001 0 IEEE8021X",
                                  "0x1001 0 BssidNum",
                                  "0x1004 0",
                                  "0x1002 1",
                                  "0x1001 1 WscModeOption",
                                  "0x1001 1 EAPifname",
                                  "0x1001 1 PreAuthifname",
                                  "0x1001 1 AuthMode",
                                  "0x1001 1 IEEE8021X",
                                  "0x1001 1 BssidNum"}));
    EXPECT_EQ(r.log(), (Lines{"iwpriv ra0 set WscConfMode=0", "iwpriv ra0 set WscConfMode=7",
                              "killall rt2860apd", "iwpriv rai0 set WscConfMode=0",
                              "killall rtinicapd"}));
}

// The interface prefix from UCI goes into "iwpriv %s0 set ..." shell lines:
// only interface-name-like prefixes of at most 11 characters are used.
TEST(Init, InterfacePrefixMustLookLikeAnInterfaceName)
{
    // Names of at most 11 letters, digits, '.', '-' or '_' are used. A 12-character name, or any
    // name holding shell characters, a blank or a newline, drops both ra0 lines, while the rai0
    // lines still run.
    struct {
        std::optional<std::string> prefix;  // nullopt: option deleted
        bool used;
    } const cases[] = {
        {"ra", true},
        {"wlan.x-1_Z", true},
        {"abcdefghijk", true},
        {std::nullopt, true},  // plain "iwpriv 0 ..."
        {"abcdefghijkl", false},
        // Short enough to fit: each would create /tmp/p if it reached a shell.
        {"ra;>/tmp/p", false},
        {"$(>/tmp/p)", false},
        {"`>/tmp/p`", false},
        {"ra|>/tmp/p", false},
        {"ra >/tmp/p", false},
        {"ra\n>/tmp/p", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix.value_or("(deleted)"));
        Router r;
        if (c.prefix) {
            r.uci_set({{"qcawifi.wlan0.ifprename", *c.prefix}});
        } else {
            // Delete and then commit, so the option is really gone and the prefix reads as empty.
            r.uci({"delete", "qcawifi.wlan0.ifprename"});
            r.uci({"commit"});
        }
        // WpsModeOption 7 on 2860 makes both ra0 lines expected whenever the prefix is used; rtdev
        // stays empty, so rai0 gets only the =0 line.
        r.set_block("2860", {{"WscModeOption", "7"}});

        ::Run run = wavecfg(r, {"init"});
        // stderr is not checked here; only status, stdout and the command log are.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");

        Lines expected;
        if (c.used) {
            std::string p = c.prefix.value_or("");
            expected.push_back("iwpriv " + p + "0 set WscConfMode=0");
            expected.push_back("iwpriv " + p + "0 set WscConfMode=7");
        }
        expected.insert(expected.end(), {"killall rt2860apd", "iwpriv rai0 set WscConfMode=0",
                                         "killall rtinicapd"});
        EXPECT_EQ(r.log(), expected);
        // Shows that no rejected prefix reached a shell.
        EXPECT_FALSE(r.exists("tmp/p"));
    }
}

TEST(Default, ClearsBothBlocksThroughRalinkInit)
{
    // A word after "default" is ignored. Both blocks are cleared through two outside commands,
    // 2860 first, on an otherwise empty router.
    for (const Lines &args : {Lines{"default"}, Lines{"default", "extra"}}) {
        Router r;
        expect_quiet(r, wavecfg(r, args));
        EXPECT_EQ(r.log(), (Lines{"ralink_init clear 2860", "ralink_init clear rtdev"}));
    }
}

// --------------------------------------------- shell command lines started

// Every UCI read is one "uci get ..." line of its own, and nothing else goes
// through a shell but the fixed command lines.
TEST(QuickCommands, ShellCommandLinesStarted)
{
    // strace runs on the host, so the test stops here if it is missing there, rather than failing
    // every case.
    ASSERT_EQ(host("command -v strace").status, 0) << "this test needs strace (Debian package strace)";
    // w plus a key plus q make one full read line, for example "uci get wireless.main2_4.ssid
    // 2>/dev/null".
    const std::string w = "uci get wireless.";
    const std::string q = " 2>/dev/null";
    struct {
        Lines args;
        std::vector<Section> wireless;
        Lines expected;
    } const cases[] = {
        // The reads are answered from one listing of the package, but for
        // one value with a blank (main2_4's SSID), which the listing cannot
        // tell from a one-element list.
        {{"basic", "2_4G"},
         wireless_2g(),
         {"uci show wireless 2>/dev/null", "echo > /tmp/wlan_init", w + "main2_4.ssid" + q}},
        {{"basic", "5G"},
         {{"wifi-iface", "multi5", {{"disabled", "1"}}}, {"wifi-iface", "guest5", {{"disabled", "1"}}}},
         // BssidNum stays 1: no marker
         {"uci show wireless 2>/dev/null"}},
        {{"security", "5G"},
         {{"wifi-iface", "main5", {{"encryption", "psk2+ccmp"}, {"psk_value", "k"}}},
          {"wifi-iface", "multi5", {{"encryption", "wep-shared"}, {"key1", "s:abcde"}}},
          {"wifi-iface", "guest5", {{"encryption", "none"}, {"psk_value", "k"}}}},
         {"uci show wireless 2>/dev/null"}},
        {{"security", "2_4G"},
         {{"wifi-iface", "multi2_4", {{"encryption", "psk+tkip"}}},
          {"wifi-iface", "guest2_4", {{"encryption", "psk2+tkip+ccmp"}}}},
         {"uci show wireless 2>/dev/null"}},
        {{"init"},
         {},
         {"uci show qcawifi 2>/dev/null", "iwpriv ra0 set WscConfMode=0", "killall rt2860apd",
          "iwpriv rai0 set WscConfMode=0", "killall rtinicapd"}},
        {{"default"}, {}, {"ralink_init clear 2860", "ralink_init clear rtdev"}},
        {{"basic", "5GHz"}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Router r;
        write_wireless(r, c.wireless);
        // BssidNum 1 is preset in every case. In the basic 5G case it matters: main5 is missing
        // and counts as on while the other two are off, so the count stays 1 and no marker line is
        // started.
        r.set_block("rtdev", {{"BssidNum", "1"}});
        // An unknown band such as "5GHz" must start no shell at all, not even the package listing.
        EXPECT_EQ(started_shell_lines(r, c.args), c.expected);
    }
}

}  // namespace
