// Files of the daemon's folder: written whole or not at all, and read only
// when they are what they claim to be.
//
// The folder may be writable by others than the daemon, which runs as root:
// anything found there under a name the daemon uses may be a symlink, a FIFO
// or a leftover of a crashed run. So every file is created afresh, never
// through a link, and only plain files are read, without ever blocking.
#pragma once

#include <cstddef>
#include <cstdio>

#include "common/console.h"

// Creates PATH for writing ("w" stream) as a new file of the process's own:
// whatever stands at PATH (a leftover, a symlink) is removed first, and the
// file is then created exclusively without following a link (mode 0666
// less the umask). Null when that fails, for instance because something
// took the name again in between.
FILE *create_afresh(const char *path);

// create_afresh() as a file descriptor (write only); -1 when that fails.
int create_fd_afresh(const char *path);

// write_all() and write_text(), which the console shares, are in
// common/console.h.

// Writes PATH whole or not at all: text (len bytes) goes to PATH.new (which
// the conf scan's "*.conf" does not match), made as create_afresh() makes a
// file, and replaces PATH only once all of it is written, so that a full
// file system or a reader in between never sees a part of one; a symlink at
// PATH is replaced, never followed. false when PATH was left as it was.
// durable: the data reach the storage before the rename, and the folder's
// entry after it (for files that must survive a power cut).
bool write_file_whole(const char *path, const char *text, size_t len, bool durable = false);

// Opens PATH for reading ("r" stream) when it is a regular file, not
// through a symlink; null otherwise. Opening never blocks (a FIFO under the
// name is refused, not waited on). st (when given) receives the file's
// status as it was opened.
struct stat;
FILE *open_for_reading(const char *path, struct stat *st = nullptr);

// The whole of the plain file PATH (opened as open_for_reading() does)
// into text: at most size - 1 bytes, the rest left unread, then a NUL.
// false when it cannot be opened. *cut: the text is not all of the file
// (too long, or a NUL byte in it); a line cut off by the end of the room
// is then left out (the text ends after the last line end before it).
bool read_whole(const char *path, char *text, size_t size, bool *cut);

// Reads the next line of f into buf (size bytes): a line of at most
// size - 1 characters is ok (its line end, when it fits, kept). A longer
// line is read past up to its end and reported as too_long; buf then holds
// its first size - 1 characters, and *next_blank (when given) tells whether
// the character that followed them is a blank or a tab, that is whether
// the last word in buf is whole.
enum class LineRead { ok, too_long, end };
LineRead read_line(FILE *f, char *buf, size_t size, bool *next_blank = nullptr);

// DIR/NAME into path (size bytes, cut when longer); false when it was cut.
bool path_of(char *path, size_t size, const char *dir, const char *name);

// Makes the folder PATH (mode 0755 less the umask) when nothing stands at
// that name; true when a folder is there afterwards (a symlink to one
// counts). On false the console has been told why, as "kids: cannot make
// PATH: REASON".
bool make_folder(const char *path);
