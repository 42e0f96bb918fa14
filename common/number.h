// Numbers from text that someone else wrote (UCI values, settings, files).
#pragma once

#include <cstdint>

// The one decimal reader of both programs: leading digits after optional
// blanks (isspace) and sign, 0 when there are none (or for null). Saturates
// at INT_MAX/INT_MIN instead of overflowing, as strtol does on the 32-bit
// router, so a huge value reads the same there and on a 64-bit PC. *end
// (when given) is set past the digits, or to text when there are none.
int dec(const char *text, const char **end = nullptr);

// The same as strtoul reads it on the router: an unsigned 32-bit value
// that saturates at UINT32_MAX; a '-' negates it modulo 2^32 (unless it
// saturated).
uint32_t udec(const char *text, const char **end = nullptr);
