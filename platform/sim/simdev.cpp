/*
 * Shared helpers of the simulated devices: building paths under SIM_ROOT, a best-effort request
 * trace, and fault lookups. Each lookup reopens and rescans sim/faults on every call, so edits to
 * that file take effect at the next request or open. A missing or unreadable fault file injects
 * nothing.
 */
#include "simdev.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <unistd.h>

bool sim_path(char *out, size_t size, const char *rel)
{
    const char *root = getenv("SIM_ROOT");
    // With SIM_ROOT unset, rel is used on its own. snprintf returns the untruncated length, so n
    // >= size means out was cut short.
    int n = snprintf(out, size, "%s%s", root ? root : "", rel);
    return n >= 0 && static_cast<size_t>(n) < size;
}

void sim_log_request(const char *fmt, ...)
{
    const char *file = getenv("SIM_REQUEST_LOG");
    if (!file || !*file)
        return;
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    // Passing 255 leaves room for the newline. At most 254 characters are formatted, and n is
    // clamped to 254. The newline then lands at index 254, so the line is at most 255 bytes.
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) > sizeof line - 2)
        n = sizeof line - 2;
    line[n++] = '\n';
    // The file is opened and closed on each call in append mode, so each trace line is added at
    // the end with one write.
    int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, line, static_cast<size_t>(n)) < 0) {
        // the trace is best effort
    }
    close(fd);
}

namespace {

// Calls `match` with the words of each line of sim/faults (at most four,
// missing ones empty) until it returns true.
template <typename Match>
bool any_fault(Match match)
{
    char path[512];
    if (!sim_path(path, sizeof path, "/sim/faults"))
        return false;
    FILE *f = fopen(path, "re");
    if (!f)
        return false;
    char line[512];
    bool hit = false;
    // fgets splits a line longer than 511 bytes into pieces, and each piece is matched as its own
    // line.
    while (!hit && fgets(line, sizeof line, f)) {
        const char *w[4] = {"", "", "", ""};
        char *save = nullptr;
        int n = 0;
        for (char *t = strtok_r(line, " \t\r\n", &save); t && n < 4;
             t = strtok_r(nullptr, " \t\r\n", &save))
            w[n++] = t;
        hit = n > 0 && match(w);
    }
    fclose(f);
    return hit;
}

}  // namespace

bool sim_open_fails(const char *path, int opened_before)
{
    return any_fault([&](const char *const *w) {
        // A missing AFTER word is "", which atoi turns into 0, so the open fails from the first
        // attempt.
        return strcmp(w[0], "open") == 0 && strcmp(w[1], path) == 0 &&
               opened_before >= atoi(w[2]);
    });
}

bool sim_request_fails(unsigned long request, const char *block, const char *name)
{
    char req[16];
    // The request is formatted as uppercase hex, such as 0x1001. strcasecmp lets the fault file
    // use either case.
    snprintf(req, sizeof req, "0x%lX", request);
    return any_fault([&](const char *const *w) {
        // An empty NAME word matches any name. A given NAME never matches a null name.
        return strcasecmp(w[0], req) == 0 && (strcmp(w[1], "*") == 0 || strcmp(w[1], block) == 0) &&
               (!*w[2] || (name && strcmp(w[2], name) == 0));
    });
}
