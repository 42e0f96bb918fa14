// wavecfg's front end in the simulated router: the usage texts, the family
// hints and usage, and the advance command's writes to the settings blocks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"

namespace {

using Args = std::vector<std::string>;

// One run's result. status starts at -1, so a run that never fills it shows up as a failure, and
// console holds only the text the run appended to the simulated console.
struct Outcome {
    int status = -1;
    std::string console;  // what this run added to /dev/console
    std::string out;
    std::string err;
};

// Prepends the program name, then reads the console before and after the run and returns only the
// appended tail. Example: console "abc" before and "abcdef" after gives console "def"; if the
// console did not grow, console is "".
Outcome wavecfg(const Router &r, Args args)
{
    std::string before = r.read("dev/console");
    args.insert(args.begin(), "wavecfg");
    Run run = r.run(args);
    std::string after = r.read("dev/console");
    // Checks that the earlier console text is still an exact prefix; without this, a truncated or
    // rewritten console would make substr hand back unrelated text as this run's output.
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "console was rewritten";
    return {run.status, after.size() > before.size() ? after.substr(before.size()) : "", run.out,
            run.err};
}

// Printed before a family's usage when the word after the family name is not a recognised band, as
// the cases below show.
const std::string kHint = "please input 2_4G or 5G\n";

// Every usage text is compared byte for byte with the console, tabs and trailing empty line
// included, so any change to the program's wording must be copied here.
const std::string kTopUsage =
    "Usage:\n"
    "\tinit: wireless init\n"
    "\tbasic: wireless basic\n"
    "\tsecurity: wireless security\n"
    "\tadvance: wireless advacne\n"
    "\twps: wireless wps\n"
    "\tapclient: wireless repeater and client mode\n"
    "\tstainfo: wireless stainfo\n"
    "\tclients: wireless client count\n"
    "\tdefault: wireless default\n"
    "\tqcawifi: qcawifi config\n"
    "\tmp: for mp function\n"
    "\twps_profile: wireless wps_profile\n"
    "\n";

const std::string kAdvanceUsage =
    "Usage:\n"
    "\ttx_power: wireless power\n"
    "\tmcastenhance: Muiticast to unicast\n"
    "\n";

const std::string kWpsUsage =
    "Usage:\n"
    "\twps_disabled: enabled/disabled wps function\n"
    "\tpbc_start: start wps pbc\n"
    "\tpin_start: start wps pin\n"
    "\tget_pincode: start wps pin\n"
    "\twps_restult: start wps status\n"
    "\tuuid: generate uuid for wireless\n"
    "\n";

const std::string kApclientUsage =
    "Usage:\n"
    "\trepeater: repeater mode\n"
    "\tconverter: STA  mode\n"
    "\tscan: scan ssid\n"
    "\twds: wds  mode\n"
    "\n";

const std::string kStationsUsage =
    "Usage:\n"
    "\tstainfo: wireless sta info\n"
    "\tclients: wireless client count\n"
    "\n";

const std::string kMpUsage =
    "Usage:\n"
    "\tcountry: wireless country code\n"
    "\tchannel: 2.4G/5G support channel\n"
    "\tmacaddress: 2.4G/5G mac address\n"
    "\n";

const std::string kWpsProfileUsage =
    "Usage:\n"
    "\twps_profile: wireless wps profile\n"
    "\twavecfg wps_profile apcli_2g\n"
    "\twavecfg wps_profile apcli_5g\n"
    "\n";

// Blocks as a test sets them up: the advance command must change only its
// own names in its own block.
const Entries k2860 = {{"SSID1", "home"}, {"TxPower", "50"}, {"M2UEnabled", "0"}, {"Channel", "6"}};
// Unlike k2860, this block already holds PERCENTAGEenable, so the tx_power test sees the name
// replaced in place here but appended in the 2.4 GHz block.
const Entries kRtdev = {{"SSID1", "home5"}, {"PERCENTAGEenable", "0"}, {"TxPower", "40"},
                        {"M2UEnabled", "0"}};

// Resets both blocks to the baselines; tests that loop over cases call it again so one case's
// writes cannot leak into the next.
void set_blocks(const Router &r)
{
    r.set_block("2860", k2860);
    r.set_block("rtdev", kRtdev);
}


// Returns a copy with the first entry of that name changed in place, or with the name appended at
// the end when absent, so expected Entries keep the device's order. Example: with(k2860,
// "PERCENTAGEenable", "1") adds a fifth entry, while with(kRtdev, ...) changes the second.
Entries with(Entries entries, const std::string &name, const std::string &value)
{
    for (auto &[n, v] : entries)
        if (n == name) {
            v = value;
            return entries;
        }
    entries.emplace_back(name, value);  // the device appends new names
    return entries;
}

// Sets UCI options, or deletes those with a null value, and commits: one run.
void uci_options(const Router &r, const std::vector<std::pair<std::string, const char *>> &opts)
{
    // Builds one shell line such as "uci set a='v'; uci -q delete b; uci commit"; -q keeps the
    // delete quiet when the option is already absent.
    std::string script;
    for (const auto &[option, value] : opts)
        script += value ? "uci set " + option + "='" + value + "'; " : "uci -q delete " + option + "; ";
    Run run = r.run({"sh", "-c", script + "uci commit"});
    // A fatal assertion inside a helper returns only from the helper, so the calling test goes on
    // after a failed setup.
    ASSERT_EQ(run.status, 0) << run.err;
}

TEST(Frontend, UsageTextOnTheConsole)
{
    Router r;
    // No arguments, "help", a wrongly cased command and an unknown one all end in the top usage on
    // the console with status 0.
    for (const Args &args : {Args{}, Args{"help"}, Args{"Init"}, Args{"nosuch", "2_4G"}}) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        Outcome o = wavecfg(r, args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.console, kTopUsage);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
}

TEST(Frontend, FamilyHintsAndUsage)
{
    struct Case {
        Args args;
        std::string console;
        std::string out;
    };
    // The hint comes first when the band is missing or not a band; a valid band with an unknown or
    // wrongly cased subcommand gives the usage alone. stainfo and clients write to stdout instead
    // of the console, and mp ignores surplus arguments.
    const Case cases[] = {
        {{"advance"}, kHint + kAdvanceUsage, ""},
        {{"advance", "2_4G"}, kHint + kAdvanceUsage, ""},
        {{"advance", "help", "tx_power"}, kHint + kAdvanceUsage, ""},
        {{"advance", "2_4G", "foo"}, kAdvanceUsage, ""},
        {{"advance", "2_4G", "help"}, kAdvanceUsage, ""},
        {{"advance", "2_4G", "TX_POWER"}, kAdvanceUsage, ""},
        {{"wps", "2_4G"}, kHint + kWpsUsage, ""},
        {{"wps", "help", "pbc_start"}, kHint + kWpsUsage, ""},
        {{"wps", "2_4G", "start"}, kWpsUsage, ""},
        {{"apclient", "help", "x"}, kHint + kApclientUsage, ""},
        {{"apclient", "scan"}, kHint + kApclientUsage, ""},
        {{"apclient", "2_4G", "scan"}, kApclientUsage, ""},
        {{"mp"}, kMpUsage, ""},
        {{"mp", "help"}, kMpUsage, ""},
        {{"mp", "country", "a", "b", "c", "d", "e"}, kMpUsage, ""},
        {{"mp", "nosuch", "a", "b", "c", "d"}, kMpUsage, ""},
        {{"stainfo"}, "", kHint + kStationsUsage},
        {{"clients"}, "", kHint + kStationsUsage},
        {{"wps_profile"}, "please input apcli_2g or apcli_5g\n" + kWpsProfileUsage, ""},
        {{"wps_profile", "apcli_3g"}, kWpsProfileUsage, ""},
        {{"wps_profile", "help"}, kWpsProfileUsage, ""},
    };
    Router r;
    set_blocks(r);
    for (const Case &c : cases) {
        std::string line;
        for (const auto &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        Outcome o = wavecfg(r, c.args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.console, c.console);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
    }
    // Hints and usage change nothing and run nothing.
    EXPECT_EQ(blocks_of(r), (Blocks{k2860, k2860, kRtdev, kRtdev}));
    // An empty log means the program started no outside command.
    EXPECT_TRUE(r.log().empty());
}

TEST(Frontend, AdvanceTxPowerMapsTheFirstCharacter)
{
    struct Case {
        const char *band;
        const char *txpower;  // null: option missing
        const char *percentage;
    };
    // Only the first character of txpower counts: missing or '0' gives 100, '1' gives 60 (so "10"
    // does too), '2' gives 30, '3' gives 15, and '4' or any other character, such as the 'a' of
    // "auto", gives 9.
    const Case cases[] = {
        {"2_4G", nullptr, "100"}, {"2_4G", "0", "100"}, {"2_4G", "1", "60"},
        {"2_4G", "10", "60"},     {"2_4G", "2", "30"},  {"2_4G", "3", "15"},
        {"2_4G", "4", "9"},       {"2_4G", "auto", "9"}, {"5G", "2", "30"},
        {"5G", nullptr, "100"},
    };
    Router r;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.band) + " " + (c.txpower ? c.txpower : "(missing)"));
        // 2_4G pairs with wifi0 and the 2860 block, 5G with wifi1 and rtdev.
        bool is5 = std::string(c.band) == "5G";
        // The other radio's option maps to something else.
        uci_options(r, {{is5 ? "wireless.wifi0.txpower" : "wireless.wifi1.txpower", "3"},
                        {is5 ? "wireless.wifi1.txpower" : "wireless.wifi0.txpower", c.txpower}});
        // Runs after the UCI options are set, so each case starts from the baseline blocks.
        set_blocks(r);

