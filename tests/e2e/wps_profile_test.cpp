// wavecfg wps_profile on the simulated router: the credential the client
// interface obtained by WPS, carried into the client keys of the radio's
// settings block and into the qcawifi package, for every authentication and
// encryption type, in access-point, repeater and extension operation, and
// with SSIDs and keys that a shell or a UCI file would take apart.
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "router.h"
#include "trace.h"
#include "wps_run.h"

namespace {

// One credential of the WSC profile record (116 bytes).
struct Credential {
    // Copied raw into the 32-byte SSID field: 32 bytes leave no terminating NUL, and a NUL inside
    // cuts what the trace head shows.
    std::string ssid;  // at most 32 bytes, NUL-padded
    // The defaults are the type pair the "WPA2-PSK AES" cases use.
    uint16_t auth = 0x0020;
    uint16_t encr = 0x0008;
    std::string key;   // at most 64 bytes, NUL-padded
    // Kept apart from key.size(), so a record can claim fewer bytes than it holds, as the mixed
    // TKIPAES case does with 7 of "bothkeyXYZ".
    uint16_t key_length = 0;
    uint8_t key_index = 1;
};

// Copies value's bytes as they lie in memory, so fields take the host's byte order; at plus sizeof
// value must stay inside record.
template <typename T>
void put(std::string &record, size_t at, T value)
{
    std::memcpy(&record[at], &value, sizeof value);
}

// The 936-byte record getWscProfile() copies out, in the router's byte order.
std::string record(int32_t count, uint32_t applied, const std::vector<std::pair<int, Credential>> &slots)
{
    // Eight header bytes, then eight slots of 116 bytes: 8 + 8 * 116 = 936. Slots not listed stay
    // all zero.
    std::string r(936, '\0');
    put(r, 0, count);
    put(r, 4, applied);
    for (const auto &[n, c] : slots) {
        // Slot 0 starts at 8, slot 7 at 8 + 812 = 820 and ends exactly at 936. In a slot: SSID
        // length word at 0, SSID at 4 to 36, auth and encr at 36 and 38, key at 40 to 104, its
        // length at 104, index byte at 112.
        size_t at = 8 + 116 * static_cast<size_t>(n);
        put(r, at, static_cast<uint32_t>(c.ssid.size()));
        // Replacing as many bytes as are inserted overwrites in place without resizing, provided
        // the SSID fits its 32 bytes and the key its 64.
        r.replace(at + 4, c.ssid.size(), c.ssid);
        put(r, at + 36, c.auth);
        put(r, at + 38, c.encr);
        r.replace(at + 40, c.key.size(), c.key);
        put(r, at + 104, c.key_length);
        r[at + 112] = static_cast<char>(c.key_index);
    }
    return r;
}

Credential wpa2_aes()
{
    // Its length 13 is the full size of "correct horse", so the whole key is imported.
    return {"Upstream", 0x0020, 0x0008, "correct horse", 13, 1};
}

// Each table is indexed by radio: 0 is the apcli_2g side (apcli0, block 2860, section wlan0), 1
// the apcli_5g side (apclii0, rtdev, wlan1); 1 - radio gives the other side.
const char *kOwnIf[] = {"apcli0", "apclii0"};
const char *kBlock[] = {"2860", "rtdev"};
const char *kSelector[] = {"apcli_2g", "apcli_5g"};
const char *kSection[] = {"wlan0", "wlan1"};

// A router whose client interface of `radio` completed WPS with `rec`.
void completed(const Router &r, int radio, const std::string &rec, const std::string &mode = "router")
{
    // The repeater test passes "repeater", "extension" and "" here to choose whether the radio's
    // first SSID follows the upstream network.
    r.uci_set({{"tavro.system.rt_mode", mode}});
    // The status every importing test writes; the silent-stop test shows "33\n" or no status file
    // imports nothing.
    r.write(std::string("sim/wifi/") + kOwnIf[radio] + "/wsc_status", "34\n");
    r.write(std::string("sim/wifi/") + kOwnIf[radio] + "/wsc_profile", rec);
}

// The client options every completed import sets, on top of `before`.
void client_options(Listing &l, int radio, const std::string &ssid, const std::string &encryption,
                    const std::string &key, const std::string &channel_section)
{
    // Listing::set removes an option given an empty value, so this expects the other section's
    // sta_ssid gone; an empty key or encryption likewise expects that option removed.
    l.set(kSection[1 - radio], "sta_ssid", "");
    l.set(kSection[radio], "sta_ssid", ssid);
    l.set(kSection[radio], "sta_encryption", encryption);
    l.set(kSection[radio], "sta_key", key);
    // Both flags are set, so exactly one client is expected enabled after an import, whatever they
    // were before.
    l.set("wlan0", "sta_enable", radio == 0 ? "1" : "0");
    l.set("wlan1", "sta_enable", radio == 1 ? "1" : "0");
    l.set(channel_section, "sta_channel", "auto");
}

std::string trace_head(const Credential &c, int count = 1, int index = 0)
{
    // substr(0, npos) keeps an SSID without NUL whole; otherwise only the bytes before the first
    // NUL show. Count 2, index 1 and "Upstream" give
    // "profile_cnt":"2","profile_idx":"1",SSID:Upstream and a tab.
    return "\"profile_cnt\":\"" + std::to_string(count) + "\",\"profile_idx\":\"" +
           std::to_string(index) + "\",SSID:" + c.ssid.substr(0, c.ssid.find('\0')) + "\t";
}

// Closes the console trace of each completed import; the repeater test cuts the console at it to
// compare what follows.
const char kOk[] = "\napcli_get_wps_status:OK\n";

TEST(WpsProfile, EveryAuthenticationAndEncryptionType)
{
    struct Case {
        const char *what;
        Credential cred;
        std::string console;  // items after the SSID
        Entries keys;         // block entries after ApCliSsid and ApCliEnable
        std::string encryption, key;
    };
    // 26 characters, one WEP key length next to the 5 and 10 of the open WEP cases.
    const std::string k26 = "0123456789abcdef0123456789";
    const Case cases[] = {
        {"WPA2-PSK AES", {"Up", 0x0020, 0x0008, "correct horse", 13, 1},
         "AuthMode:WPA2PSK\tEncrypType:AES\tDefaultKeyID:2\t",
         {{"ApCliAuthMode", "WPA2PSK"}, {"ApCliEncrypType", "AES"}, {"ApCliDefaultKeyID", "2"},
          {"ApCliWPAPSK", "correct horse"}},
         "psk2+aes", "correct horse"},
        // WPA-PSK with TKIP is joined in mixed mode; UCI keeps psk+tkip.
        {"WPA-PSK TKIP", {"Up", 0x0002, 0x0004, "tkipkey1", 8, 1},
         "AuthMode:WPAPSK\tEncrypType:TKIP\tDefaultKeyID:2\tAuthMode:WPAPSKWPA2PSK\tEncrypType:TKIPAES\t",
         {{"ApCliAuthMode", "WPAPSKWPA2PSK"}, {"ApCliEncrypType", "TKIPAES"},
          {"ApCliDefaultKeyID", "2"}, {"ApCliWPAPSK", "tkipkey1"}},
         "psk+tkip", "tkipkey1"},
        {"WPA-PSK AES", {"Up", 0x0002, 0x0008, "aeskey12", 8, 1},
         "AuthMode:WPAPSK\tEncrypType:AES\tDefaultKeyID:2\t",
         {{"ApCliAuthMode", "WPAPSK"}, {"ApCliEncrypType", "AES"}, {"ApCliDefaultKeyID", "2"},
          {"ApCliWPAPSK", "aeskey12"}},
         "psk+aes", "aeskey12"},
        // The key length counts: bytes behind it are not part of the key.
        {"mixed TKIPAES", {"Up", 0x0022, 0x000C, "bothkeyXYZ", 7, 1},
         "AuthMode:WPAPSKWPA2PSK\tEncrypType:TKIPAES\tDefaultKeyID:2\t",
         {{"ApCliAuthMode", "WPAPSKWPA2PSK"}, {"ApCliEncrypType", "TKIPAES"},
          {"ApCliDefaultKeyID", "2"}, {"ApCliWPAPSK", "bothkey"}},
         "psk2+both", "bothkey"},
        {"WPA enterprise TKIP", {"Up", 0x0008, 0x0004, "eapkey", 6, 1},
         "AuthMode:WPA\tEncrypType:TKIP\tDefaultKeyID:2\t",
         {{"ApCliAuthMode", "WPA"}, {"ApCliEncrypType", "TKIP"}, {"ApCliDefaultKeyID", "2"},
          {"ApCliWPAPSK", "eapkey"}},
         "tkip", "eapkey"},
        {"WPA2 enterprise AES", {"Up", 0x0010, 0x0008, "eapkey", 6, 1},
         "AuthMode:WPA2\tEncrypType:AES\tDefaultKeyID:2\t",
         {{"ApCliAuthMode", "WPA2"}, {"ApCliEncrypType", "AES"}, {"ApCliDefaultKeyID", "2"},
          {"ApCliWPAPSK", "eapkey"}},
         "aes", "eapkey"},
        {"shared WEP, 26 characters, key 2", {"Up", 0x0004, 0x0002, k26, 26, 2},
         "AuthMode:SHARED\tEncrypType:WEP\tKey1Type:0\tKey2Type:0\tKey3Type:0\tKey4Type:0\t"
         "DefaultKeyID:2\t",
         {{"ApCliAuthMode", "SHARED"}, {"ApCliEncrypType", "WEP"}, {"ApCliKey1Type", "0"},
          {"ApCliKey2Type", "0"}, {"ApCliKey3Type", "0"}, {"ApCliKey4Type", "0"},
          {"ApCliDefaultKeyID", "2"}, {"ApCliKey2Str", k26}},
         "", ""},
        {"open WEP, 5 characters, key 4", {"Up", 0x0001, 0x0002, "abcde", 5, 4},
         "AuthMode:OPEN\tEncrypType:WEP\tKey1Type:1\tKey2Type:1\tKey3Type:1\tKey4Type:1\t"
         "DefaultKeyID:4\t",
         {{"ApCliAuthMode", "OPEN"}, {"ApCliEncrypType", "WEP"}, {"ApCliKey1Type", "1"},
          {"ApCliKey2Type", "1"}, {"ApCliKey3Type", "1"}, {"ApCliKey4Type", "1"},
          {"ApCliDefaultKeyID", "4"}, {"ApCliKey4Str", "abcde"}},
         "none", ""},
        {"open WEP, 10 characters, key index 0", {"Up", 0x0001, 0x0002, "0123456789", 10, 0},
         "AuthMode:OPEN\tEncrypType:WEP\tKey1Type:0\tKey2Type:0\tKey3Type:0\tKey4Type:0\t",
         {{"ApCliAuthMode", "OPEN"}, {"ApCliEncrypType", "WEP"}, {"ApCliKey1Type", "0"},
          {"ApCliKey2Type", "0"}, {"ApCliKey3Type", "0"}, {"ApCliKey4Type", "0"}},
         "none", ""},
        {"open", {"Up", 0x0001, 0x0001, "", 0, 1}, "AuthMode:OPEN\tEncrypType:NONE\tDefaultKeyID:1\t",
         {{"ApCliAuthMode", "OPEN"}, {"ApCliEncrypType", "NONE"}, {"ApCliDefaultKeyID", "1"}},
         "none", ""},
        {"unknown types", {"Up", 0x0040, 0x0010, "ignored", 7, 1},
         "AuthMode:OPEN\tEncrypType:NONE\tDefaultKeyID:1\t",
         {{"ApCliAuthMode", "OPEN"}, {"ApCliEncrypType", "NONE"}, {"ApCliDefaultKeyID", "1"}},
         "none", ""},
    };
    // One router serves all cases; each restores the qcawifi file and empties block 2860, the
    // console and the log, so no case sees the previous one's results.
    Router r;
    // An empty profile for now: each case writes its own record before its run.
    completed(r, 0, "", "router");
    // Taken after completed(), which changes tavro and the sim files only, so this is the sample
    // qcawifi listing.
    const Listing sample = Listing::of(r);
    const std::string sample_file = r.read("etc/config/qcawifi");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        r.write("etc/config/qcawifi", sample_file);
        r.set_block("2860", {});
        // Count 1, applied index 0, credential in slot 0.
        r.write("sim/wifi/apcli0/wsc_profile", record(1, 0, {{0, c.cred}}));

        ::Run run = wavecfg(r, {"wps_profile", "apcli_2g"});
        EXPECT_EQ(run.out, "");
        // take_console also empties the console for the next case.
        EXPECT_EQ(take_console(r), trace_head(c.cred) + c.console + kOk);
        Entries block = {{"ApCliSsid", "Up"}, {"ApCliEnable", "1"}};
        block.insert(block.end(), c.keys.begin(), c.keys.end());
        // Memory and flash must both equal the entries, so changing the block only in memory
        // fails.
        EXPECT_TRUE(images(r, "2860") == (BlockImages{block, block}));
        // The other radio's flash block must stay empty.
        EXPECT_EQ(r.block("rtdev", true), Entries{});

        Listing expected = sample;
        client_options(expected, 0, "Up", c.encryption, c.key, "wlan0");
        // No staged changes left: the import commits what it sets.
        EXPECT_EQ(staged(r), "");
        EXPECT_EQ(r.uci({"show", "qcawifi"}), expected.text());
        EXPECT_EQ(take_log(r), Lines{});
    }
}

