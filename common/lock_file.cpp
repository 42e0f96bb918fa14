#include "common/lock_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// Only root's runs (or the one user's) may hold the lock: with a file others
// can open, anyone could flock it and keep every run waiting. Never through
// a symbolic link, which could make or lock a file elsewhere.
int open_lock_file(const char *path)
{
    return open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

int lock_file_open(const char *path)
{
    int fd = open_lock_file(path);
    if (fd < 0 && errno == ENOENT) {
        make_parent(path);
        fd = open_lock_file(path);
    }
    // A lock file of ours left 0644 by an older build is made private; one
    // that is not a plain file of ours is not used (reported, the run goes
    // on).
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
        fprintf(stderr, "%s: not a plain file of this user, lock not taken\n", path);
        close(fd);
        return -1;
    }
    if (!ok || ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) < 0)) {
        perror(path);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

bool lock_file_hold(const char *path)
{
    int fd = lock_file_open(path);
    if (fd < 0)
        return false;
    while (flock(fd, LOCK_EX) < 0) {
        if (errno != EINTR) {
            perror(path);
            close(fd);
            return false;
        }
    }
    // Kept open: the lock ends with the process.
    return true;
}
