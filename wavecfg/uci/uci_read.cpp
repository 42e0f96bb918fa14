#include "uci_read.h"

#include <cstdarg>
#include <cstdio>

#include "libutils.h"
#include "uci_snapshot.h"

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
    const char *value;
    if (uci_snapshot_answer(cmd, &value))
        return value;
    return get_config_value(cmd);
}
