#include "util.h"

#include <cstring>

bool ifname_ok(const char *name, size_t max)
{
    size_t len = strlen(name);
    if (len > max)
        return false;
    for (size_t i = 0; i < len; i++) {
        char c = name[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool list_field_ok(const char *value) { return strchr(value, ';') == nullptr; }
