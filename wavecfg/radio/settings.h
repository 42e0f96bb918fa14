// A fixed settings key with its value, and writing a table of them into a
// radio's block in table order (store results are not looked at).
#pragma once

#include <cstddef>

#include "nvram/nvram_env.h"

struct Setting {
    const char *key;
    const char *value;
};

inline void put_settings(int radio, const Setting *rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        nvram_bufset(radio, rows[i].key, rows[i].value);
}

template <size_t N>
void put_settings(int radio, const Setting (&rows)[N])
{
    put_settings(radio, rows, N);
}
