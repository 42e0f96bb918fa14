/*
 * Bounded text helpers: text_len scans at most max bytes; copy_text truncates to size-1 bytes yet
 * reports strlen(src).
 */
#include "common/text.h"

#include <cstring>

size_t text_len(const char *s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        n++;
    return n;
}

size_t copy_text(char *dst, const char *src, size_t size)
{
    size_t len = strlen(src);
    if (size > 0) {
        size_t n = len < size - 1 ? len : size - 1;
        memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return len;
}