TEST(WpsProfile, RequestsOfAnImport)
{
    Router r;
    // "old;second" is a two-field client SSID list; SSID1 is a key the import does not set and
    // must keep.
    r.set_block("rtdev", {{"ApCliSsid", "old;second"}, {"ApCliEnable", "0"}, {"SSID1", "five"}});
    // Count 2 with applied index 1: the credential sits in slot 1 at offset 124, slot 0 stays
    // zero.
    completed(r, 1, record(2, 1, {{1, wpa2_aes()}}));
    wavecfg(r, {"wps_profile", "apcli_5g"});
    // Only the first field of a client key is replaced.
    Entries rtdev = {{"ApCliSsid", "Upstream;second"}, {"ApCliEnable", "1"}, {"SSID1", "five"},
                     {"ApCliAuthMode", "WPA2PSK"},     {"ApCliEncrypType", "AES"},
                     {"ApCliDefaultKeyID", "2"},       {"ApCliWPAPSK", "correct horse"}};
    EXPECT_TRUE(images(r, "rtdev") == (BlockImages{rtdev, rtdev}));
    // One request opens and one closes the run; each key set before ApCliWPAPSK gets two requests
    // naming it, ApCliWPAPSK only one.
    EXPECT_EQ(take_requests(r),
              (Lines{"0x1002 1",
                     "0x1001 1 ApCliSsid", "0x1003 1 ApCliSsid",
                     "0x1001 1 ApCliEnable", "0x1003 1 ApCliEnable",
                     "0x1001 1 ApCliAuthMode", "0x1003 1 ApCliAuthMode",
                     "0x1001 1 ApCliEncrypType", "0x1003 1 ApCliEncrypType",
                     "0x1001 1 ApCliDefaultKeyID", "0x1003 1 ApCliDefaultKeyID",
                     "0x1003 1 ApCliWPAPSK",
                     "0x1004 1"}));
    // read rather than take_console, as this router is not reused.
    EXPECT_EQ(r.read("dev/console"), trace_head(wpa2_aes(), 2, 1) +
                                         "AuthMode:WPA2PSK\tEncrypType:AES\tDefaultKeyID:2\t" + kOk);
}

