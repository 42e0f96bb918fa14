// Interface names that come from someone else's text (UCI options).
#pragma once

#include <cstddef>

// A name read from UCI may reach a command line (a shell's or a program's
// argument vector) only when it is a plain interface name: at most `max`
// characters out of [A-Za-z0-9_.-], the first a letter or digit (a name that
// begins with '-' would be taken for an option: ifconfig -a, iwpriv --help).
// The empty name (a missing option) passes. Callers treat a name that fails
// like a missing option.
constexpr size_t IFNAME_MAX = 15;
bool ifname_ok(const char *name, size_t max = IFNAME_MAX);
