// Files of the daemon's folder: written whole or not at all, and read only
// when they are what they claim to be.
#pragma once

#include <cstdio>

// Writes PATH whole or not at all: the text goes to PATH.new (which the conf
// scan's "*.conf" does not match) and replaces PATH only once all of it is
// written, so that a full file system or a reader in between never sees a
// part of one. false when PATH was left as it was.
bool write_file_whole(const char *path, void (*write_text)(FILE *f, const void *ctx),
                      const void *ctx);
template <typename Fn>
bool write_file_whole(const char *path, const Fn &write_text)
{
    return write_file_whole(
        path, [](FILE *f, const void *ctx) { (*static_cast<const Fn *>(ctx))(f); },
        &write_text);
}

// Opens PATH for reading ("r" stream), or null.
FILE *open_for_reading(const char *path);
