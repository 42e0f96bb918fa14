/*
 * Creates, writes and reads files in a folder that others may write to. Every new file is made by
 * unlinking the name and then creating it exclusively without following links. write_file_whole
 * builds on this through PATH.new and a rename, and read_whole reads through open_for_reading,
 * which accepts only regular files and never blocks. read_whole and read_line bound their buffers
 * and report what they cut.
 */
#include "files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/console.h"
#include "kids.h"

int create_fd_afresh(const char *path)
{
    // A missing name (ENOENT) is fine. O_EXCL then fails if anything takes the name between the
    // unlink and the open.
    if (unlink(path) != 0 && errno != ENOENT)
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

FILE *create_afresh(const char *path)
{
    int fd = create_fd_afresh(path);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "w");
    // The descriptor is closed and the empty file just made is removed, so nothing is left behind.
    if (!f) {
        close(fd);
        unlink(path);
    }
    return f;
}

bool write_file_whole(const char *path, const char *text, size_t len, bool durable)
{
    char next[LINE_SIZE + 8];
    int n = snprintf(next, sizeof next, "%s.new", path);
    // A truncated name is refused rather than written to.
    if (n < 0 || static_cast<size_t>(n) >= sizeof next)
        return false;
    int fd = create_fd_afresh(next);
    if (fd < 0)
        return false;
    bool whole = write_all(fd, text, len);
    if (durable)
        whole = whole && fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is not leaked, and a close error
    // also fails the write.
    whole = close(fd) == 0 && whole;
    if (whole && rename(next, path) == 0) {
        if (durable) {
            // The folder holds the new name only once its entry is written.
            char dir[sizeof next];
            memcpy(dir, next, static_cast<size_t>(n) + 1);
            // Cuts at the last slash: "a/b/c.new" gives "a/b", "/c.new" gives "/", and "c.new"
            // gives ".".
            char *slash = strrchr(dir, '/');
            if (!slash)
                memcpy(dir, ".", 2);
            else if (slash == dir)
                dir[1] = '\0';
            else
                *slash = '\0';
            int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir_fd >= 0) {
                // A failed folder sync is ignored, because the rename has already replaced PATH.
                fsync(dir_fd);
                close(dir_fd);
            }
        }
        return true;
    }
    // On any failure PATH.new is removed and PATH stays as it was.
    unlink(next);
    return false;
}

FILE *open_for_reading(const char *path, struct stat *st)
{
    // O_NONBLOCK keeps a FIFO from waiting on a writer. It is cleared only once the file is known
    // to be regular, so later reads block normally.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat own;
    if (!st)
        st = &own;
    int flags = fcntl(fd, F_GETFL);
    FILE *f = nullptr;
    if (fstat(fd, st) == 0 && S_ISREG(st->st_mode) && flags >= 0 &&
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        f = fdopen(fd, "r");
    if (!f)
        close(fd);
    return f;
}

bool read_whole(const char *path, char *text, size_t size, bool *cut)
{
    FILE *f = open_for_reading(path);
    if (!f)
        return false;
    size_t n = 0;
    // size must be at least 1, since size - 1 wraps at 0.
    for (int c; n < size - 1 && (c = getc(f)) != EOF;)
        text[n++] = static_cast<char>(c);
    text[n] = '\0';
    *cut = (n == size - 1 && getc(f) != EOF) || strlen(text) != n;
    fclose(f);
    // A line cut off by the end of the room is no record.
    char *last = *cut ? strrchr(text, '\n') : nullptr;
    // With "a=1\nb=22\n" and size 9, the text read is "a=1\nb=22", which is cut back to "a=1\n".
    // If the text holds no newline, it becomes "". After a NUL, strrchr only sees the text before
    // it.
    if (*cut)
        *(last ? last + 1 : text) = '\0';
    return true;
}

LineRead read_line(FILE *f, char *buf, size_t size, bool *next_blank)
{
    // fgets ends the text at buf[size - 1] only when it filled the buffer
    // (a NUL inside the line does not fool this, as strlen would be).
    buf[size - 1] = 'x';
    if (!fgets(buf, static_cast<int>(size), f))
        return LineRead::end;
    // If fgets stopped early, buf[size - 1] still holds 'x'. A full buffer ending in '\n' held the
    // whole line.
    if (buf[size - 1] != '\0' || buf[size - 2] == '\n')
        return LineRead::ok;
    int c = getc(f);
    // A line of exactly size - 1 characters whose line end did not fit still counts as ok.
    if (c == '\n' || c == EOF)
        return LineRead::ok;
    if (next_blank)
        *next_blank = c == ' ' || c == '\t';
    while (c != '\n' && c != EOF)
        c = getc(f);
    return LineRead::too_long;
}

bool path_of(char *path, size_t size, const char *dir, const char *name)
{
    int n = snprintf(path, size, "%s/%s", dir, name);
    // An empty result (n == 0) also counts as a failure.
    return n > 0 && static_cast<size_t>(n) < size;
}

bool make_folder(const char *path)
{
    struct stat st;
    int error = 0;
    // After EEXIST, stat follows links, so a symlink to a folder passes and anything else gives
    // ENOTDIR.
    if (mkdir(path, 0755) != 0 && errno != EEXIST)
        error = errno;
    else if (stat(path, &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR;
    if (error)
        console_printf("kids: cannot make %s: %s\n", path, strerror(error));
    return error == 0;
}
