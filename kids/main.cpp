// kids: the parental-control daemon, or one of its one-shot jobs when the
// first argument is a command word.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "children.h"
#include "daemon.h"
#include "files.h"
#include "common/lock_file.h"
#include "kids_lock.h"

namespace {

constexpr char kUsage[] =
    "usage: kids [-f] [no_timer]   the daemon; -f: in the foreground\n"
    "       kids init | save MAC | load MAC | --help | --version\n"
    "       kids pause CHILD [MINUTES] | resume CHILD | extra CHILD MINUTES\n";

}  // namespace

int main(int argc, char **argv)
{
    // A reload signal meant for the daemon must not end a one-shot job.
    signal(SIGUSR1, SIG_IGN);
    signal(SIGUSR2, SIG_IGN);
    // What kids writes is readable by all and writable by root only,
    // whatever umask it was started with.
    umask(022);

    const char *word = argc > 1 ? argv[1] : "";
    if (strcmp(word, "--help") == 0) {
        write_text(1, kUsage);
        return 0;
    }
    if (strcmp(word, "--version") == 0) {
        write_text(1, "kids " WAVE_VERSION "\n");
        return 0;
    }
    // -f: a supervisor keeps the daemon; the words after it are read as
    // they would be without it.
    if (strcmp(word, "-f") == 0)
        return run_daemon(argc - 1, argv + 1, false);
    if (strcmp(word, "init") == 0) {
        clear_client_table();
        return 0;
    }
    bool save = strcmp(word, "save") == 0;
    if ((save || strcmp(word, "load") == 0) && argc > 2) {
        lock_file_hold(KIDS_LOCK_FILE);
        if (!save)
            return load_command(argv[2]) ? 0 : 1;
        save_command(argv[2]);
        return 0;
    }
    // The parent's levers: one after the other under the kidsconf lock.
    if (strcmp(word, "pause") == 0 || strcmp(word, "resume") == 0 || strcmp(word, "extra") == 0) {
        lock_file_hold(KIDS_LOCK_FILE);
        return lever_command(word, argc - 2, argv + 2);
    }
    return run_daemon(argc, argv, true);
}
