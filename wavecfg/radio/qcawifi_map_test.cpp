// Lookups and conversions of the qcawifi command, one row per case.
#include "radio/qcawifi_map.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qcawifi;

namespace {

// Maps null to "(null)" so that lookups which may return null compare with EXPECT_EQ, and a null
// result fails readably instead of breaking the string construction.
std::string str(const char *s) { return s ? s : "(null)"; }

TEST(QcawifiMap, TxPowerPercent)
{
    // " 18" reaches "100" through the number rule while " 17" gets "15": the "80" band matches by
    // prefix, and a leading blank defeats every prefix.
    struct {
        const char *txpower, *percent;
    } cases[] = {
        {"auto", "100"},  {"auto-ish", "100"}, {"20", "100"}, {"18", "100"},
        {"170", "100"},   // the number rule comes before the prefix rules
        {"99999999999999999999", "100"},  // saturates instead of wrapping
        {" 18", "100"},  {"+18", "100"},   {"17", "80"},     {"16", "80"},
        {"16dBm", "80"},  {"15", "60"},    {"14", "60"},     {"13", "30"},
        {"12", "30"},     {"11", "15"},    {"9", "15"},      {"", "15"},
        {" 17", "15"},    {"-20", "15"},   {"Auto", "15"},   {"1", "15"},
    };
    for (auto &c : cases)
        EXPECT_EQ(str(tx_power_percent(c.txpower)), c.percent) << "txpower '" << c.txpower << "'";
}

TEST(QcawifiMap, DomainRows)
{
    // Codes compare exactly: "0x5b" in lower case and "0x41 " with a trailing blank get the same
    // US/FCC values as the empty code, the DOMAIN_OTHER row.
    struct {
        const char *code, *cc, *region, *aband, *rd;
    } cases[] = {
        {"0x41", "JP", "1", "1", "JAP"},  {"0x10", "US", "0", "10", "FCC"},
        {"0x30", "GB", "1", "9", "CE"},   {"0x14", "CA", "0", "10", "FCC"},
        {"0x5B", "SG", "1", "10", "FCC"}, {"0x5b", "US", "0", "10", "FCC"},
        {"", "US", "0", "10", "FCC"},     {"0x41 ", "US", "0", "10", "FCC"},
    };
    for (auto &c : cases) {
        const DomainRow &d = domain_for(c.code);
        EXPECT_EQ(str(d.country_code), c.cc) << c.code;
        EXPECT_EQ(str(d.country_region), c.region) << c.code;
        EXPECT_EQ(str(d.country_region_aband), c.aband) << c.code;
        EXPECT_EQ(str(d.rd_region), c.rd) << c.code;
    }
}

TEST(QcawifiMap, ModeGroupsAndBasicRate)
{
    // Exact, case-sensitive matches: "11G" is in neither list and falls to Vht with the same "15"
    // rate as the empty mode, while "11gn" is also Vht yet keeps its own "351", so group and rate
    // come from separate tables.
    struct {
        const char *mode;
        ModeGroup group;
        const char *basic;
    } cases[] = {
        {"11a", ModeGroup::Legacy, "15"}, {"11g", ModeGroup::Legacy, "351"},
        {"11bg", ModeGroup::Legacy, "15"}, {"11b", ModeGroup::Legacy, "3"},
        {"11n", ModeGroup::Ht, "15"},     {"11bgn", ModeGroup::Ht, "15"},
        {"11na", ModeGroup::Ht, "15"},    {"11gn", ModeGroup::Vht, "351"},
        {"11ac", ModeGroup::Vht, "15"},   {"", ModeGroup::Vht, "15"},
        {"11G", ModeGroup::Vht, "15"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(mode_group(c.mode), c.group) << c.mode;
        EXPECT_EQ(str(basic_rate(c.mode)), c.basic) << c.mode;
    }
}

TEST(QcawifiMap, RateTables)
{
    // Each table is searched on its own: "VHT9" is only in VHT_RATES, and "test" and "auto" are
    // row names with values of their own, not misses; a miss gives null.
    EXPECT_EQ(str(find_rate(CCK_RATES, "5.5M")), "2");
    EXPECT_EQ(str(find_rate(CCK_RATES, "6M")), "(null)");
    EXPECT_EQ(str(find_rate(OFDM_RATES, "54M")), "7");
    EXPECT_EQ(str(find_rate(HT_RATES, "MCS15")), "15");
    EXPECT_EQ(str(find_rate(HT_RATES, "test")), "31");
    EXPECT_EQ(str(find_rate(HT_RATES, "auto")), "33");
    EXPECT_EQ(str(find_rate(HT_RATES, "VHT9")), "(null)");
    EXPECT_EQ(str(find_rate(VHT_RATES, "VHT9")), "9");
    EXPECT_EQ(str(find_rate(VHT_RATES, "test")), "32");
    EXPECT_EQ(str(find_rate(VHT_RATES, "")), "(null)");
}

TEST(QcawifiMap, ChannelWidths)
{
    // Radio 0 never yields VHT "1"; "80" there gives the same "0"/"0" as an empty or "Auto" value,
    // which match no row.
    struct {
        int radio;
        const char *protection, *ht, *vht;
    } cases[] = {
        {0, "auto", "1", "0"}, {0, "40", "1", "0"}, {0, "80", "0", "0"}, {0, "20", "0", "0"},
        {0, "", "0", "0"},     {1, "auto", "1", "1"}, {1, "80", "1", "1"}, {1, "40", "1", "0"},
        {1, "20", "0", "0"},   {1, "", "0", "0"},     {1, "Auto", "0", "0"},
    };
    for (auto &c : cases) {
        const char *ht = nullptr, *vht = nullptr;
        channel_widths(c.radio, c.protection, &ht, &vht);
        EXPECT_EQ(str(ht), c.ht) << c.radio << " " << c.protection;
        EXPECT_EQ(str(vht), c.vht) << c.radio << " " << c.protection;
    }
}

TEST(QcawifiMap, SecurityRowsByPrefix)
{
    // Prefix match, case-sensitive: the WEP rows match despite their length suffixes, while
    // "WPA2_PSK" and a bare "wpa2", shorter than the compared keyword, find no row.
    struct {
        const char *security, *auth;
    } cases[] = {
        {"wep_open_64_64_64_64", "OPEN"},
        {"wep_share_128_64_64_64", "SHARED"},
        {"wep_auto_64", "WEPAUTO"},
        {"wpa_psk", "WPAPSK"},
        {"wpa2_psk", "WPA2PSK"},
        {"wpa2_pskXYZ", "WPA2PSK"},
        {"wpa2auto_psk", "WPAPSKWPA2PSK"},
        {"wpa_eap", "WPA"},
        {"wpa2_eap", "WPA2"},
        {"wpa2auto_eap", "WPA1WPA2"},
        {"WPA2_PSK", "(null)"},
        {"none", "(null)"},
        {"", "(null)"},
        {"wpa2", "(null)"},
    };
    for (auto &c : cases) {
        const SecurityRow *row = security_for(c.security);
        EXPECT_EQ(str(row ? row->auth_mode : nullptr), c.auth) << c.security;
    }
    // Ciphers compare whole and case-sensitively, so "AES" finds nothing.
    EXPECT_EQ(str(cipher_for("aes")), "AES");
    EXPECT_EQ(str(cipher_for("tkip")), "TKIP");
    EXPECT_EQ(str(cipher_for("both")), "TKIPAES");
    EXPECT_EQ(str(cipher_for("AES")), "(null)");
    EXPECT_EQ(str(cipher_for("")), "(null)");
}

TEST(QcawifiMap, WepLengths)
{
    // Cases show the skipping of empty pieces and the cap of four; below, usable_key_length
    // rejects blanks, quotes, ';' and "$(", while letters after digits pass.
    struct {
        const char *text;
        std::vector<std::string> lengths;
    } cases[] = {
        {"64_64_64_64", {"64", "64", "64", "64"}},
        {"128_64_64_64", {"128", "64", "64", "64"}},
        {"64", {"64"}},
        {"", {}},
        {"64__128", {"64", "128"}},
        {"_64_", {"64"}},
        {"1_2_3_4_5", {"1", "2", "3", "4"}},
    };
    for (auto &c : cases) {
        char lengths[WEP_KEYS][LENGTH_MAX + 1];
        int n = split_wep_lengths(c.text, lengths);
        // Only the first n rows were written, so only those are compared.
        std::vector<std::string> got(lengths, lengths + n);
        EXPECT_EQ(got, c.lengths) << c.text;
    }
    EXPECT_TRUE(usable_key_length("64"));
    EXPECT_TRUE(usable_key_length("152"));
    EXPECT_TRUE(usable_key_length("64abc"));
    EXPECT_FALSE(usable_key_length(""));
    EXPECT_FALSE(usable_key_length("64;ls"));
    EXPECT_FALSE(usable_key_length("$(id)"));
    EXPECT_FALSE(usable_key_length("6 4"));
    EXPECT_FALSE(usable_key_length("64'"));
}

TEST(QcawifiMap, RadiusServer)
{
    struct {
        const char *value;
        bool ok;
        const char *server, *port, *secret;
    } cases[] = {
        {"10.0.0.2/1812/s3cret", true, "10.0.0.2", "1812", "s3cret"},
        {"10.0.0.2//1812///s3cret", true, "10.0.0.2", "1812", "s3cret"},
        {"/10.0.0.2/1812/s3cret/", true, "10.0.0.2", "1812", "s3cret"},
        {"a/b/c/d", true, "a", "b", "c"},
        {"srv/1812/a b;'$(x)\"", true, "srv", "1812", "a b;'$(x)\""},
        // Server and port are per-SSID list elements: a ';' there would
        // spill into other SSIDs' elements, so the option is unusable.
        {"1.2.3.4;6.6.6.6/1812;9/s", false, "", "", ""},
        {"1.2.3.4;/1812/s", false, "", "", ""},
        {"1.2.3.4/;1812/s", false, "", "", ""},
        {"10.0.0.2/1812", false, "", "", ""},
        {"10.0.0.2/1812/", false, "", "", ""},
        {"", false, "", "", ""},
        {"///", false, "", "", ""},
    };
    for (auto &c : cases) {
        // Zero-initialised so a failed split leaves defined contents; the parts are checked only
        // when the split succeeds.
        RadiusParts p{};
        EXPECT_EQ(split_radius(c.value, &p), c.ok) << c.value;
        if (c.ok) {
            EXPECT_STREQ(p.server, c.server) << c.value;
            EXPECT_STREQ(p.port, c.port) << c.value;
            EXPECT_STREQ(p.secret, c.secret) << c.value;
        }
    }
}

TEST(QcawifiMap, MacFilter)
{
    // Policies go by prefix: "allowed" and "denyall" match like "allow" and "deny", while "Allow"
    // and "disable" get the same "0" as the empty filter.
    EXPECT_STREQ(mac_policy("allow"), "1");
    EXPECT_STREQ(mac_policy("allowed"), "1");
    EXPECT_STREQ(mac_policy("Allow"), "0");
    EXPECT_STREQ(mac_policy("deny"), "2");
    EXPECT_STREQ(mac_policy("denyall"), "2");
    EXPECT_STREQ(mac_policy("disable"), "0");
    EXPECT_STREQ(mac_policy(""), "0");

    // Each blank becomes one ';' with no collapsing, so "a  b" keeps an empty element between; a
    // tab is not a separator.
    struct {
        const char *list, *acl;
    } cases[] = {
        {"", ""},
        {"00:11:22:33:44:55", "00:11:22:33:44:55"},
        {"00:11:22:33:44:55 66:77:88:99:AA:BB", "00:11:22:33:44:55;66:77:88:99:AA:BB"},
        {"a  b", "a;;b"},
        {"a ", "a;"},
        {" a\tb", ";a\tb"},
    };
    for (auto &c : cases) {
        char acl[MACLIST_MAX + 1];
        acl_from_maclist(c.list, acl, sizeof acl);
        EXPECT_STREQ(acl, c.acl) << c.list;
    }
}

// n addresses joined by `sep`.
std::string macs(int n, const std::string &sep)
{
    std::string list;
    for (int i = 0; i < n; ++i) {
        char mac[24];  // room for any int the compiler cannot bound
        snprintf(mac, sizeof mac, "00:11:22:33:%02x:%02x", i / 256, i % 256);
        list += (i ? sep : "") + mac;
    }
    return list;
}

// Lists beyond the 1023 characters of the driver's field lose whole
// addresses from the end, never part of one.
TEST(QcawifiMap, LongMacListsAreCutAfterAWholeAddress)
{
    // 56 addresses of 17 characters plus 55 blanks: 952 + 55 = 1007; a 57th needs 18 more, 1025,
    // past the 1023 that fit.
    const std::string fits = macs(56, " ");                          // 1007 characters
    // 1007 + 1 + 15 = 1023 characters, exactly the room, so nothing is cut.
    const std::string exact = fits + " " + std::string(15, 'x');     // 1023
    struct {
        const char *name;
        std::string list, acl;
    } cases[] = {
        {"fits", fits, macs(56, ";")},
        {"one_address_too_many", macs(57, " "), macs(56, ";")},
        {"many_too_many", macs(300, " "), macs(56, ";")},
        {"exactly_full", exact, macs(56, ";") + ";" + std::string(15, 'x')},
        {"blank_right_after_the_room", exact + " 00:11", macs(56, ";") + ";" + std::string(15, 'x')},
        {"blanks_before_the_cut", fits + "    " + std::string(30, 'y'), macs(56, ";")},
        {"one_overlong_word", std::string(1500, 'z'), ""},
        {"only_blanks", std::string(2000, ' '), ""},
    };
    // In "blank_right_after_the_room" the byte at index 1023 is a blank, so the cut lands there
    // and the 15 x's stay; in "blanks_before_the_cut" the walk back stops at the last of the four
    // blanks and then drops all four; "one_overlong_word" has no blank and "only_blanks" has
    // nothing but blanks, so both end empty.
    for (auto &c : cases) {
        char acl[MACLIST_MAX + 1];
        acl_from_maclist(c.list.c_str(), acl, sizeof acl);
        EXPECT_EQ(std::string(acl), c.acl) << c.name;
    }
}

}  // namespace
