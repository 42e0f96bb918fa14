#include "simdev.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

bool sim_path(char *out, size_t size, const char *rel)
{
    const char *root = getenv("SIM_ROOT");
    int n = snprintf(out, size, "%s%s", root ? root : "", rel);
    return n >= 0 && static_cast<size_t>(n) < size;
}

void sim_log_request(const char *fmt, ...)
{
    const char *file = getenv("SIM_REQUEST_LOG");
    if (!file || !*file)
        return;
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) > sizeof line - 2)
        n = sizeof line - 2;
    line[n++] = '\n';
    int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, line, static_cast<size_t>(n)) < 0) {
        // the trace is best effort
    }
    close(fd);
}
