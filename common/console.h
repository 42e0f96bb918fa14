// Messages on the router's console.
#pragma once

// One console message: open /dev/console, write, close. A console that
// cannot be opened drops the message.
void console_write(const char *text);
void console_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
