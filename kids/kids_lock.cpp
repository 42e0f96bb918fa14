#include "kids_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folder that holds path when it is missing (one level: /var/lock
// on a router whose start-up made /var but not the lock folder).
void make_parent(const char *path)
{
    char dir[128];
    if (snprintf(dir, sizeof dir, "%s", path) >= static_cast<int>(sizeof dir))
        return;
    char *slash = strrchr(dir, '/');
    if (!slash || slash == dir)
        return;
    *slash = '\0';
    mkdir(dir, 0755);
}

int open_lock(const char *path)
{
    return open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

void kids_lock_hold(const char *path)
{
    int fd = open_lock(path);
    if (fd < 0 && errno == ENOENT) {
        make_parent(path);
        fd = open_lock(path);
    }
    if (fd < 0) {
        perror(path);
        return;
    }
    while (flock(fd, LOCK_EX) < 0) {
        if (errno != EINTR) {
            perror(path);
            close(fd);
            return;
        }
    }
    // Kept open: the lock ends with the process.
}
