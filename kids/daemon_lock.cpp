// One daemon at a time: the daemon lock of kids_lock.h.
#include "kids_lock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

#include "kids.h"
#include "common/lock_file.h"
#include "common/number.h"

namespace {

int held_fd = -1;

}  // namespace

bool hold_daemon_lock(const char *path, int wait_seconds)
{
    int fd = lock_file_open(path);
    if (fd < 0)
        return true;
    // Whole seconds of the monotonic clock: at least wait_seconds.
    uint32_t start = mono_seconds();
    while (flock(fd, LOCK_EX | LOCK_NB) < 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            perror(path);
            close(fd);
            return true;
        }
        if (mono_seconds() - start > static_cast<uint32_t>(wait_seconds)) {
            char text[16] = {};
            int pid = read(fd, text, sizeof text - 1) > 0 ? dec(text) : 0;
            if (pid > 0)
                fprintf(stderr, "kids: already running as pid %d\n", pid);
            else
                fputs("kids: already running\n", stderr);
            close(fd);
            return false;
        }
        struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    held_fd = fd;
    return true;
}

void record_daemon_pid()
{
    // The pid only serves a refusal's message: the lock holds without it.
    if (held_fd >= 0 && ftruncate(held_fd, 0) == 0)
        dprintf(held_fd, "%d\n", static_cast<int>(getpid()));
}
