// The RADIUS shared secret that `wavecfg security` writes for every SSID.
#pragma once

#include <cstddef>

// Where the secret is configured, and what it is otherwise.
constexpr const char RADIUS_SECRET_FILE[] = "/etc/wavecfg/radius_secret";
constexpr const char RADIUS_SECRET_DEFAULT[] = "vemtos";
constexpr size_t RADIUS_SECRET_MAX = 256;  // buffer size, terminator included

// Copies the RADIUS shared secret into out[size]: the first line of the file
// at `path` without its line end ("\n" or "\r\n"); the default when the file
// is missing, unreadable or its first line is empty. A longer line is cut to
// size - 1 bytes. The secret is never printed or logged.
void read_radius_secret(const char *path, char *out, size_t size);
