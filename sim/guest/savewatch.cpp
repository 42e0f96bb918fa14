// Waits until a file is created in FOLDER (a save begins: the daemon
// writes a new file there and renames it into place), then exits with 0;
// bench/powercut.sh times its cuts by it. Busybox has no inotifyd here.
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
    char event[512];
    return read(fd, event, sizeof event) > 0 ? 0 : 1;
}
