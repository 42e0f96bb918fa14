// The usage file saved the old way, for bench/powercut.sh to show what a
// power cut does to it: written whole to a temporary file and renamed over
// the old one, but never synced. It counts one client online from the count
// the file held at its start, saves the exact count every SAVE_EVERY
// seconds and after each save reports it in /tmp/kidstimer/nosync as
// "COUNT SAVES" (the count the harness holds the flash to, and the saves
// of this run).
//
//   nosync_save MAC     runs until killed
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char USAGE[] = "/etc/kidstimer/usage";
constexpr char TEMP[] = "/etc/kidstimer/usage.tmp";
constexpr unsigned SAVE_EVERY = 10;

unsigned stored_count(const char *mac)
{
    char text[256] = {};
    int fd = open(USAGE, O_RDONLY);
    if (fd < 0)
        return 0;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    const char *line = n > 0 ? strstr(text, mac) : nullptr;
    unsigned seconds = 0;
    return line && sscanf(line + strlen(mac), " %u", &seconds) == 1 ? seconds : 0;
}

void write_file(const char *path, const char *text)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    ssize_t ignored = write(fd, text, strlen(text));
    (void)ignored;
    close(fd);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: nosync_save MAC\n");
        return 2;
    }
    const unsigned start = stored_count(argv[1]);
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (unsigned saves = 1;; ++saves) {
        sleep(SAVE_EVERY);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned count = start + static_cast<unsigned>(now.tv_sec - t0.tv_sec);
        char text[128];
        snprintf(text, sizeof text, "Date=2026-06-10\n%s %u 0\n", argv[1], count);
        write_file(TEMP, text);
        rename(TEMP, USAGE);
        snprintf(text, sizeof text, "%u %u\n", count, saves);
        write_file("/tmp/kidstimer/nosync.new", text);
        rename("/tmp/kidstimer/nosync.new", "/tmp/kidstimer/nosync");
    }
}
