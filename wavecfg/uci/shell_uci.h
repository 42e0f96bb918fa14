// The three routines the WPS profile import uses on the router's `uci` tool.
//
// They run the tool themselves (posix_spawn or popen), not through libutils.
// None of them looks at exit statuses or error output: a missing option or
// section reads as the empty text, a failing set goes unnoticed.
#pragma once

#include <cstddef>

// Output buffers of qcawifi_section_of() and operation_mode(): 63 characters
// and the terminator.
constexpr size_t UCI_NAME_BUF = 64;

// Stages qcawifi.SECTION.OPTION=VALUE with `uci set`, run without a shell:
// every byte of the value up to its terminator reaches UCI unchanged. Not
// committed; the caller runs "uci commit".
void qcawifi_uci_set(const char *section, const char *option, const char *value);

// The section of package qcawifi whose listing line is the first to contain
// `ifname` ("uci show qcawifi | grep IF | awk -F'.' '{print $2}'"), into
// out[UCI_NAME_BUF]. The empty text when no line matches, when `ifname` is
// not a plain interface name (it would reach the shell) or when what the
// listing yields is not a plain section name. A pipeline that cannot start
// prints "popen null" on standard output.
void qcawifi_section_of(const char *ifname, char *out);

// First line of "uci get tavro.system.rt_mode" into out[UCI_NAME_BUF]; the
// empty text when unset. A command that cannot start writes "popen null" to
// the console.
void operation_mode(char *out);
