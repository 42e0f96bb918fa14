// Whether a report is well-formed JSON (RFC 8259 grammar, one value, nothing
// after it). Bytes of 0x80 and above inside strings are taken as they are.
// Where the host has Python, its json module must accept the text too.
#pragma once

#include <string>

// "" when the text is one valid JSON value, else what is wrong and where.
std::string json_error(const std::string &text);
