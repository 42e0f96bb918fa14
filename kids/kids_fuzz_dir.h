// For the kids fuzz targets: a folder of the process's own, made on first
// use, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline const char *kids_fuzz_dir()
{
    // A plain array: no destructor ends it before the atexit handler runs.
    static char dir[] = "/tmp/kids_fuzz.XXXXXX";
    static bool made = false;
    if (!made) {
        if (!mkdtemp(dir))
            abort();
        atexit([] { std::filesystem::remove_all(dir); });
        made = true;
    }
    return dir;
}

// Writes the bytes as the file NAME of that folder; returns its path.
inline std::string kids_fuzz_file(const char *name, const void *data, size_t size)
{
    std::string path = std::string(kids_fuzz_dir()) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    return path;
}
