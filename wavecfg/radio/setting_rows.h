// Fixed lists of driver settings, written to a radio's block row by row in
// table order (nvram_bufset; results are not looked at).
#pragma once

#include <cstddef>

#include "nvram/nvram_env.h"

struct SettingRow {
    const char *key;
    const char *value;
};

template <size_t N>
void write_rows(int radio, const SettingRow (&rows)[N])
{
    for (const SettingRow &row : rows)
        nvram_bufset(radio, row.key, row.value);
}
