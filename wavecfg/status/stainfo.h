// Station reports (module wlan_stainfo): what they read out of the driver's
// station dump and iwconfig's report, apart so that it can be checked alone.
#pragma once

#include <cstddef>

// The dump the driver writes into the kernel log for "iwpriv IF show
// stainfo", time stamps removed; the station list makes it and reads it.
constexpr char STAINFO_DUMP_FILE[] = "/tmp/tmp_stainfo";
constexpr size_t STAINFO_LINE_MAX = 199;

// The console errors carry their source line:
// "wlan_stainfo.cpp:OPERATION:LINE:TEXT". Each number is the line of
// wlan_stainfo.cpp that writes its message (a unit test checks it); a
// message that moves changes its number here and nowhere else.
constexpr int STAINFO_SOCKET_FAIL_LINE = 84;  // "open socket fail!"
constexpr int STAINFO_IOCTL_FAIL_LINE = 93;   // "ioctl -> RTPRIV_..._STRUCT fail!"

struct StationDump {
    char bssid[64];   // word 4
    char rssi[64];    // word 8 up to its first '/'
    char rate[64];    // word 15 after its first '/', a plain number
};

// Reads a station's dump line as 15 blank-separated words. False when the
// line has fewer words, or word 15 has no '/' or no plain number after it
// (the rate is printed as a bare JSON number).
bool stainfo_dump_fields(const char *line, StationDump &out);

// The first 11 characters of "iwconfig IF | grep Rate | cut -c 20-": an
// integer and a unit word; "Gb/s" counts 1024. "866.7 Mb/s" gives 866,
// "1.2 Gb/s" gives 1 (its word after the integer is ".2"); no integer: 0.
int iwconfig_rate(const char *text);
