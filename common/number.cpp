#include "common/number.h"

namespace {

// Blanks, sign and digits at text as the readers take them: the digits'
// value into *n, *negative for a '-', *end past the digits (text when there
// are none). false when the value is past max (*n is then of no use).
bool read_digits(const char *text, const char **end, bool *negative, uint32_t max, uint32_t *n)
{
    const char *p = text ? text : "";
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))  // isspace() of the C locale
        ++p;
    *negative = false;
    if (*p == '+' || *p == '-')
        *negative = *p++ == '-';
    const char *first = p;
    bool fits = true;
    *n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        fits = fits && *n <= (max - digit) / 10;
        *n = *n * 10 + digit;
    }
    if (end)
        *end = p == first ? text : p;
    return fits;
}

}  // namespace

int dec(const char *text, const char **end)
{
    bool negative;
    uint32_t n, limit = 0x7fffffffu;
    bool fits = read_digits(text, end, &negative, limit + 1, &n);
    if (negative)
        ++limit;  // -2^31
    if (!fits || n > limit)
        n = limit;
    return static_cast<int>(negative ? 0u - n : n);
}

uint32_t udec(const char *text, const char **end)
{
    bool negative;
    uint32_t n;
    if (!read_digits(text, end, &negative, UINT32_MAX, &n))
        return UINT32_MAX;
    return negative ? 0u - n : n;
}
