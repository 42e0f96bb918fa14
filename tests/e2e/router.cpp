/*
 * Drives the simulator and host programs for the end-to-end tests. spawn forks, adds the
 * simulator's settings and any extra environment entries, sends standard input, output and error
 * through files in a scratch folder, execs, waits, and reads both outputs back. A Router owns a
 * fresh scratch folder holding its root and those files: the constructor runs ROUTERSIM new into
 * it, run and boot prefix a ROUTERSIM subcommand and the root, and the destructor removes the
 * folder. The file helpers resolve paths under the root, and settings blocks are NUL-separated
 * images in sim/nvram with a .flash copy.
 */
#include "router.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened yields an empty string.
std::string slurp(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void setenv_for_sim()
{
    // ROUTERSIM_ARCH is set only when the build defines it as non-empty.
    setenv("ROUTERSIM_BUILD", ROUTERSIM_BUILD, 1);
    if (std::strlen(ROUTERSIM_ARCH) > 0)
        setenv("ROUTERSIM_ARCH", ROUTERSIM_ARCH, 1);
}

Run spawn(const std::vector<std::string> &argv, const std::string &input,
          const std::vector<std::string> &env, const std::string &scratch)
{
    // The same three file names are reused for every spawn in one scratch folder; each call
    // overwrites them and reads its output back before returning.
    std::string in = scratch + "/in", out = scratch + "/out", err = scratch + "/err";
    {
        std::ofstream f(in, std::ios::binary);
        f << input;
    }
    Run r;
    pid_t pid = fork();
    if (pid == 0) {
        setenv_for_sim();
        // putenv keeps the pointer it is given, so each entry is copied to outlive the loop. An
        // entry overrides an inherited variable of the same name.
        for (const auto &e : env)
            putenv(strdup(e.c_str()));
        int i = open(in.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Exit status 126 reports that the program could not be executed.
        _exit(126);
    }
    int st = 0;
    // Waiting is retried when a signal interrupts it.
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, the way shells do.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

}  // namespace

// Each entry becomes "name=value" followed by a NUL, so {{"a","1"}} gives "a=1\0". No entries
// gives "".
std::string image_of(const Entries &entries)
{
    std::string img;
    for (const auto &[n, v] : entries) {
        img += n + "=" + v;
        img += '\0';
    }
    return img;
}

Entries entries_of(const std::string &image)
{
    Entries e;
    size_t pos = 0;
    // Parsing stops at the end or at a NUL where an entry would start, so trailing NUL padding
    // ends it. An entry without '=' gets an empty value, and a last entry may lack its NUL.
    while (pos < image.size() && image[pos] != '\0') {
        size_t end = image.find('\0', pos);
        if (end == std::string::npos)
            end = image.size();
        std::string entry = image.substr(pos, end - pos);
        size_t eq = entry.find('=');
        if (eq == std::string::npos)
            e.emplace_back(entry, "");
        else
            e.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
        pos = end + 1;
    }
    return e;
}

Run host(const std::string &cmdline) { return command({"/bin/sh", "-c", cmdline}); }

Run command(const std::vector<std::string> &argv, const std::string &input)
{
    char tmpl[] = "/tmp/hostrun.XXXXXX";
    // Each host command gets its own scratch folder, removed once its output has been read.
    std::string scratch = mkdtemp(tmpl);
    Run r = spawn(argv, input, {}, scratch);
    std::string rm = "rm -rf '" + scratch + "'";
    // A failing rm is ignored.
    if (system(rm.c_str()) != 0) {
    }
    return r;
}

Router::Router()
{
    char tmpl[] = "/tmp/routertest.XXXXXX";
    scratch_ = mkdtemp(tmpl);
    root_ = scratch_ + "/root";
    Run r = spawn({ROUTERSIM, "new", root_}, "", {}, scratch_);
    // A failed setup is recorded as a test failure, but the Router is still constructed.
    EXPECT_EQ(r.status, 0) << r.err;
}

Router::~Router()
{
    std::string rm = "rm -rf '" + scratch_ + "'";
    if (system(rm.c_str()) != 0) {
    }
}

Run Router::run(const std::vector<std::string> &argv, const std::string &input,
                const std::vector<std::string> &env) const
{
    std::vector<std::string> full = {ROUTERSIM, "run", root_};
    full.insert(full.end(), argv.begin(), argv.end());
    return spawn(full, input, env, scratch_);
}

Run Router::boot(const std::vector<std::string> &argv, const std::string &input,
                 const std::vector<std::string> &env) const
{
    std::vector<std::string> full = {ROUTERSIM, "boot", root_};
    full.insert(full.end(), argv.begin(), argv.end());
    return spawn(full, input, env, scratch_);
}

std::string Router::read(const std::string &rel) const { return slurp(path(rel)); }

// Parent folders are created first, and any existing file is truncated.
void Router::write(const std::string &rel, const std::string &data) const
{
    std::string p = path(rel);
    std::string dir = p.substr(0, p.rfind('/'));
    std::string mk = "mkdir -p '" + dir + "'";
    if (system(mk.c_str()) != 0) {
    }
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << data;
}

void Router::replace(const std::string &rel, const std::string &data) const
{
    write(rel + ".new", data);
    // The rename replaces the file in one step, so a reader sees either the old contents or the
    // new.
    if (::rename(path(rel + ".new").c_str(), path(rel).c_str()) != 0)
        ADD_FAILURE() << "cannot replace " << rel;
}

bool Router::exists(const std::string &rel) const
{
    struct stat st;
    return stat(path(rel).c_str(), &st) == 0;
}

void Router::remove(const std::string &rel) const { unlink(path(rel).c_str()); }

Entries Router::block(const std::string &name, bool flash) const
{
    // flash selects the .flash copy instead of the memory image.
    return entries_of(read("sim/nvram/" + name + (flash ? ".flash" : "")));
}

void Router::set_block(const std::string &name, const Entries &entries) const
{
    // Memory and flash images are always written identical.
    write("sim/nvram/" + name, image_of(entries));
    write("sim/nvram/" + name + ".flash", image_of(entries));
}

std::string Router::setting(const std::string &blk, const std::string &name) const
{
    // The first matching name wins.
    for (const auto &[n, v] : block(blk))
        if (n == name)
            return v;
    return "";
}

std::string Router::uci(const std::vector<std::string> &args) const
{
    std::vector<std::string> argv = {"uci"};
    argv.insert(argv.end(), args.begin(), args.end());
    Run r = run(argv);
    EXPECT_EQ(r.status, 0) << "uci failed: " << r.err;
    return r.out;
}

void Router::uci_set(const std::vector<std::pair<std::string, std::string>> &opts) const
{
    for (const auto &[k, v] : opts)
        uci({"set", k + "=" + v});
    // A single commit after all the sets.
    uci({"commit"});
}

std::vector<std::string> Router::log() const
{
    std::vector<std::string> lines;
    // A missing log gives no lines.
    std::istringstream in(read("sim/log"));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

Blocks blocks_of(const Router &r)
{
    // The order matches the fields of Blocks.
    return {r.block("2860"), r.block("2860", true), r.block("rtdev"), r.block("rtdev", true)};
}

void PrintTo(const Blocks &b, std::ostream *os)
{
    *os << "2860 memory " << testing::PrintToString(b.mem2860) << "\n2860 flash "
        << testing::PrintToString(b.flash2860) << "\nrtdev memory "
        << testing::PrintToString(b.memRtdev) << "\nrtdev flash "
        << testing::PrintToString(b.flashRtdev);
}
