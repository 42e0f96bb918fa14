// The UCI reader of the command handlers, apart from the other helpers of
// util.h: it is the one that needs libutils.
#include <cstdarg>
#include <cstdio>

#include "libutils.h"
#include "util.h"

const char *uci_read(const char *fmt, ...)
{
    char cmd[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(cmd, sizeof cmd, fmt, ap);
    va_end(ap);
    return get_config_value(cmd);
}