        Outcome o = wavecfg(r, {"advance", c.band, "tx_power"});
        EXPECT_EQ(o.status, 0);
        // Any text on the console, stdout or stderr fails the case.
        EXPECT_EQ(o.console + o.out + o.err, "");

        // The radio's own block gains PERCENTAGEenable=1 and the mapped TxPower; the other block
        // must stay at its baseline.
        Entries own = with(with(is5 ? kRtdev : k2860, "PERCENTAGEenable", "1"), "TxPower",
                           c.percentage);
        Blocks want = is5 ? Blocks{k2860, k2860, own, own} : Blocks{own, own, kRtdev, kRtdev};
        EXPECT_EQ(blocks_of(r), want);
    }
}

TEST(Frontend, AdvanceMcastenhanceIsOffOnlyForZero)
{
    struct Case {
        const char *band;
        const char *enable;  // null: option missing
        const char *m2u;
    };
    // Only the exact string "0" turns M2UEnabled off; "00", "1", "enable" and a missing option all
    // give 1.
    const Case cases[] = {
        {"5G", "0", "0"},  {"5G", "1", "1"},      {"5G", nullptr, "1"}, {"5G", "00", "1"},
        {"2_4G", "0", "0"}, {"2_4G", "enable", "1"}, {"2_4G", nullptr, "1"},
    };
    Router r;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.band) + " " + (c.enable ? c.enable : "(missing)"));
        bool is5 = std::string(c.band) == "5G";
        // The other radio gets the opposite on/off sense, so reading the wrong radio's option
        // gives the wrong M2UEnabled.
        const char *other = c.enable && std::string(c.enable) == "0" ? "1" : "0";
        uci_options(r, {{is5 ? "qcawifi.wlan0.multicast_stream_enable"
                             : "qcawifi.wlan1.multicast_stream_enable",
                         other},
                        {is5 ? "qcawifi.wlan1.multicast_stream_enable"
                             : "qcawifi.wlan0.multicast_stream_enable",
                         c.enable}});
        // Start from the opposite value so that a write shows.
        Entries start2860 = with(k2860, "M2UEnabled", std::string(c.m2u) == "0" ? "1" : "0");
        Entries startRtdev = with(kRtdev, "M2UEnabled", std::string(c.m2u) == "0" ? "1" : "0");
        r.set_block("2860", start2860);
        r.set_block("rtdev", startRtdev);

        Outcome o = wavecfg(r, {"advance", c.band, "mcastenhance"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.console + o.out + o.err, "");

        // Only the own block's M2UEnabled flips to the expected value; the other keeps its
        // opposite starting value.
        Entries own = with(is5 ? startRtdev : start2860, "M2UEnabled", c.m2u);
        Blocks want = is5 ? Blocks{start2860, start2860, own, own}
                          : Blocks{own, own, startRtdev, startRtdev};
        EXPECT_EQ(blocks_of(r), want);
    }
}

