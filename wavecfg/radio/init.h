// Checks of wavecfg init worth testing on their own.
#pragma once

#include <cstddef>

// The interface prefix that init puts into its iwpriv command lines must look
// like an interface name: at most 11 characters out of [A-Za-z0-9_.-]. The
// empty prefix passes (the interface is then plain "0").
constexpr size_t IFPREFIX_MAX = 11;
bool ifprefix_ok(const char *prefix);

// Does one of the first n SSIDs need the 802.1X authenticator: field i of
// the AuthMode list "WPA", "WPA2" or "WPA1WPA2", or field i of the IEEE8021X
// list "1"? Stops at the first field that neither list has, however large n.
bool needs_daemon(const char *auth_modes, const char *ieee8021x, int n);
