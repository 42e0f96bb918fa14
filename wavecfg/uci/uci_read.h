// One UCI value, read as the router's `uci` tool prints it.
#pragma once

#include <cstddef>

// Formats a command line (e.g. "uci get qcawifi.wlan%d.txpower 2>/dev/null")
// and returns what get_config_value() returns for it: library storage that
// the next read overwrites. Copy what must outlive the next read. Plain
// "uci get" lines are answered from the run's listing of the package
// (uci_snapshot.h), the others run through get_config_value().
// A command line that does not fit the line buffer is never run, since a cut
// line could do something else: the read is then the empty text.
constexpr size_t CMDLINE_MAX = 512;  // buffer size, terminator included
const char *uci_read(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