TEST(Frontend, AdvanceWithAnUnknownBandDoesNothing)
{
    Router r;
    set_blocks(r);
    // Near-miss bands such as "2.4G" and lowercase "5g" print nothing, not even the hint, and
    // change nothing.
    for (const Args &args : {Args{"advance", "foo", "tx_power"}, Args{"advance", "2.4G", "mcastenhance"},
                             Args{"advance", "5g", "tx_power", "extra"}}) {
        SCOPED_TRACE(args[1]);
        Outcome o = wavecfg(r, args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.console, "");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(blocks_of(r), (Blocks{k2860, k2860, kRtdev, kRtdev}));
    EXPECT_TRUE(r.log().empty());
}

// The settings device missing (driver not loaded): the store's errors on
// stderr, nothing else, and still status 0.
TEST(Frontend, AdvanceWithoutTheSettingsDevice)
{
    Router r;
    // Removes the simulated settings device from the router's root before the run.
    ASSERT_EQ(host("rm -rf '" + r.path("sim/nvram") + "'").status, 0);
    Outcome o = wavecfg(r, {"advance", "5G", "mcastenhance"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console + o.out, "");
    // load, write (each after a failed load again), commit (likewise)
    const std::string line = "/dev/apsoc_nvram: No such file or directory\n";
    EXPECT_EQ(o.err, line + line + line + line);
}

}  // namespace
