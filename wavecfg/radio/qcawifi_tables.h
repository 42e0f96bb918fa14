// Mapping tables of the qcawifi command: UCI `qcawifi` values on the left,
// the driver's settings values on the right. The passes walk them with small
// loops; rows are in search order, and where a table has a fallback it is
// named separately after the table.
#pragma once

#include <cstddef>

#include "radio/settings.h"

namespace qcawifi {

// ---- regulatory domain (tavro.system.wlan0_domain, exact, case-sensitive)

struct DomainRow {
    const char *code;
    const char *country_region;
    const char *country_region_aband;
    const char *country_code;
    const char *rd_region;
};

inline constexpr DomainRow DOMAINS[] = {
    {"0x41", "1", "1", "JP", "JAP"},
    {"0x10", "0", "10", "US", "FCC"},
    {"0x30", "1", "9", "GB", "CE"},
    {"0x14", "0", "10", "CA", "FCC"},
    {"0x5B", "1", "10", "SG", "FCC"},
};
// Every other code, the empty one included.
inline constexpr DomainRow DOMAIN_OTHER = {"", "0", "10", "US", "FCC"};

// ---- wireless mode (dot11_mode -> WirelessMode); "11n" is there twice and
// both rows match.

struct ModeRow {
    const char *mode;
    const char *wireless_mode;
};

inline constexpr ModeRow WIRELESS_MODES[] = {
    {"11b", "1"},  {"11bg", "0"},  {"11g", "4"}, {"11gn", "7"}, {"11n", "6"},
    {"11bgn", "9"}, {"11a", "2"},  {"11na", "8"}, {"11n", "11"}, {"11ac", "14"},
};
// Modes beginning with this prefix take the radio's own HT value instead of
// the row's, indexed by radio.
inline constexpr const char *HT_MODE_PREFIX = "11n";
inline constexpr const char *HT_WIRELESS_MODE[2] = {"6", "11"};

// ---- mode groups (exact); everything else, the empty value included, is VHT

enum class ModeGroup { Legacy, Ht, Vht };

inline constexpr const char *LEGACY_MODES[] = {"11a", "11g", "11bg", "11b"};
inline constexpr const char *HT_MODES[] = {"11n", "11bgn", "11na"};

// ---- basic rate by mode (exact); everything else gets BASIC_RATE_OTHER

inline constexpr Setting BASIC_RATES[] = {
    {"11g", "351"},
    {"11gn", "351"},
    {"11b", "3"},
};
inline constexpr const char *BASIC_RATE_OTHER = "15";

// ---- rate tables (gRate -> HT_MCS)

struct RateRow {
    const char *name;
    const char *value;
};

inline constexpr RateRow CCK_RATES[] = {
    {"1M", "0"}, {"2M", "1"}, {"5.5M", "2"}, {"11M", "3"},
};
inline constexpr RateRow OFDM_RATES[] = {
    {"6M", "0"},  {"9M", "1"},  {"12M", "2"}, {"18M", "3"},
    {"24M", "4"}, {"36M", "5"}, {"48M", "6"}, {"54M", "7"},
};
inline constexpr RateRow HT_RATES[] = {
    {"MCS0", "0"},   {"MCS1", "1"},   {"MCS2", "2"},   {"MCS3", "3"},
    {"MCS4", "4"},   {"MCS5", "5"},   {"MCS6", "6"},   {"MCS7", "7"},
    {"MCS8", "8"},   {"MCS9", "9"},   {"MCS10", "10"}, {"MCS11", "11"},
    {"MCS12", "12"}, {"MCS13", "13"}, {"MCS14", "14"}, {"MCS15", "15"},
    {"auto", "33"},  {"test", "31"},
};
inline constexpr RateRow VHT_RATES[] = {
    {"VHT0", "0"}, {"VHT1", "1"}, {"VHT2", "2"}, {"VHT3", "3"},
    {"VHT4", "4"}, {"VHT5", "5"}, {"VHT6", "6"}, {"VHT7", "7"},
    {"VHT8", "8"}, {"VHT9", "9"}, {"auto", "33"}, {"test", "32"},
};
// Legacy modes: gRate "auto" is this value before the CCK/OFDM tables are
// walked.
inline constexpr const char *LEGACY_AUTO_RATE = "33";

// ---- channel width (11n_protection -> HT width, VHT width), per radio

struct WidthRow {
    const char *protection;
    const char *ht_bw;
    const char *vht_bw;
};

inline constexpr WidthRow WIDTHS_24G[] = {
    {"auto", "1", "0"},
    {"40", "1", "0"},
};
inline constexpr WidthRow WIDTHS_5G[] = {
    {"auto", "1", "1"},
    {"80", "1", "1"},
    {"40", "1", "0"},
};
inline constexpr const char *WIDTH_OTHER = "0";

// ---- fixed radio defaults, written in this order

inline constexpr Setting RADIO_DEFAULTS[] = {
    {"TxRate", "0"},
    {"FragThreshold", "2346"},
    {"TxBurst", "1"},
    {"PktAggregate", "1"},
    {"ShortSlot", "1"},
    {"HT_MpduDensity", "5"},
    {"HT_BAWinSize", "64"},
    {"HT_PROTECT", "1"},
    {"CSPeriod", "6"},
    {"HT_HTC", "1"},
    {"WmmCapable", "1"},
    {"APAifsn", "3;7;1;1"},
    {"APCwmin", "4;4;3;2"},
    {"APCwmax", "6;10;4;3"},
    {"APTxop", "0;0;94;47"},
    {"APACM", "0;0;0;0"},
    {"BSSAifsn", "3;7;2;2"},
    {"BSSCwmin", "4;4;3;2"},
    {"BSSCwmax", "10;10;4;3"},
    {"BSSTxop", "0;0;94;47"},
    {"BSSACM", "0;0;0;0"},
    {"AckPolicy", "0;0;0;0"},
    {"APSDCapable", "0"},
    {"DLSCapable", "0"},
};

// 2.4 GHz only, after the address keys; VHT_SGI overrides the VHT step.
inline constexpr Setting RADIO0_EXTRAS[] = {
    {"VHT_SGI", "1"},
    {"VOW_Airtime_Fairness_En", "1"},
    {"RED_Enable", "1"},
    {"CP_SUPPORT", "2"},
};

// ---- per-SSID security (vapN_security, prefix match, first match wins)

enum class Branch { Wep, Psk, Eap };

struct SecurityRow {
    const char *keyword;
    size_t compared;        // leading characters compared
    const char *auth_mode;  // AuthMode element
    Branch branch;
    size_t lengths_at;      // WEP: where the key lengths begin
};

inline constexpr SecurityRow SECURITY_MODES[] = {
    {"wep_open", 8, "OPEN", Branch::Wep, 9},
    {"wep_share", 9, "SHARED", Branch::Wep, 10},
    {"wep_auto", 8, "WEPAUTO", Branch::Wep, 9},
    {"wpa_psk", 7, "WPAPSK", Branch::Psk, 0},
    {"wpa2_psk", 8, "WPA2PSK", Branch::Psk, 0},
    {"wpa2auto_psk", 12, "WPAPSKWPA2PSK", Branch::Psk, 0},
    {"wpa_eap", 7, "WPA", Branch::Eap, 0},
    {"wpa2_eap", 8, "WPA2", Branch::Eap, 0},
    {"wpa2auto_eap", 12, "WPA1WPA2", Branch::Eap, 0},
};

// vapN_psk_cipher_type (exact) -> EncrypType; other values write nothing.
inline constexpr Setting CIPHERS[] = {
    {"aes", "AES"},
    {"tkip", "TKIP"},
    {"both", "TKIPAES"},
};

// ---- MAC filter policy (vapN_macfilter, prefix match) -> AccessPolicyN

struct PolicyRow {
    const char *prefix;
    size_t compared;
    const char *policy;
};

inline constexpr PolicyRow MAC_POLICIES[] = {
    {"allow", 5, "1"},
    {"deny", 4, "2"},
};
inline constexpr const char *MAC_POLICY_NONE = "0";

// ---- transmit power (txpower -> TxPower), first row that applies wins

enum class PowerTest { Prefix, AtLeast };

struct PowerRow {
    PowerTest test;
    const char *prefixes[2];  // Prefix: either of these (second may be null)
    int at_least;             // AtLeast: leading decimal number >= this
    const char *percent;
};

inline constexpr PowerRow TX_POWER[] = {
    {PowerTest::Prefix, {"auto", nullptr}, 0, "100"},
    {PowerTest::AtLeast, {nullptr, nullptr}, 18, "100"},
    {PowerTest::Prefix, {"17", "16"}, 0, "80"},
    {PowerTest::Prefix, {"15", "14"}, 0, "60"},
    {PowerTest::Prefix, {"13", "12"}, 0, "30"},
};
inline constexpr const char *TX_POWER_OTHER = "15";

// ---- timing options copied unchanged (option -> key), in this order

struct CopiedOption {
    const char *option;
    const char *key;
};

inline constexpr CopiedOption TIMING_OPTIONS[] = {
    {"rts", "RTSThreshold"},
    {"beacon_interval", "BeaconPeriod"},
    {"dtim_period", "DtimPeriod"},
    {"igmp_snooping", "IgmpSnEnable"},
};

}  // namespace qcawifi
