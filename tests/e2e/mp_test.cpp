// wavecfg mp on the simulated router: country code and channel regions into
// the settings blocks, MAC addresses into the EEPROM words by iwpriv e2p, and
// the example lines and listings for everything else.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"
#include "wps_run.h"

namespace {

// Usage text that `mp country` prints to the console when it rejects its arguments. A lower-case
// hex code, an extra word and a missing code each bring it back, and each leaves the requests and
// both blocks untouched.
const char kCountryListing[] =
    "./wavecfg mp country 0x3A\n"
    "domain:0x10 country:US \n"
    "domain:0x3A country:US \n"
    "domain:0x41 country:JP \n"
    "domain:0x30 country:FR \n"
    "domain:0x50 country:TW \n";

// Usage text for `mp channel`, printed for a band word other than "2.4G" or "5G" and for a missing
// region. A region number not listed here is still accepted and stored, as the "99" case shows.
const char kChannelListing[] =
    "./wavecfg  mp channel 2.4G 0\n"
    "2.4G Regio  |  channel\n"
    "  0\t    |\t1-11\n"
    "  1\t    |\t1-13\n"
    "  2\t    |\t10-11\n"
    "  3\t    |\t10-13\n"
    "  4\t    |\t14\n"
    "  5\t    |\t1-14 all active scan\n"
    "  6\t    |\t3-9\n"
    "  7\t    |\t5-13\n"
    "  31\t    |\t1-11 active scan, 12-14 passive scan\n"
    "  32\t    |\t1-11 active scan, 12-14 passive scan\n"
    "  33\t    |\t1-14 all active scan, 14 b mode only\n"
    "\n"
    "5G Regio  | support channe\n"
    "  0\t  | Ch36~64, Ch149~165\n"
    "  1\t  | Ch36~64, Ch100~140\n"
    "  2\t  | Ch36~64\n"
    "  3\t  | Ch52~64, Ch149~161\n"
    "  4\t  | Ch149~165\n"
    "  5\t  | Ch149~161\n"
    "  6\t  | Ch36~48\n"
    "  7\t  | Ch36~64, Ch100~140, Ch149~165\n"
    "  8\t  | Ch52~64\n"
    "  9\t  | Ch36~64, Ch100~116, Ch132~140, Ch149~165\n"
    "  10\t  | Ch36~48, Ch149~165\n"
    "  11\t  | Ch36~64, Ch100~120, Ch149~161\n"
    "  12\t  | Ch149~161\n"
    "  13\t  | Ch52~64, Ch100~140, Ch149~161\n"
    "  14\t  | Ch36~64, Ch100~116, Ch136~140, Ch149~165\n"
    "  15\t  | Ch149~165\n"
    "  16\t  | Ch52~64, Ch149~165\n"
    "  17\t  | Ch36~48, Ch149~161\n"
    "  18\t  | Ch36~64, Ch100~116, Ch132~140\n"
    "  19\t  | Ch56~64, Ch100~140, Ch149~161\n"
    "  20\t  | Ch36~64, Ch100~124, Ch149~161\n"
    "  21\t  | Ch36~64, Ch100~140, Ch149~161\n";

// The single usage line printed for every rejected `mp macaddress` form, from a bad band word to
// an address with a wrong group count, width or digit, or with trailing shell text.
const char kMacExample[] = "./wavecfg  mp macaddress 2.4G 00:18:11:22:33:55\n";

// What one run leaves: console, outside commands, requests and both images
// of both blocks.
struct Outcome {
    std::string console;
    Lines log;
    Lines requests;
    // Each block is held as its pair of images; committed() below builds a pair with equal images.
    BlockImages b2860, rtdev;
};

// Puts "mp" in front of the words, runs the command and collects what the run left. The command
// must print nothing on its output and exit 0 even when it rejects its arguments, because a
// rejection shows only as the usage text in the console.
Outcome run_mp(const Router &r, const Lines &args)
{
    Lines all = {"mp"};
    all.insert(all.end(), args.begin(), args.end());
    ::Run run = wavecfg(r, all);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    return {take_console(r), take_log(r), take_requests(r), images(r, "2860"), images(r, "rtdev")};
}

// Compares part by part, so a failure names the part that differs. The images use EXPECT_TRUE with
// ==, since BlockImages is compared as a whole.
void expect_outcome(const Outcome &got, const Outcome &want)
{
    EXPECT_EQ(got.console, want.console);
    EXPECT_EQ(got.log, want.log);
    EXPECT_EQ(got.requests, want.requests);
    EXPECT_TRUE(got.b2860 == want.b2860);
    EXPECT_TRUE(got.rtdev == want.rtdev);
}

// Both images hold the same entries, which is the state the expected runs leave after their commit
// requests.
BlockImages committed(const Entries &e) { return {e, e}; }

TEST(Mp, CountryCode)
{
    const Entries us = {{"CountryCode", "US"}};
    struct Case {
        Lines args;
        Outcome want;
    };
    // An accepted code stores the country the listing gives for it in both blocks: a load and a
    // set for index 0, then the same for index 1, then a commit for each. 0x3A gives US and 0x50
    // gives TW.
    const Case cases[] = {
        {{"country", "0x3A"},
         {"", {}, {"0x1002 0", "0x1003 0 CountryCode", "0x1002 1", "0x1003 1 CountryCode", "0x1004 0",
                   "0x1004 1"},
          committed(us), committed(us)}},
        {{"country", "0x50"},
         {"", {}, {"0x1002 0", "0x1003 0 CountryCode", "0x1002 1", "0x1003 1 CountryCode", "0x1004 0",
                   "0x1004 1"},
          committed({{"CountryCode", "TW"}}), committed({{"CountryCode", "TW"}})}},
        {{"country", "0x3a"}, {kCountryListing, {}, {}, {}, {}}},
        {{"country", "0x10", "extra"}, {kCountryListing, {}, {}, {}, {}}},
        {{"country"}, {kCountryListing, {}, {}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
        // A fresh router for each case, so no case sees the blocks of another.
        Router r;
        expect_outcome(run_mp(r, c.args), c.want);
    }
}

TEST(Mp, ChannelRegion)
{
    struct Case {
        Lines args;
        Outcome want;
    };
    // The 2.4G region is stored as CountryRegion in block index 0 only, and the 5G region as
    // CountryRegionABand in index 1 only. The preloaded Channel entries stay in front of the new
    // key.
    const Case cases[] = {
        {{"channel", "2.4G", "13"},
         {"", {}, {"0x1002 0", "0x1003 0 CountryRegion", "0x1004 0"},
          committed({{"Channel", "6"}, {"CountryRegion", "13"}}), committed({{"Channel", "36"}})}},
        // Not in the listing, stored as typed.
        {{"channel", "5G", "99"},
         {"", {}, {"0x1002 1", "0x1003 1 CountryRegionABand", "0x1004 1"},
          committed({{"Channel", "6"}}), committed({{"Channel", "36"}, {"CountryRegionABand", "99"}})}},
        {{"channel", "2_4G", "1"},
         {kChannelListing, {}, {}, committed({{"Channel", "6"}}), committed({{"Channel", "36"}})}},
        {{"channel", "5G"},
         {kChannelListing, {}, {}, committed({{"Channel", "6"}}), committed({{"Channel", "36"}})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        Router r;
        // The blocks are preloaded so that the rejected cases show neither block changed, not just
        // that nothing was added.
        r.set_block("2860", {{"Channel", "6"}});
        r.set_block("rtdev", {{"Channel", "36"}});
        expect_outcome(run_mp(r, c.args), c.want);
    }
}

TEST(Mp, MacAddressIntoTheEeprom)
{
    struct Case {
        Lines args;
        std::string console;
        Lines log;
    };
    // Each EEPROM word takes two address groups as typed, the second group first. So 00:18 gives
    // 4=1800, 11:22 gives 6=2211 and 33:55 gives 8=5533. The 2.4G band goes to ra0 and the 5G band
    // to rai0.
    const Case cases[] = {
        {{"macaddress", "2.4G", "00:18:11:22:33:55"},
         "",
         {"iwpriv ra0 e2p 4=1800", "iwpriv ra0 e2p 6=2211", "iwpriv ra0 e2p 8=5533"}},
        // Case and single digits pass unchanged; a seventh group is ignored.
        {{"macaddress", "5G", "aB:c:D:0e:F1:2:77"},
         "",
         {"iwpriv rai0 e2p 4=caB", "iwpriv rai0 e2p 6=0eD", "iwpriv rai0 e2p 8=2F1"}},
        {{"macaddress", "2_4G", "00:18:11:22:33:55"}, kMacExample, {}},
        {{"macaddress", "2.4G"}, kMacExample, {}},
        {{"macaddress", "2.4G", "001811223355"}, kMacExample, {}},
        {{"macaddress", "2.4G", "00:18:11:22:33"}, kMacExample, {}},
        {{"macaddress", "2.4G", "00:18:11:22:33:555"}, kMacExample, {}},
        {{"macaddress", "2.4G", "00:18:11:22:33:5g"}, kMacExample, {}},
        {{"macaddress", "2.4G", "00:18::22:33:55"}, kMacExample, {}},
        {{"macaddress", "2.4G", "00:18:11:22:33:55;touch /p"}, kMacExample, {}},
        {{"macaddress", "2.4G", "00:18:11:22:33:$(touch /p)"}, kMacExample, {}},
    };
    // One router serves all cases, so the final check covers every address that carries shell
    // text.
    Router r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : c.args[1]);
        expect_outcome(run_mp(r, c.args), {c.console, c.log, {}, {}, {}});
    }
    // This is the file the embedded `touch /p` would have made.
    EXPECT_FALSE(r.exists("p"));
}

TEST(Mp, MacAddressNeedsAPlainInterfaceName)
{
    Router r;
    // The interface names are read from UCI: one holds a shell separator, the other a trailing
    // word. With either name the run prints nothing and runs no iwpriv.
    r.uci_set({{"qcawifi.wlan0.vap0_ifname", "ra0;touch /p"}, {"qcawifi.wlan1.vap0_ifname", "rai0long"}});
    for (const char *band : {"2.4G", "5G"})
        expect_outcome(run_mp(r, {"macaddress", band, "00:18:11:22:33:55"}), {"", {}, {}, {}, {}});
    EXPECT_FALSE(r.exists("p"));
}

}  // namespace
