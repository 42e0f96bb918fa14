// For fuzz targets: a broken contract ends the run with a message, so that
// libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzz_check(bool ok, const char *target, const char *what)
{
    if (!ok) {
        fprintf(stderr, "%s: %s\n", target, what);
        abort();
    }
}
