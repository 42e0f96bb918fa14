#include "common/ifname.h"

#include <cstring>

namespace {

bool letter_or_digit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool ifname_ok(const char *name, size_t max)
{
    size_t len = strlen(name);
    if (len > max)
        return false;
    // A leading '-' would make the name an option of the program it is
    // given to.
    if (len > 0 && !letter_or_digit(name[0]))
        return false;
    for (size_t i = 0; i < len; i++) {
        char c = name[i];
        if (!letter_or_digit(c) && c != '_' && c != '.' && c != '-')
            return false;
    }
    return true;
}
