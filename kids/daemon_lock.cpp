// One daemon at a time: the daemon lock of kids_lock.h.
#include "kids_lock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/file.h>
#include <unistd.h>

#include "files.h"
#include "kids.h"
#include "common/lock_file.h"
#include "common/number.h"

namespace {

int held_fds[2] = {-1, -1};

void close_both(int fds[2])
{
    for (int i = 0; i < 2; i++)
        if (fds[i] >= 0)
            close(fds[i]);
}

}  // namespace

bool hold_daemon_lock(const char *path, const char *second, int wait_seconds)
{
    const char *paths[2] = {path, second};
    int fds[2] = {lock_file_open(path), lock_file_open(second)};
    // Whole seconds of the monotonic clock: at least wait_seconds.
    uint32_t start = mono_seconds();
    // In this order, each waited for in turn: a daemon that has the first
    // never waits for one that holds only the second, and the other way
    // round, so two starting at once do not shut each other out.
    for (int i = 0; i < 2; i++) {
        while (fds[i] >= 0 && flock(fds[i], LOCK_EX | LOCK_NB) < 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                perror(paths[i]);
                close(fds[i]);
                fds[i] = -1;
            } else if (mono_seconds() - start > static_cast<uint32_t>(wait_seconds)) {
                char text[16] = {};
                int pid = read(fds[i], text, sizeof text - 1) > 0 ? dec(text) : 0;
                if (pid > 0)
                    fprintf(stderr, "kids: already running as pid %d\n", pid);
                else
                    write_text(2, "kids: already running\n");
                close_both(fds);
                return false;
            } else {
                struct timespec pause = {0, 100 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
        }
    }
    if (fds[0] < 0 && fds[1] < 0) {
        write_text(2, "kids: no lock file keeps a second daemon out, not started\n");
        return false;
    }
    if (fds[0] < 0)
        fprintf(stderr, "kids: one daemon kept by %s alone\n", second);
    held_fds[0] = fds[0];
    held_fds[1] = fds[1];
    return true;
}

void record_daemon_pid()
{
    // The pid only serves a refusal's message: the lock holds without it.
    char text[16];
    int len = snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
    for (int fd : held_fds)
        if (fd >= 0 && ftruncate(fd, 0) == 0 && write(fd, text, static_cast<size_t>(len)) < 0)
            continue;  // nothing to do about it: the lock holds
}
