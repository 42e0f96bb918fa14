// One daemon at a time: the daemon lock of kids_lock.h.
#include "kids_lock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

#include "common/lock_file.h"
#include "common/number.h"

namespace {

int held_fd = -1;
constexpr long kRetryNanoseconds = 100 * 1000 * 1000;

long mono_ms()
{
    struct timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The pid the holder wrote, or 0.
int holder_pid(int fd)
{
    char text[16] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    int pid = dec(text);
    return pid > 0 ? pid : 0;
}

}  // namespace

bool hold_daemon_lock(const char *path, int wait_seconds)
{
    int fd = lock_file_open(path);
    if (fd < 0)
        return true;
    long deadline = mono_ms() + wait_seconds * 1000L;
    while (flock(fd, LOCK_EX | LOCK_NB) < 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            perror(path);
            close(fd);
            return true;
        }
        if (mono_ms() >= deadline) {
            int pid = holder_pid(fd);
            if (pid)
                fprintf(stderr, "kids: already running as pid %d\n", pid);
            else
                fputs("kids: already running\n", stderr);
            close(fd);
            return false;
        }
        struct timespec pause = {0, kRetryNanoseconds};
        nanosleep(&pause, nullptr);
    }
    held_fd = fd;
    return true;
}

void record_daemon_pid()
{
    if (held_fd < 0)
        return;
    char text[16];
    int n = snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
    // The pid only serves a refusal's message: the lock holds without it.
    if (ftruncate(held_fd, 0) == 0)
        (void)!pwrite(held_fd, text, static_cast<size_t>(n), 0);
}