TEST(WpsProfile, RepeaterTakesTheUpstreamNetworkOnItsFirstSsid)
{
    struct Case {
        const char *what;
        std::string mode;
        int radio;
        Credential cred;
        std::string encryption;
        std::string trace;  // the security trace line, without its line number
        std::vector<std::pair<std::string, std::string>> own;  // options of wlanN set
    };
    const Case cases[] = {
        {"WPA2-PSK AES", "repeater", 0, wpa2_aes(), "psk2+aes", "psk2+aes aes",
         {{"vap0_security", "wpa2_psk"}, {"vap0_psk_cipher_type", "aes"},
          {"vap0_psk_pass_phrase", "correct horse"}}},
        {"WPA-PSK TKIP", "repeater", 1, {"Up5", 0x0002, 0x0004, "tkipkey1", 8, 1}, "psk+tkip",
         "psk+tkip tkip",
         {{"vap0_security", "wpa_psk"}, {"vap0_psk_cipher_type", "tkip"},
          {"vap0_psk_pass_phrase", "tkipkey1"}}},
        {"WPA2-PSK TKIPAES", "repeater", 0, {"Up", 0x0020, 0x000C, "bothkey1", 8, 1}, "psk2+both",
         "psk2+both both",
         {{"vap0_security", "wpa2_psk"}, {"vap0_psk_cipher_type", "aes"},
          {"vap0_psk_pass_phrase", "bothkey1"}}},
        {"open", "repeater", 1, {"Open5", 0x0001, 0x0001, "", 0, 1}, "none", "",
         {{"vap0_security", "disable"}, {"vap0_psk_cipher_type", ""}}},
        // No PSK and not "none": the security options stay.
        {"WPA2 enterprise", "repeater", 0, {"Ent", 0x0010, 0x0008, "eapkey", 6, 1}, "aes", "", {}},
        {"extension", "extension", 1, wpa2_aes(), "psk2+aes", "", {}},
        {"no operation mode", "", 0, wpa2_aes(), "psk2+aes", "", {}},
    };
    // Trace lines carry a bracketed number such as [123]; it becomes [N] so the expectation does
    // not depend on it.
    const std::regex line_number("\\[[0-9]+\\]");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Router r;
        const Listing sample = Listing::of(r);
        completed(r, c.radio, record(1, 0, {{0, c.cred}}), c.mode);
        wavecfg(r, {"wps_profile", kSelector[c.radio]});

        std::string console = std::regex_replace(r.read("dev/console"), line_number, "[N]");
        // An empty trace means nothing may follow kOk: the security line is expected only in the
        // repeater PSK and open cases.
        std::string tail = c.trace.empty() ? "" : "apcli_get_wps_status[N] " + c.trace + "\n";
        // From the first kOk to the end the console must hold kOk and the optional tail only.
        EXPECT_EQ(console.substr(console.find(kOk)), kOk + tail);

        Listing expected = sample;
        bool repeater = c.mode == "repeater";
        // The key is expected only for an encryption with '+' or plain "aes": "psk2+aes" keeps it,
        // "none" gives "", which removes sta_key from the expected listing.
        std::string key = c.encryption.find('+') != std::string::npos || c.encryption == "aes" ? c.cred.key : "";
        client_options(expected, c.radio, c.cred.ssid, c.encryption, key,
                       kSection[c.radio]);
        // Only repeater mode touches the radio's own access point; extension and an empty mode
        // change just the client options.
        if (repeater) {
            expected.set(kSection[c.radio], "enable", "1");
            expected.set(kSection[1 - c.radio], "enable", "0");
            expected.set(kSection[c.radio], "vap0_ssid", c.cred.ssid);
            // An empty value here, as vap0_psk_cipher_type in the open case, expects that option
            // removed.
            for (const auto &[opt, v] : c.own)
                expected.set(kSection[c.radio], opt, v);
        }
        EXPECT_EQ(staged(r), "");
        EXPECT_EQ(r.uci({"show", "qcawifi"}), expected.text());
        // The router is fresh each case, so an empty flash block shows the other radio's block was
        // not written.
        EXPECT_EQ(r.block(kBlock[1 - c.radio], true), Entries{});
    }
}

