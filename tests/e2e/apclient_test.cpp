// wavecfg apclient repeater, converter and wds on the simulated router: the
// settings both blocks hold in memory and flash afterwards, which block was
// committed, and every device request.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"

namespace {

using Args = std::vector<std::string>;
using Options = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The request log's absolute path inside the router; `wavecfg` below passes it to the simulator
// and reads it back without the leading slash, because `Router::read` takes paths relative to the
// router, as in "dev/console".
const char kRequests[] = "/tmp/apclient.requests";  // SIM_REQUEST_LOG inside the router

// Sets UCI options (nullopt: deletes the option) and commits, in one run.
void uci_options(const Router &r, const Options &opts)
{
    // All options go into one `sh -c` script, joined by "; ", so a failing command does not stop
    // the rest, and the script's status is that of the final `uci commit`.
    std::string script;
    for (const auto &[option, value] : opts) {
        if (!value) {
            // With -q, deleting an option that is already absent prints no error, so a case may
            // ask for a delete without knowing the option exists.
            script += "uci -q delete qcawifi." + option + "; ";
            continue;
        }
        // Quotes the value for the shell: each ' becomes '\'' (close the quote, an escaped quote,
        // reopen it). For example p@ss 'word' becomes 'p@ss '\''word'\''', with the closing quote
        // added by the next line.
        std::string q = "'";
        for (char c : *value)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        script += "uci set qcawifi." + option + "=" + q + "'; ";
    }
    Run run = r.run({"sh", "-c", script + "uci commit"});
    ASSERT_EQ(run.status, 0) << run.err;
}

// One `wavecfg` run: its status and output, what it wrote to the router's console, and the device
// requests the simulator logged.
struct Outcome {
    Run run;
    std::string console;
    Lines requests;
};

// `args` is taken by value so that putting "wavecfg" in front does not change the caller's vector.
Outcome wavecfg(const Router &r, Args args)
{
    args.insert(args.begin(), "wavecfg");
    // The console and the request log are read only after `run` returns, so they hold everything
    // that run produced.
    Outcome o{r.run(args, "", {std::string("SIM_REQUEST_LOG=") + kRequests}), "", {}};
    o.console = r.read("dev/console");
    o.requests = lines_of(r.read(std::string(kRequests).substr(1)));
    return o;
}

// The block after writes: a known name keeps its place, a new one is appended.
Entries written(Entries block, const Entries &writes)
{
    // Every entry already named `name` takes the new value in place; otherwise one entry is
    // appended. A name written twice keeps its first place and its last value, as the repeated
    // WdsEncrypType writes of the 5G WDS case rely on.
    for (const auto &[name, value] : writes) {
        bool found = false;
        for (auto &[n, v] : block)
            if (n == name) {
                v = value;
                found = true;
            }
        if (!found)
            block.emplace_back(name, value);
    }
    return block;
}

// `rfind(prefix, 0) == 0` is a prefix test: only lines starting with "0x1004 " are kept.
Lines commits(const Lines &requests)
{
    Lines out;
    for (const auto &l : requests)
        if (l.rfind("0x1004 ", 0) == 0)
            out.push_back(l);
    return out;
}

// What the blocks hold before each run: the client link of 2860 was on.
const Entries kOld2860 = {{"SSID1", "home"},        {"HideSSID", "0;1;0"}, {"Channel", "6"},
                          {"ApCliSsid", "previous"}, {"ApCliEnable", "1"},  {"WdsList", "old;"},
                          {"WdsEncrypType", "NONE;NONE;NONE;NONE"}};
// This block has no HideSSID or other client-link names except ApCliEnable, so when it is the
// other radio, kLinkOff's names are appended after its four entries.
const Entries kOldRtdev = {{"SSID1", "home5"}, {"Channel", "149"}, {"ApCliEnable", "0"},
                           {"G_BAND_256QAM", "1"}};

// The other radio's client link is switched off in memory only.
const Entries kLinkOff = {{"HideSSID", "1;1;1"},     {"ApCliSsid", ""},      {"ApCliAuthMode", ""},
                          {"ApCliEncrypType", ""},   {"ApCliWPAPSK", ""},    {"ApCliDefaultKeyID", "1"},
                          {"ApCliKey1Type", ""},     {"ApCliKey1Str", ""},   {"ApCliEnable", "0"}};

// Expected values for the client radio's block; an empty string means the name is written with an
// empty value, not left out.
struct LinkCase {
    const char *name;
    Args args;
    Options uci;
    std::string hide, channel, ssid, auth, encryp, psk, key_type, key;
};

TEST(Apclient, RepeaterAndConverterWriteTheClientRadioAndCommitOnlyIt)
{
    // The cases' expectations show the rules: "auto" and "auto-11" channels become "0" and an
    // unset one becomes ""; converter hides the SSIDs ("1;1;1") and repeater does not; a WEP key
    // "s:abcde" is stored as "abcde" with type "1", and a ten-digit hex key keeps its digits with
    // type "0".
    const LinkCase cases[] = {
        {"repeater 5G psk2+aes", {"apclient", "repeater", "5G"},
         {{"wlan1.sta_channel", "36"}, {"wlan1.sta_ssid", "Up \"stream\" ;x"},
          {"wlan1.sta_encryption", "psk2+aes"}, {"wlan1.sta_key", "p@ss 'word'"},
          {"wlan1.sta_key1", "s:notused"}},
         "0;0;0", "36", "Up \"stream\" ;x", "WPA2PSK", "AES", "p@ss 'word'", "", ""},
        {"converter 2_4G ascii wep", {"apclient", "converter", "2_4G"},
         {{"wlan0.sta_channel", "auto"}, {"wlan0.sta_ssid", "Cafe"},
          {"wlan0.sta_encryption", "wep-shared"}, {"wlan0.sta_key", "notused"},
          {"wlan0.sta_key1", "s:abcde"}},
         "1;1;1", "0", "Cafe", "OPEN", "WEP", "", "1", "abcde"},
        {"repeater 2_4G hex wep", {"apclient", "repeater", "2_4G"},
         {{"wlan0.sta_channel", "auto-11"}, {"wlan0.sta_ssid", "Hex"},
          {"wlan0.sta_encryption", "wep-shared"}, {"wlan0.sta_key1", "0123456789"}},
         "0;0;0", "0", "Hex", "OPEN", "WEP", "", "0", "0123456789"},
        {"repeater 5G psk+tkip", {"apclient", "repeater", "5G"},
         {{"wlan1.sta_channel", "44"}, {"wlan1.sta_ssid", "T"},
          {"wlan1.sta_encryption", "psk+tkip"}, {"wlan1.sta_key", "tkipkey1"}},
         "0;0;0", "44", "T", "WPAPSK", "TKIP", "tkipkey1", "", ""},
        {"converter 5G psk+aes", {"apclient", "converter", "5G"},
         {{"wlan1.sta_channel", "auto"}, {"wlan1.sta_ssid", "A"},
          {"wlan1.sta_encryption", "psk+aes"}, {"wlan1.sta_key", "aeskey12"}},
         "1;1;1", "0", "A", "WPAPSK", "AES", "aeskey12", "", ""},
        {"repeater 5G nothing set", {"apclient", "repeater", "5G"},
         {{"wlan1.sta_channel", std::nullopt}, {"wlan1.sta_encryption", std::nullopt},
          {"wlan1.sta_key", "unused"}},
         "0;0;0", "", "", "OPEN", "NONE", "", "", ""},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh router, so no block or UCI state carries over from the
        // case before.
        Router r;
        r.set_block("2860", kOld2860);
        r.set_block("rtdev", kOldRtdev);
        uci_options(r, c.uci);
        Outcome o = wavecfg(r, c.args);
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.run.out, "");
        EXPECT_EQ(o.console, "");
        EXPECT_TRUE(r.log().empty()) << "no outside program";

        // args[2] is the band; only "5G" selects rtdev as the client radio, and everything else in
        // these cases is "2_4G".
        bool five = c.args[2] == "5G";
        const Entries &old_c = five ? kOldRtdev : kOld2860;
        const Entries &old_o = five ? kOld2860 : kOldRtdev;
        // The expected client block is the old one with these writes applied in this order; names
        // not already present are appended in this order.
        Entries mem_c = written(old_c, {{"HideSSID", c.hide},
                                        {"Channel", c.channel},
                                        {"ApCliSsid", c.ssid},
                                        {"ApCliAuthMode", c.auth},
                                        {"ApCliEncrypType", c.encryp},
                                        {"ApCliWPAPSK", c.psk},
                                        {"ApCliDefaultKeyID", "1"},
                                        {"ApCliKey1Type", c.key_type},
                                        {"ApCliKey1Str", c.key},
                                        {"ApCliEnable", "1"},
                                        {"HT_BSSCoexistence", "0"},
                                        {"ETxBfEnCond", "0"},
                                        {"MUTxRxEnable", "0"}});
        Entries mem_o = written(old_o, kLinkOff);
        const char *blk_c = five ? "rtdev" : "2860";
        const char *blk_o = five ? "2860" : "rtdev";
        EXPECT_EQ(r.block(blk_c), mem_c) << "memory of the client radio";
        EXPECT_EQ(r.block(blk_c, true), mem_c) << "flash of the client radio";
        EXPECT_EQ(r.block(blk_o), mem_o) << "memory of the other radio";
        // The other radio's link is switched off in memory only, so its flash must still hold the
        // old block.
        EXPECT_EQ(r.block(blk_o, true), old_o) << "flash of the other radio";
        // Exactly one commit, for the client's block only: 1 for rtdev, 0 for 2860.
        EXPECT_EQ(commits(o.requests), Lines{five ? "0x1004 1" : "0x1004 0"});
    }
}

