// Helpers of the quick radio commands (init, default, basic, security)
// that are worth testing on their own.
#pragma once

#include <cstddef>

// The hint of basic and security for a missing or unknown band.
constexpr const char BAND_HINT[] = "please input 2_4G or 5G\n";

// Radio index of the band token of basic/security ("2_4G" -> block "2860",
// "5G" -> block "rtdev"); -1 for a missing or any other token.
int quick_band_radio(const char *token);

// Where the RADIUS shared secret is configured, and what it is otherwise.
constexpr const char RADIUS_SECRET_FILE[] = "/etc/wavecfg/radius_secret";
constexpr const char RADIUS_SECRET_DEFAULT[] = "vemtos";
constexpr size_t RADIUS_SECRET_MAX = 256;  // buffer size, terminator included

// Copies the RADIUS shared secret into out[size]: the first line of the file
// at `path` without its line end ("\n" or "\r\n"); the default when the file
// is missing, unreadable or its first line is empty. A longer line is cut to
// size - 1 bytes. The secret is never printed or logged.
void read_radius_secret(const char *path, char *out, size_t size);

// The interface prefix that init puts into its iwpriv command lines must look
// like an interface name: at most 11 characters out of [A-Za-z0-9_.-]. The
// empty prefix passes (the interface is then plain "0").
constexpr size_t IFPREFIX_MAX = 11;
bool ifprefix_ok(const char *prefix);
