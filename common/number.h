// Numbers from text that someone else wrote (UCI values, settings, files).
#pragma once

// The one decimal parser of both programs: leading digits after optional
// blanks and sign, 0 when there are none (or for null). Saturates at
// INT_MAX/INT_MIN instead of overflowing, so a huge value reads the same on
// the 32-bit router and on a 64-bit PC.
int dec(const char *text);
