// Pure lookups and text conversions of the qcawifi command: no UCI, no
// settings store, no allocation. Returned texts point into the constant
// tables of qcawifi_tables.h and stay valid for the whole run.
#pragma once

#include <cstddef>

#include "radio/qcawifi_tables.h"

namespace qcawifi {

// Capacities (characters, without the terminator) of the copies the passes
// keep of UCI values; longer values are cut to them.
constexpr size_t MODE_MAX = 7;        // dot11_mode, channel, 11n_protection, gRate
constexpr size_t ANTENNA_MAX = 3;     // txantenna, rxantenna
constexpr size_t SSID_MAX = 127;      // vapN_ssid
constexpr size_t SECURITY_MAX = 29;   // vapN_security
constexpr size_t CIPHER_MAX = 11;     // vapN_psk_cipher_type
constexpr size_t DEFAULT_KEY_MAX = 3; // vapN_wep_default_key
constexpr size_t RADIUS_MAX = 199;    // vapN_eap_radius_server_0
constexpr size_t MACLIST_MAX = 1023;  // vapN_maclist
constexpr int VAP_COUNT = 4;
constexpr int WEP_KEYS = 4;

// The one rule of every per-VAP pass: a VAP is on when its vapN_enable
// value begins with '1' (empty, missing, "0" or " 1": off).
bool vap_enabled(const char *enable);

// Row of the domain code; DOMAIN_OTHER when no row names it.
const DomainRow &domain_for(const char *code);

ModeGroup mode_group(const char *mode);

// BasicRate of a wireless mode.
const char *basic_rate(const char *mode);

// Value of the last row named `name`, or null when no row names it.
const char *find_rate(const RateRow *rows, size_t count, const char *name);
template <size_t N>
const char *find_rate(const RateRow (&rows)[N], const char *name)
{
    return find_rate(rows, N, name);
}

// HT and VHT channel widths of radio 0 or 1 for an 11n_protection value.
void channel_widths(int radio, const char *protection, const char **ht_bw,
                    const char **vht_bw);

// First security row whose keyword begins the value; null: open network.
const SecurityRow *security_for(const char *security);

// EncrypType of a cipher option; null when the table has no such cipher.
const char *cipher_for(const char *cipher);

// WEP key lengths: the non-empty '_'-separated pieces of `text`, at most
// WEP_KEYS of them, copied into `lengths`; returns how many were found.
constexpr size_t LENGTH_MAX = SECURITY_MAX;
int split_wep_lengths(const char *text, char (*lengths)[LENGTH_MAX + 1]);

// A length goes into the option name of a shell command line
// ("...vapN_wep<length>_key_K"), so only letters and digits are accepted;
// anything else names no option and the key reads as empty.
bool usable_key_length(const char *length);

// "server/port/secret" split at '/', runs of '/' counting as one separator;
// false when any of the three parts is missing, or when the server or the
// port holds ';' (they become elements of per-SSID lists, where a ';' would
// spill into the other SSIDs' elements).
struct RadiusParts {
    char server[RADIUS_MAX + 1];
    char port[RADIUS_MAX + 1];
    char secret[RADIUS_MAX + 1];
};
bool split_radius(const char *value, RadiusParts *parts);

// AccessPolicy value of a vapN_macfilter option.
const char *mac_policy(const char *filter);

// The driver's access list: the UCI list with every blank turned into ';',
// terminated. A list longer than `size` - 1 characters is cut after the last
// whole address that fits (the separators before the cut go too), never in
// the middle of an address.
void acl_from_maclist(const char *maclist, char *out, size_t size);

// TxPower percentage of a txpower option.
const char *tx_power_percent(const char *txpower);

}  // namespace qcawifi
