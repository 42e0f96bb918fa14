// Waits until a file is created in FOLDER (a save begins: the daemon
// writes a new file there and renames it into place), then exits with 0;
// bench/powercut.sh times its cuts by it. Busybox has no inotifyd here.
// Prints "watching" once the watch is in place (a save from then on is
// heard), "saving" when it heard one.
//
//   savewatch FOLDER
#include <cstdio>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: savewatch FOLDER\n");
        return 2;
    }
    int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, argv[1], IN_CREATE) < 0) {
        perror(argv[1]);
        return 1;
    }
    write(1, "watching\n", 9);
    char event[512];
    if (read(fd, event, sizeof event) <= 0)
        return 1;
    write(1, "saving\n", 7);
    return 0;
}
