#include "common/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool write_all(int fd, const char *text, size_t len)
{
    while (len > 0) {
        ssize_t w = write(fd, text, len);
        if (w <= 0)
            return false;
        text += w;
        len -= static_cast<size_t>(w);
    }
    return true;
}

void write_text(int fd, const char *text) { write_all(fd, text, strlen(text)); }

void console_write(const char *text)
{
    // O_NOCTTY: a session leader (a boot or hotplug script) that prints a
    // message must not gain the console as its controlling terminal.
    int fd = open("/dev/console", O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    write_text(fd, text);
    close(fd);
}

void console_printf(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    console_write(text);
}
