// Text values of the JSON reports (site survey, station list).
//
// Whatever bytes a value holds, what these write is the inside of a valid
// JSON string; bytes of 0x80 and above pass unchanged.
#pragma once

#include <cstdio>

// An SSID for display: blank " & ' \ < > / and the control characters
// (below 0x20, and 0x7F) become "&#N;" with N in decimal; any other byte is
// copied. At most 6 output bytes per input byte.
void put_ssid(FILE *out, const char *ssid);

// A word the driver printed (BSSID, security, mode, signal): written as it
// is, except that " and \ get a backslash and control characters become
// \u00XX, so that a stray byte cannot break the report.
void put_json_text(FILE *out, const char *text);
