#include "files.h"

#include <cstring>

#include "kids.h"

bool write_file_whole(const char *path, void (*write_text)(FILE *f, const void *ctx),
                      const void *ctx)
{
    char next[LINE_SIZE + 8];
    int n = snprintf(next, sizeof next, "%s.new", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof next)
        return false;
    FILE *f = fopen(next, "w");
    if (!f)
        return false;
    write_text(f, ctx);
    bool whole = !ferror(f);
    whole = fclose(f) == 0 && whole;
    if (whole && rename(next, path) == 0)
        return true;
    remove(next);
    return false;
}

FILE *open_for_reading(const char *path) { return fopen(path, "r"); }
