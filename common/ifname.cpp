#include "common/ifname.h"

#include <cstring>

bool ifname_ok(const char *name, size_t max)
{
    static const char allowed[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-";
    size_t len = strlen(name);
    // A leading '-' would make the name an option of the program it is
    // given to; '_' and '.' may not lead either.
    return len <= max && strspn(name, allowed) == len &&
           (len == 0 || !strchr("_.-", name[0]));
}
