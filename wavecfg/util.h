// Small helpers shared by the command handlers.
#pragma once

#include <cstddef>

// The shared floor's helpers, used by nearly every handler.
#include "common/console.h"
#include "common/number.h"
#include "common/text.h"

// An interface name read from UCI may reach a shell command line only when it
// is a plain interface name: at most `max` characters out of [A-Za-z0-9_.-],
// the first a letter or digit (a name that begins with '-' would be taken
// for an option). The empty name (a missing option) passes. Callers treat a
// name that fails like a missing option.
constexpr size_t IFNAME_MAX = 15;
bool ifname_ok(const char *name, size_t max = IFNAME_MAX);

// Element `field` of the ';'-separated per-SSID list `key` of the radio's
// block, through set_nth_value_flash(). A value that itself holds ';' would
// spill into the elements of other SSIDs, so it is written as the empty text,
// like a missing option.
bool list_field_ok(const char *value);
void set_list_field(int radio, int field, const char *key, const char *value);