TEST(Apclient, RepeaterRequestsInOrder)
{
    // No blocks are set here, so the test checks only the order of requests and not their values.
    Router r;
    uci_options(r, {{"wlan1.sta_encryption", "psk2+aes"}, {"wlan1.sta_key", "k"}});
    Outcome o = wavecfg(r, {"apclient", "repeater", "5G"});
    Lines want = {"0x1002 0", "0x1003 0 HideSSID", "0x1002 1", "0x1003 1 HideSSID"};
    // HideSSID is left out because it was already expected for block 0 right after "0x1002 0".
    for (const auto &[k, v] : kLinkOff)
        if (k != "HideSSID")
            want.push_back("0x1003 0 " + k);
    for (const char *k : {"Channel", "ApCliSsid", "ApCliAuthMode", "ApCliEncrypType",
                          "ApCliWPAPSK", "ApCliDefaultKeyID", "ApCliKey1Type", "ApCliKey1Str",
                          "ApCliEnable", "HT_BSSCoexistence", "ETxBfEnCond", "MUTxRxEnable"})
        want.push_back(std::string("0x1003 1 ") + k);
    want.push_back("0x1004 1");
    EXPECT_EQ(o.requests, want);
}

TEST(Apclient, UnknownBandWritesNothing)
{
    // "2.4G" is not one of the band names the other tests use ("2_4G", "5G"); every subcommand,
    // including scan, must then make no request and leave 2860 unchanged.
    for (const char *sub : {"repeater", "converter", "wds", "scan"}) {
        SCOPED_TRACE(sub);
        Router r;
        r.set_block("2860", kOld2860);
        Outcome o = wavecfg(r, {"apclient", sub, "2.4G"});
        EXPECT_EQ(o.run.out, "");
        EXPECT_EQ(o.console, "");
        EXPECT_EQ(o.requests, Lines{});
        EXPECT_TRUE(r.log().empty());
        EXPECT_EQ(r.block("2860"), kOld2860);
    }
}

