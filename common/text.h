// Bounded copies into fixed fields.
#pragma once

#include <cstddef>

// Bounded copy that always terminates (when size > 0); returns strlen(src).
size_t copy_text(char *dst, const char *src, size_t size);

// The length of the text at s, at most max: max when no terminator stands
// in its first max bytes.
size_t text_len(const char *s, size_t max);
