/*
 * Runs wavecfg in the simulated router with the device request log written to /tmp/requests and
 * sleeps sped up by libfaketime, and reads then empties the request log, console and sim/log so
 * the next run starts clean. Listing holds "uci show qcawifi" as key and shown-value pairs, so a
 * test copies the sample, applies set() and compares text() with the real listing.
 */
#include "wps_run.h"

namespace {

// Relative to the router root; wavecfg() prefixes "/" for the path seen inside.
const char kRequests[] = "tmp/requests";  // SIM_REQUEST_LOG, from the root

}  // namespace

const char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

std::vector<std::string> fast_sleeps()
{
    return {std::string("LD_PRELOAD=") + kFaketime, "FAKETIME=+0 x100"};
}

Lines with_fast_sleep(const Router &r, const Lines &argv)
{
    // The wrapper runs the real sleep under libfaketime itself, so a sleep started by a
    // cross-built wavecfg is sped up too.
    r.write("tmp/fast-sleep/sleep",
            std::string("#!/bin/sh\nexec env LD_PRELOAD=") + kFaketime + " /usr/bin/sleep \"$@\"\n");
    host("chmod 755 '" + r.path("tmp/fast-sleep/sleep") + "'");
    // "sh" fills $0, so the command and its arguments become "$@"; exec replaces the shell once
    // PATH puts the wrapper first.
    Lines wrapped = {"sh", "-c", "PATH=/tmp/fast-sleep:$PATH; exec \"$@\"", "sh"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

Run wavecfg(const Router &r, const Lines &args, const std::vector<std::string> &extra)
{
    Lines argv = {"wavecfg"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv = with_fast_sleep(r, argv);
    std::vector<std::string> env = fast_sleeps();
    env.push_back(std::string("SIM_REQUEST_LOG=/") + kRequests);
    // Extra entries come last, after the faketime and log settings.
    env.insert(env.end(), extra.begin(), extra.end());
    return r.run(argv, "", env);
}

Lines take_requests(const Router &r)
{
    Lines l = lines_of(r.read(kRequests));
    r.remove(kRequests);
    return l;
}

std::string take_console(const Router &r)
{
    std::string c = r.read("dev/console");
    r.write("dev/console", "");
    return c;
}

Lines take_log(const Router &r)
{
    Lines l = r.log();
    r.write("sim/log", "");
    return l;
}

BlockImages images(const Router &r, const std::string &block)
{
    return {r.block(block), r.block(block, true)};
}

std::string staged(const Router &r) { return r.uci({"changes"}); }

namespace {

std::string quoted(const std::string &v)
{
    std::string q = "'";
    for (char c : v)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

Listing Listing::of(const Router &r)
{
    Listing l;
    for (const std::string &line : lines_of(r.uci({"show", "qcawifi"}))) {
        size_t eq = line.find('=');
        // Split at the first '=', so a value holding '=' stays whole.
        l.lines_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return l;
}

void Listing::set(const std::string &section, const std::string &option, const std::string &value)
{
    std::string sec = "qcawifi." + section, key = sec + "." + option;
    size_t end = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].first == key) {
            if (value.empty())
                lines_.erase(lines_.begin() + static_cast<long>(i));
            else
                lines_[i].second = quoted(value);
            return;
        }
        // Matching sec plus "." keeps wlan10 options out of wlan1; end becomes one past the
        // section's last line.
        if (lines_[i].first == sec || lines_[i].first.rfind(sec + ".", 0) == 0)
            end = i + 1;
    }
    // An empty value for an absent option, or an unknown section, changes nothing.
    if (!value.empty() && end > 0)
        lines_.insert(lines_.begin() + static_cast<long>(end), {key, quoted(value)});
}

std::string Listing::text() const
{
    std::string t;
    for (const auto &[k, v] : lines_)
        t += k + "=" + v + "\n";
    return t;
}
