#include "shell_uci.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "uci_snapshot.h"
#include "util.h"

extern char **environ;

namespace {

// First line of a command's output, at most 63 characters, line end dropped.
// False when the command could not be started.
bool first_line(const char *cmd, char *out)
{
    out[0] = '\0';
    FILE *p = popen(cmd, "r");
    if (!p)
        return false;
    char line[UCI_NAME_BUF];
    if (fgets(line, sizeof line, p)) {
        line[strcspn(line, "\n")] = '\0';
        copy_text(out, line, UCI_NAME_BUF);
    }
    // Read the rest, so the pipeline does not end on a broken pipe.
    char drain[256];
    while (fread(drain, 1, sizeof drain, p) > 0) {
    }
    pclose(p);
    return true;
}

// Section names as UCI itself accepts them. Anything else came from a value
// that only looks like a listing line, and would change what `uci set` does.
bool section_name_ok(const char *name)
{
    for (const char *c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
              *c == '_'))
            return false;
    return true;
}

}  // namespace

void qcawifi_uci_set(const char *section, const char *option, const char *value)
{
    size_t size = strlen("qcawifi...=") + strlen(section) + strlen(option) + strlen(value) + 1;
    char *assignment = static_cast<char *>(malloc(size));
    if (!assignment)
        return;
    snprintf(assignment, size, "qcawifi.%s.%s=%s", section, option, value);
    // Whatever the set does, later reads see it.
    uci_snapshot_drop("qcawifi");
    char uci[] = "uci", set[] = "set";
    char *argv[] = {uci, set, assignment, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "uci", nullptr, nullptr, argv, environ) == 0) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    free(assignment);
}

void qcawifi_section_of(const char *ifname, char *out)
{
    out[0] = '\0';
    // An empty name (option missing) leaves grep without a pattern: no line.
    if (!*ifname || !ifname_ok(ifname))
        return;
    char cmd[128];
    snprintf(cmd, sizeof cmd, "uci show qcawifi | grep %s | awk -F'.' '{print $2}'", ifname);
    if (!first_line(cmd, out)) {
        fputs("popen null\n", stdout);
        fflush(stdout);
        return;
    }
    if (!section_name_ok(out))
        out[0] = '\0';
}

void operation_mode(char *out)
{
    if (!first_line("uci get tavro.system.rt_mode", out))
        console_write("popen null\n");
}
