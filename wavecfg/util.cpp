/*
 * Rejects values holding ';', the separator of the per-SSID lists.
 */
#include "util.h"

#include <cstring>

bool list_field_ok(const char *value) { return strchr(value, ';') == nullptr; }
