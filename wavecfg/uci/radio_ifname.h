// Interface names that the WPS and factory commands read from UCI and put
// into shell command lines.
#pragma once

#include <cstddef>

// The driver's interface names on this router are at most 7 characters.
constexpr size_t RADIO_IFNAME_MAX = 7;

struct RadioIfname {
    char text[RADIO_IFNAME_MAX + 1];
};

// The value of `uci get qcawifi.wlanRADIO.OPTION` (no redirection of error
// output). A value longer than RADIO_IFNAME_MAX or with anything but
// [A-Za-z0-9_.-] reads as the empty name, as a missing option does: it is
// never cut to fit and never reaches a shell.
RadioIfname radio_ifname(int radio, const char *option);
