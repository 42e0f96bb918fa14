// Small helpers shared by the command handlers.
#pragma once

#include <cstddef>

// Formats a command line (e.g. "uci get qcawifi.wlan%d.txpower 2>/dev/null")
// and returns what get_config_value() returns for it: library storage that
// the next read overwrites. Copy what must outlive the next read.
const char *uci_read(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// One console message: open /dev/console, write, close. A console that
// cannot be opened drops the message.
void console_write(const char *text);
void console_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The plain decimal parser the commands use on settings and UCI values:
// leading digits after optional blanks and sign, 0 when there are none.
int dec(const char *text);

// An interface name read from UCI may reach a shell command line only when it
// is a plain interface name: at most `max` characters out of [A-Za-z0-9_.-].
// The empty name (a missing option) passes. Callers treat a name that fails
// like a missing option.
constexpr size_t IFNAME_MAX = 15;
bool ifname_ok(const char *name, size_t max = IFNAME_MAX);

// Bounded copy that always terminates (when size > 0); returns strlen(src).
size_t copy_text(char *dst, const char *src, size_t size);
