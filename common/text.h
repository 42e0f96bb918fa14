// Bounded copies into fixed fields.
#pragma once

#include <cstddef>

// Bounded copy that always terminates (when size > 0); returns strlen(src).
size_t copy_text(char *dst, const char *src, size_t size);
