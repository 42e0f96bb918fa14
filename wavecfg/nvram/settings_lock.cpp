#include "nvram/settings_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *lock_path = nullptr;
bool tried = false;

// Makes the folder that holds `path` when it is missing (one level: /var/lock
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

}  // namespace

void settings_lock_use(const char *path)
{
    lock_path = path;
    tried = false;
}

void settings_lock_hold()
{
    if (!lock_path || tried)
        return;
    tried = true;
    int fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        make_parent(lock_path);
        fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        perror(lock_path);
        return;
    }
    while (flock(fd, LOCK_EX) < 0) {
        if (errno != EINTR) {
            perror(lock_path);
            close(fd);
            return;
        }
    }
    // Kept open: the lock ends with the process.
}
