// A fresh simulated router per test, and the means to drive it.
//
// Router() runs `sim/routersim new` into a temporary folder; the destructor
// removes it. run() runs a command inside it through `sim/routersim run` and
// returns exit status and the exact bytes of standard output and error.
// Paths given to read()/write() are relative to the router's root
// ("sim/log", "dev/console", "etc/config/qcawifi").
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

using Entries = std::vector<std::pair<std::string, std::string>>;

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

class Router {
public:
    Router();
    ~Router();
    Router(const Router &) = delete;
    Router &operator=(const Router &) = delete;

    const std::string &root() const { return root_; }
    std::string path(const std::string &rel) const { return root_ + "/" + rel; }

    // env entries are "NAME=value" and are added to the caller's environment.
    Run run(const std::vector<std::string> &argv, const std::string &input = "",
            const std::vector<std::string> &env = {}) const;
    // As run(), in the router booted with the build installed
    // (`sim/routersim boot`): its init scripts started before, stopped after.
    Run boot(const std::vector<std::string> &argv, const std::string &input = "",
             const std::vector<std::string> &env = {}) const;

    std::string read(const std::string &rel) const;  // "" when missing
    void write(const std::string &rel, const std::string &data) const;
    // As write(), but whole at once: written beside, then renamed over it,
    // for a file that a program in the router may read at any moment.
    void replace(const std::string &rel, const std::string &data) const;
    bool exists(const std::string &rel) const;
    void remove(const std::string &rel) const;

    // Settings block images ("2860", "rtdev", ...): memory, or flash copy.
    Entries block(const std::string &name, bool flash = false) const;
    void set_block(const std::string &name, const Entries &entries) const;  // both
    // Value of one name in the memory image, "" when absent.
    std::string setting(const std::string &block, const std::string &name) const;

    // Runs `uci ARGS...` in the router and expects status 0; returns stdout.
    std::string uci(const std::vector<std::string> &args) const;
    // uci set PACKAGE.SECTION.OPTION=VALUE for each, then uci commit.
    void uci_set(const std::vector<std::pair<std::string, std::string>> &opts) const;

    std::vector<std::string> log() const;  // lines of sim/log

private:
    std::string root_;
    std::string scratch_;
};

// Memory and flash images of both radios' blocks.
struct Blocks {
    Entries mem2860, flash2860, memRtdev, flashRtdev;
    bool operator==(const Blocks &) const = default;
};
Blocks blocks_of(const Router &r);
void PrintTo(const Blocks &b, std::ostream *os);  // for GoogleTest's messages

// name=value\0 ... as the settings device stores it.
std::string image_of(const Entries &entries);
Entries entries_of(const std::string &image);

// Runs a host command line through the shell; status and output.
Run host(const std::string &cmdline);
// Runs a host program (argv[0] looked up on PATH) with input on its
// standard input; status and output.
Run command(const std::vector<std::string> &argv, const std::string &input = "");
