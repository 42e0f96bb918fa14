// The helpers of util.h that need libutils, apart from the others, which
// kids and the fuzz targets take without it.
#include <cstdarg>
#include <cstdio>

#include "libutils.h"
#include "uci_snapshot.h"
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
    const char *value;
    if (uci_snapshot_answer(cmd, &value))
        return value;
    return get_config_value(cmd);
}

void set_list_field(int radio, int field, const char *key, const char *value)
{
    set_nth_value_flash(radio, field, key, list_field_ok(value) ? value : "");
}
