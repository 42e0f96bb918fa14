// Messages on the router's console, and the whole writes they share with
// the programs' other messages and files.
#pragma once

#include <cstddef>

// Writes all len bytes of text to fd, going on after a short write; false
// when a write fails (or writes nothing).
bool write_all(int fd, const char *text, size_t len);

// write_all() of a string: a message on stdout (1) or stderr (2), which
// nothing else of the program writes through a stdio buffer.
void write_text(int fd, const char *text);

// One console message: open /dev/console, write, close. A console that
// cannot be opened drops the message.
void console_write(const char *text);
void console_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