// ---------------------------------------------------------------------- WDS

struct WdsCase {
    const char *name;
    const char *band;
    Options uci;
    // Applied with `written`, so a repeated name keeps its first place and takes its last value.
    Entries writes;  // in order, onto the old block
};

// The first case stores kMac2 followed by "xyz", yet expects only the 17-character address in
// WdsList.
const std::string kMac1 = "00:11:22:33:44:01";
const std::string kMac2 = "00:11:22:33:44:02";

TEST(Apclient, WdsOnAndOffLeaveFlashAlone)
{
    // In the first case the expected keys are all wep64_key_2's "abcde", so a default key of "2x"
    // selects key 2. The 128-bit and shared WEP cases expect NONE and empty keys.
    const WdsCase cases[] = {
        {"on 2_4G, open WEP, peers 2 and 4",
         "2_4G",
         {{"wlan0.wds_enable", "1"}, {"wlan0.wds_mac_2", kMac1}, {"wlan0.wds_mac_4", kMac2 + "xyz"},
          {"wds0.security", "wep_open_64_64_64_64"}, {"wds0.wep_default_key", "2x"},
          {"wds0.wep64_key_1", "1111111111"}, {"wds0.wep64_key_2", "abcde"}},
         {{"WdsEnable", "3"}, {"WdsPhyMode", "HTMIX;HTMIX;HTMIX;HTMIX"},
          {"WdsList", kMac1 + ";" + kMac2 + ";"}, {"WdsEncrypType", "WEP;WEP;WEP;WEP"},
          {"Wds0Key", "abcde"}, {"Wds1Key", "abcde"}, {"Wds2Key", "abcde"}, {"Wds3Key", "abcde"},
          {"G_BAND_256QAM", "0"}}},
        {"on 5G, other WEP runs unencrypted, no peers",
         "5G",
         {{"wlan1.wds_enable", "10"}, {"wds1.security", "wep_open_128_128_128_128"},
          {"wds1.wep_default_key", "1"}, {"wds1.wep64_key_1", "1111111111"}},
         {{"WdsEnable", "3"}, {"WdsPhyMode", "HTMIX;HTMIX;HTMIX;HTMIX"}, {"WdsList", ""},
          {"WdsEncrypType", "NONE"}, {"Wds0Key", ""}, {"WdsEncrypType", "NONE;NONE"},
          {"Wds1Key", ""}, {"WdsEncrypType", "NONE;NONE;NONE"}, {"Wds2Key", ""},
          {"WdsEncrypType", "NONE;NONE;NONE;NONE"}, {"Wds3Key", ""}}},
        {"off 2_4G keeps list and keys", "2_4G", {{"wlan0.wds_enable", "0"}, {"wlan0.wds_mac_1", kMac1}},
         {{"WdsEnable", "0"}, {"G_BAND_256QAM", "1"}}},
        {"missing switch on 5G is off", "5G", {{"wlan1.wds_enable", std::nullopt}},
         {{"WdsEnable", "0"}}},
        {"shared WEP runs unencrypted", "2_4G",
         {{"wlan0.wds_enable", "1"}, {"wds0.security", "wep_share_64_64_64_64"}},
         {{"WdsEnable", "3"}, {"WdsPhyMode", "HTMIX;HTMIX;HTMIX;HTMIX"}, {"WdsList", ""},
          {"WdsEncrypType", "NONE;NONE;NONE;NONE"}, {"Wds0Key", ""}, {"Wds1Key", ""},
          {"Wds2Key", ""}, {"Wds3Key", ""}, {"G_BAND_256QAM", "0"}}},
    };
    for (const WdsCase &c : cases) {
        SCOPED_TRACE(c.name);
        Router r;
        r.set_block("2860", kOld2860);
        r.set_block("rtdev", kOldRtdev);
        uci_options(r, c.uci);
        Outcome o = wavecfg(r, {"apclient", "wds", c.band});
        EXPECT_EQ(o.run.out, "");
        EXPECT_EQ(o.console, "");
        EXPECT_TRUE(r.log().empty());
        // `c.band` is a `const char *`; wrapping it in `std::string` makes `==` compare text
        // instead of pointers.
        bool five = std::string(c.band) == "5G";
        EXPECT_EQ(r.block(five ? "rtdev" : "2860"), written(five ? kOldRtdev : kOld2860, c.writes));
        EXPECT_EQ(r.block(five ? "2860" : "rtdev"), five ? kOld2860 : kOldRtdev);
        EXPECT_EQ(r.block("2860", true), kOld2860);
        EXPECT_EQ(r.block("rtdev", true), kOldRtdev);
        EXPECT_EQ(commits(o.requests), Lines{});
    }
}

