/*
 * Gives end-to-end tests the simulated router's network by running ROUTERSIM verbs against the
 * router's root folder. RouterNet brings the network up when made and takes it down when
 * destroyed, and its other calls pass single verbs through sim(). It finds its own namespaces by a
 * prefix hashed from the router's resolved path, and finds processes as the pids inside those
 * namespaces. Open forks one long-lived `nc` client that it talks to over two pipes, and it must
 * be closed, by hand or by its destructor, to reap that child.
 */
#include "router_net.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Splits on spaces, tabs and newlines and drops empty pieces, so "a  b\n" gives {"a", "b"}. For a
// final word, end is npos, substr takes the rest, and pos becomes npos, which ends the loop.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> w;
    size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t\n", pos)) != std::string::npos) {
        size_t end = text.find_first_of(" \t\n", pos);
        w.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return w;
}

constexpr auto kMinute = std::chrono::seconds(60);

}  // namespace

std::string RouterNet::unavailable()
{
    if (geteuid() != 0)
        return "the router's network needs root (network namespaces, nftables): run the tests as root";
    // The loop prints " name" for each program not found, so out is empty only when all are
    // present; otherwise it reads like " nft socat".
    Run r = host("for p in ip nft conntrack socat nc ss nsenter; do"
                 " command -v $p >/dev/null 2>&1 || printf ' %s' $p; done");
    if (!r.out.empty())
        return "programs the router's network needs are missing:" + r.out +
               " (scripts/deps.sh installs them)";
    return "";
}

RouterNet::RouterNet(const Router &r) : r_(r)
{
    // The simulator names the namespaces after the router's real path.
    Run h = host("printf %s \"$(cd '" + r.root() + "' && pwd -P)\" | sha1sum | cut -c1-10");
    // pwd -P resolves symlinks, so two spellings of one folder give the same ten-character prefix,
    // and namespaces() filters on it.
    prefix_ = "rsim-" + h.out.substr(0, 10) + "-";
    Run n = net();
    // EXPECT rather than ASSERT: a failed `net` is recorded, but the object is still made and its
    // destructor still runs `net-down`.
    EXPECT_EQ(n.status, 0) << n.err;
}

RouterNet::~RouterNet()
{
    Run d = down();
    EXPECT_EQ(d.status, 0) << d.err;
}

Run RouterNet::sim(const std::vector<std::string> &args, const std::string &input) const
{
    // args[0] is the verb and must exist; the router's root is placed right after it, ahead of the
    // verb's own arguments.
    std::vector<std::string> argv = {ROUTERSIM, args[0], r_.root()};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    return command(argv, input);
}

Run RouterNet::net() const { return sim({"net"}); }
Run RouterNet::down() const { return sim({"net-down"}); }

std::string RouterNet::plug(const std::string &mac, const std::string &port) const
{
    Run p = sim({"plug", mac, port});
    EXPECT_EQ(p.status, 0) << p.err;
    return p.out;
}

Run RouterNet::unplug(const std::string &mac) const { return sim({"unplug", mac}); }

Run RouterNet::client(const std::string &mac, const std::vector<std::string> &argv,
                      const std::string &input) const
{
    std::vector<std::string> args = {"client", mac};
    args.insert(args.end(), argv.begin(), argv.end());
    return sim(args, input);
}

std::string RouterNet::echo(const std::string &mac, const std::string &host,
                            const std::string &data) const
{
    // -N: the end of input shuts the connection down for writing, so the
    // echo host ends it once all is sent back.
    Run c = client(mac, {"nc", "-N", host, "7"}, data);
    EXPECT_EQ(c.status, 0) << c.err;
    return c.out;
}

std::vector<std::string> RouterNet::namespaces() const
{
    std::vector<std::string> ours;
    // `ip netns list` can add an "(id: N)" field after the name, so only the first field is kept;
    // rfind at 0 is a starts-with test.
    for (const std::string &line : words(host("ip netns list | cut -d' ' -f1").out))
        if (line.rfind(prefix_, 0) == 0)
            ours.push_back(line);
    return ours;
}

std::vector<pid_t> RouterNet::processes() const
{
    std::vector<pid_t> pids;
    for (const std::string &ns : namespaces())
        for (const std::string &p : words(host("ip netns pids '" + ns + "'").out))
            pids.push_back(static_cast<pid_t>(std::stol(p)));
    return pids;
}

Open::Open(const Router &r, const std::string &mac, const std::string &host)
{
    int in[2], out[2];
    // O_CLOEXEC closes the original pipe ends at exec in the child; the dup2 copies on 0 and 1
    // stay open. On failure pid_ stays -1, so close() does nothing.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl(ROUTERSIM, ROUTERSIM, "client", r.root().c_str(), mac.c_str(), "nc", "-N",
              host.c_str(), "7", static_cast<char *>(nullptr));
        // Reached only if execl fails.
        _exit(126);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

bool Open::echo(const std::string &data)
{
    // in_ is below 0 when construction failed; a short write also counts as failure.
    if (in_ < 0 || write(in_, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        return false;
    std::string back;
    auto until = std::chrono::steady_clock::now() + kMinute;
    // Reads in 100 ms poll steps until as many bytes as were sent are back or a minute passes; end
    // of file or a read error stops early.
    while (back.size() < data.size() && std::chrono::steady_clock::now() < until) {
        pollfd p = {out_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[512];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            break;
        back.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(back, data);
    return back == data;
}

int Open::close()
{
    // A second call, such as the destructor's after an explicit close, returns the saved status;
    // if the child was never started, it returns -1.
    if (pid_ <= 0)
        return status_;
    ::close(in_);
    // Closing in_ gives nc end of input, and -N makes it shut the connection for writing, so the
    // client should exit; it is polled every 10 ms for up to a minute.
    auto until = std::chrono::steady_clock::now() + kMinute;
    int st = 0;
    pid_t got;
    while ((got = waitpid(pid_, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (got == 0) {
        ADD_FAILURE() << "the connection's client did not end";
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
    }
    ::close(out_);
    // This follows the shell convention, so a child killed by SIGKILL gives 128 + 9 = 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    pid_ = -1;
    return status_;
}

std::string host_network() { return host("nft list ruleset; ip -o link").out; }