// The client section is the one of the first listing line that holds the
// interface name, whatever option that line is.
TEST(WpsProfile, ClientSectionIsTheFirstListingLineWithTheInterface)
{
    Router r;
    // Puts "apclii0" into a wlan0 value, so a wlan0 line holding the interface name comes before
    // wlan1's lines.
    r.uci_set({{"qcawifi.wlan0.vap3_ssid", "named apclii0"}});
    completed(r, 1, record(1, 0, {{0, wpa2_aes()}}));
    wavecfg(r, {"wps_profile", "apcli_5g"});
    // The client options land in wlan0, the section of that first matching line.
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.sta_ssid"}), "Upstream\n");
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.sta_encryption"}), "psk2+aes\n");
    EXPECT_NE(r.run({"uci", "get", "qcawifi.wlan1.sta_ssid"}).status, 0);
    // sta_enable still follows the selected radio, apcli_5g, not the section found.
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan1.sta_enable"}), "1\n");
}

TEST(WpsProfile, AppliedIndexPicksTheCredential)
{
    Router r;
    Credential other = {"Other", 0x0001, 0x0001, "", 0, 1};
    Credential used = {"Used", 0x0020, 0x000C, "used-key", 8, 1};
    // Slot 7 is the last slot, at offset 820; slots 0 and 6 hold a decoy, so importing the first
    // slot or the one before the applied index fails.
    completed(r, 0, record(8, 7, {{0, other}, {6, other}, {7, used}}));
    wavecfg(r, {"wps_profile", "apcli_2g"});
    EXPECT_EQ(r.read("dev/console"), trace_head(used, 8, 7) +
                                         "AuthMode:WPA2PSK\tEncrypType:TKIPAES\tDefaultKeyID:2\t" + kOk);
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.sta_ssid"}), "Used\n");
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.sta_key"}), "used-key\n");
}

