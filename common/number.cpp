#include "common/number.h"

#include <cctype>
#include <climits>

int dec(const char *text)
{
    if (!text)
        return 0;
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Accumulate towards the sign's limit, stopping there.
    long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = n * 10 + (*text - '0');
        if (n >= limit) {
            n = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -n : n);
}
