// Small helpers shared by the command handlers.
#pragma once

#include <cstddef>

// The shared floor's helpers, used by nearly every handler.
#include "common/console.h"
#include "common/ifname.h"
#include "common/number.h"
#include "common/text.h"

// Formats a command line (e.g. "uci get qcawifi.wlan%d.txpower 2>/dev/null")
// and returns what get_config_value() returns for it: library storage that
// the next read overwrites. Copy what must outlive the next read. Plain
// "uci get" lines are answered from the run's listing of the package
// (uci_snapshot.h), the others run through get_config_value().
// A command line that does not fit the line buffer is never run, since a cut
// line could do something else: the read is then the empty text.
constexpr size_t CMDLINE_MAX = 512;  // buffer size, terminator included
const char *uci_read(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Element `field` of the ';'-separated per-SSID list `key` of the radio's
// block, through set_nth_value_flash(). A value that itself holds ';' would
// spill into the elements of other SSIDs, so it is written as the empty text,
// like a missing option.
bool list_field_ok(const char *value);
void set_list_field(int radio, int field, const char *key, const char *value);
