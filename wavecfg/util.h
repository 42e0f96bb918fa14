// Small helpers shared by the command handlers.
#pragma once

#include <cstddef>

// The shared floor's helpers, used by nearly every handler.
#include "common/console.h"
#include "common/ifname.h"
#include "common/number.h"
#include "common/text.h"

// Element `field` of the ';'-separated per-SSID list `key` of the radio's
// block, through set_nth_value_flash(). A value that itself holds ';' would
// spill into the elements of other SSIDs, so it is written as the empty text,
// like a missing option.
bool list_field_ok(const char *value);
void set_list_field(int radio, int field, const char *key, const char *value);