// The default key number goes into a command line: a character that cannot
// be part of an option name reads the key of no option instead.
TEST(Apclient, WdsKeyNumberNeverReachesTheShellAsSyntax)
{
    Router r;
    // The option `wep64_key_`, with an empty key number, holds "x": this is the key that is
    // expected to be read when the key number cannot form an option name.
    uci_options(r, {{"wlan0.wds_enable", "1"}, {"wds0.security", "wep_open_64_64_64_64"},
                    {"wds0.wep_default_key", "&touch /tmp/pwned"}, {"wds0.wep64_key_", "x"}});
    // `traced` returns no value when strace cannot run in the router, and the test is then skipped
    // instead of failing.
    auto procs = traced(r, {"wavecfg", "apclient", "wds", "2_4G"});
    if (!procs)
        GTEST_SKIP() << "strace cannot run inside the simulated router";
    // Every read is a plain one, answered from the listing of qcawifi but for
    // the key number, one value with a blank; the key read is that of option
    // wep64_key_ ("x").
    EXPECT_EQ(uci_listings(*procs), Lines{"qcawifi"});
    EXPECT_EQ(shell_lines(*procs), (Lines{"uci show qcawifi 2>/dev/null",
                                          "uci get qcawifi.wds0.wep_default_key 2>/dev/null"}));
    // Five processes: wavecfg, plus a shell and a uci for each of the two reads listed above.
    EXPECT_EQ(procs->size(), 5u) << "wavecfg, then a shell and a uci for each";
    EXPECT_FALSE(r.exists("tmp/pwned"));
    // Wds0Key is "x", which shows the key was read from option wep64_key_ and not from a name
    // built with the injected text.
    EXPECT_EQ(r.setting("2860", "Wds0Key"), "x");
}

}  // namespace
