/*
 * Runs a command on the router under strace, tracing only execve, and turns the trace into one
 * Process record (pid plus program argv) for each traced process. With -ff, strace writes each
 * process's trace to its own file, and traced() reads those files from the router's tmp folder.
 * exec_of() picks the first successful execve line in each file, and strace_string() undoes
 * strace's quoting of each string in it. shell_lines() and uci_listings() then filter the
 * resulting list for `sh -c` scripts and `uci show` packages.
 */
#include "trace.h"

#include <algorithm>
#include <dirent.h>

namespace {

// With -ff, strace appends ".PID" to this name for each process; traced() matches on that suffix.
constexpr char kTraceName[] = "execve.trace";

// Reverses strace's quoting of one string argument; i is just after its '"'
// and ends just after the closing one.
std::string strace_string(const std::string &s, size_t &i)
{
    std::string out;
    while (i < s.size() && s[i] != '"') {
        char c = s[i++];
        if (c != '\\' || i >= s.size()) {
            out += c;
            continue;
        }
        char e = s[i++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'v': out += '\v'; break;
        case 'f': out += '\f'; break;
        case 'x':
            out += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
            i += 2;
            break;
        default:
            if (e >= '0' && e <= '7') {
                // j steps back to the first octal digit, which was already consumed as e.
                size_t j = i - 1, n = 0;
                while (n < 3 && j + n < s.size() && s[j + n] >= '0' && s[j + n] <= '7')
                    n++;
                out += static_cast<char>(std::stoi(s.substr(j, n), nullptr, 8));
                i = j + n;
            } else {
                out += e;
            }
        }
    }
    i++;
    return out;
}

// Path and argv of a successful `execve("PATH", ["A0", ...], ...) = 0` line.
Lines exec_of(const std::string &line)
{
    Lines program;
    // Failed execs end with "= -1 ERRNO" rather than " = 0", so they yield an empty result.
    if (line.rfind("execve(\"", 0) != 0 || line.size() < 4 ||
        line.compare(line.size() - 4, 4, " = 0") != 0)
        return program;
    // 8 is the length of `execve("`.
    size_t i = 8;
    program.push_back(strace_string(line, i));
    if (line.compare(i, 3, ", [") != 0)
        return program;
    i += 3;
    // Stops at ']' or at anything not opening a quoted string.
    while (i < line.size() && line[i] == '"') {
        i++;
        program.push_back(strace_string(line, i));
        if (line.compare(i, 2, ", ") == 0)
            i += 2;
    }
    return program;
}

}  // namespace

Lines lines_of(const std::string &text)
{
    Lines out;
    size_t pos = 0;
    // A trailing newline adds no empty last line, while "a\n\nb" gives {"a", "", "b"}.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

std::optional<std::vector<Process>> traced(const Router &r, const Lines &argv,
                                           const std::vector<std::string> &env)
{
    if (host("command -v strace >/dev/null").status != 0)
        return std::nullopt;
    // -s 100000 keeps long strings from being cut short, -qq silences attach and exit notes, and
    // the output path is under the router's /tmp.
    Lines cmd = {"strace", "-ff", "-qq", "-s", "100000", "-e", "trace=execve",
                 "-o", std::string("/tmp/") + kTraceName};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    if (r.run(cmd, "", env).status != 0)
        return std::nullopt;

    std::vector<Process> procs;
    DIR *d = opendir(r.path("tmp").c_str());
    if (!d)
        return std::nullopt;
    const std::string prefix = std::string(kTraceName) + ".";
    while (dirent *ent = readdir(d)) {
        std::string name = ent->d_name;
        if (name.rfind(prefix, 0) != 0)
            continue;
        // The pid is parsed from the file name's suffix.
        Process p{std::stoi(name.substr(prefix.size())), {}};
        for (const auto &line : lines_of(r.read("tmp/" + name))) {
            p.program = exec_of(line);
            if (!p.program.empty())
                break;
        }
        // A trace without execve is a thread (the emulator of a cross build
        // has some); every process the command starts runs a program.
        if (!p.program.empty())
            procs.push_back(p);
    }
    closedir(d);
    // readdir order is unspecified, so the records are sorted by pid.
    std::sort(procs.begin(), procs.end(),
              [](const Process &a, const Process &b) { return a.pid < b.pid; });
    return procs;
}

Lines uci_listings(const std::vector<Process> &procs)
{
    Lines packages;
    const std::string head = "uci show ", tail = " 2>/dev/null";
    // For example, "uci show network 2>/dev/null" yields "network"; the size test rules out an
    // empty package name.
    for (const std::string &line : shell_lines(procs))
        if (line.size() > head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            packages.push_back(line.substr(head.size(), line.size() - head.size() - tail.size()));
    return packages;
}

Lines shell_lines(const std::vector<Process> &procs)
{
    Lines cmds;
    for (const auto &p : procs)
        if (p.program.size() == 4 && p.program[0] == "/bin/sh" && p.program[2] == "-c")
            cmds.push_back(p.program[3]);
    return cmds;
}