// Silent stops: the other client's SSID is cleared, but only staged.
TEST(WpsProfile, NothingIsImportedWithoutACompletedExchangeOnAClient)
{
    struct Case {
        const char *what;
        std::string status;
        std::string sta_ifname;  // of wlan0
        uint32_t applied;
    };
    const Case cases[] = {
        {"status 33", "33\n", "apcli0", 0},
        {"no status", "", "apcli0", 0},
        {"not a client interface", "34\n", "ra0", 0},
        {"applied index 8", "34\n", "apcli0", 8},
        {"applied index far outside", "34\n", "apcli0", 0x80000000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Router r;
        // wlan0's sta_ifname names the interface whose files are read; the old wlan1 sta_ssid
        // gives the import something to clear.
        r.uci_set({{"qcawifi.wlan0.sta_ifname", c.sta_ifname}, {"qcawifi.wlan1.sta_ssid", "Old"}});
        // Only the clear is expected staged later, so the setup's changes must already be in this
        // file.
        const std::string committed = r.read("etc/config/qcawifi");
        // With "ra0" the files lie under sim/wifi/ra0, an interface that is not a client.
        std::string dir = "sim/wifi/" + c.sta_ifname + "/";
        // The "no status" case writes no status file at all.
        if (!c.status.empty())
            r.write(dir + "wsc_status", c.status);
        // Applied index 8 equals the slot count, one past slot 7; 0x80000000 lies far beyond.
        r.write(dir + "wsc_profile", record(1, c.applied, {{0, wpa2_aes()}}));

        ::Run run = wavecfg(r, {"wps_profile", "apcli_2g"});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(r.read("dev/console"), "");
        EXPECT_EQ(take_requests(r), Lines{});
        EXPECT_EQ(r.block("2860", true), Entries{});
        // The clear of the other client's SSID is the only change and stays staged: the committed
        // file compares equal next.
        EXPECT_EQ(staged(r), "-qcawifi.wlan1.sta_ssid\n");
        EXPECT_EQ(r.read("etc/config/qcawifi"), committed);
    }
}

TEST(WpsProfile, HostileSsidAndKeyReachUciUnchangedAndRunNothing)
{
    // Quotes, backquotes and command substitution; any shell that ran this would create p1 or p2.
    const std::string ssid = "a b'\";`touch /p1`$(touch /p2)";
    // Adds a newline and a second command line on top of the SSID's tricks.
    const std::string key = "k '\"; $(touch /tmp/p3) `touch /tmp/p4`\nrm -rf /etc/config";
    // The length covers the whole key, so nothing is cut.
    Credential c = {ssid, 0x0020, 0x0008, key, static_cast<uint16_t>(key.size()), 1};
    // record() copies the SSID into a 32-byte field; a longer one would run into the type fields.
    ASSERT_LE(ssid.size(), 32u);
    Router r;
    const Listing sample = Listing::of(r);
    // Repeater mode, so SSID and key also reach vap0_ssid and vap0_psk_pass_phrase.
    completed(r, 0, record(1, 0, {{0, c}}), "repeater");
    wavecfg(r, {"wps_profile", "apcli_2g"});

    // Neither the root nor /tmp may hold a file the substitutions would create.
    for (const char *p : {"p1", "p2", "tmp/p3", "tmp/p4"})
        EXPECT_FALSE(r.exists(p)) << p;
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.sta_ssid"}), ssid + "\n");
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.vap0_ssid"}), ssid + "\n");
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.sta_key"}), key + "\n");
    EXPECT_EQ(r.uci({"get", "qcawifi.wlan0.vap0_psk_pass_phrase"}), key + "\n");
    // An SSID holding ';' is no usable element of the client's SSID list.
    EXPECT_EQ(r.setting("2860", "ApCliSsid"), "");
    // The key is stored in the block as it is, newline included.
    EXPECT_EQ(r.setting("2860", "ApCliWPAPSK"), key);
    // The key never shows on the console.
    EXPECT_EQ(r.read("dev/console").find("touch /tmp/p3"), std::string::npos);

    // Every other option reads back as before.
    Listing expected = sample;
    client_options(expected, 0, ssid, "psk2+aes", key, "wlan0");
    for (const auto &[opt, v] : std::vector<std::pair<std::string, std::string>>{
             {"vap0_ssid", ssid}, {"vap0_psk_pass_phrase", key}})
        expected.set("wlan0", opt, v);
    expected.set("wlan1", "enable", "0");
    EXPECT_EQ(r.uci({"show", "qcawifi"}), expected.text());
    EXPECT_EQ(staged(r), "");
}

TEST(WpsProfile, BytesBehindANulAndUnterminatedFields)
{
    // A NUL inside the key ends it; an SSID of 32 bytes has no terminator.
    const std::string ssid(32, 'S');
    // Nine bytes with key_length 9, yet only "abc" is expected: the NUL ends the key before the
    // length does.
    Credential c = {ssid, 0x0020, 0x0008, std::string("abc\0def\nx", 9), 9, 1};
    Router r;
    const Listing sample = Listing::of(r);
    completed(r, 1, record(1, 0, {{0, c}}));
    wavecfg(r, {"wps_profile", "apcli_5g"});
    // All 32 bytes come through, though nothing ends the field inside the slot.
    EXPECT_EQ(r.setting("rtdev", "ApCliSsid"), ssid);
    EXPECT_EQ(r.setting("rtdev", "ApCliWPAPSK"), "abc");
    Listing expected = sample;
    client_options(expected, 1, ssid, "psk2+aes", "abc", "wlan1");
    EXPECT_EQ(r.uci({"show", "qcawifi"}), expected.text());

    // A newline in the SSID is held by UCI as it is.
    Router n;
    // The SSID's second line looks like a UCI assignment; it must stay in the value and create no
    // wlan9.
    Credential lines = {"first\nqcawifi.wlan9.x=1", 0x0001, 0x0001, "", 0, 1};
    // Taken before the import, then turned into the expected listing.
    Listing after_lines = Listing::of(n);
    completed(n, 0, record(1, 0, {{0, lines}}));
    wavecfg(n, {"wps_profile", "apcli_2g"});
    EXPECT_EQ(n.uci({"get", "qcawifi.wlan0.sta_ssid"}), lines.ssid + "\n");
    client_options(after_lines, 0, lines.ssid, "none", "", "wlan0");
    EXPECT_EQ(n.uci({"show", "qcawifi"}), after_lines.text());
    // The assignment-shaped line must not have created wlan9.x.
    EXPECT_NE(n.run({"uci", "get", "qcawifi.wlan9.x"}).status, 0);
}

}  // namespace
