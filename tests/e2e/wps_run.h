// Running wavecfg for the WPS and factory command tests: request log on,
// sleeps sped up, and the state those commands leave.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "router.h"
#include "trace.h"

// wavecfg ARGS in the router with the device request log at /tmp/requests
// and libfaketime speeding sleeps up a hundredfold (extra: more NAME=value).
Run wavecfg(const Router &r, const Lines &args, const std::vector<std::string> &extra = {});

// libfaketime for the programs a command starts: the environment entries,
// and argv wrapped so that the shell finds a `sleep` that runs the real one
// under libfaketime. (The emulator of a cross build keeps LD_PRELOAD to
// itself, so what a cross-built wavecfg starts would go without it.)
std::vector<std::string> fast_sleeps();
Lines with_fast_sleep(const Router &r, const Lines &argv);

// Lines of the request log, and the log emptied for the next run; the
// console and sim/log likewise.
Lines take_requests(const Router &r);
std::string take_console(const Router &r);
Lines take_log(const Router &r);

// Memory and flash image of a block.
struct BlockImages {
    Entries memory, flash;
    bool operator==(const BlockImages &) const = default;
};
BlockImages images(const Router &r, const std::string &block);

// Staged UCI changes of all packages, as "uci changes" lists them.
std::string staged(const Router &r);

// The qcawifi package as "uci show qcawifi" lists it, one option a line, in
// package order; values are those of the sample router (one line each).
// set() changes an option in place or adds it at the end of its section; an
// empty value removes it, as "uci set" does.
class Listing {
public:
    static Listing of(const Router &r);
    void set(const std::string &section, const std::string &option, const std::string &value);
    std::string text() const;  // as "uci show qcawifi" prints it

private:
    std::vector<std::pair<std::string, std::string>> lines_;  // key, shown value
};
