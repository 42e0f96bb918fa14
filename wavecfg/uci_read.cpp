// The UCI reader of the command handlers, apart from the other helpers of
// util.h: it is the one that needs libutils.
#include <cstdarg>
#include <cstdio>

#include "libutils.h"
#include "util.h"

const char *uci_read(const char *fmt, ...)
{
    char cmd[CMDLINE_MAX];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(cmd, sizeof cmd, fmt, ap);
    va_end(ap);
    // A cut command line would still run, and read something else.
    if (n < 0 || static_cast<size_t>(n) >= sizeof cmd)
        return "";
    return get_config_value(cmd);
}
