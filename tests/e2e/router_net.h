// The simulated router's network, for end-to-end tests that send real
// packets: `sim/routersim net` for a Router, devices plugged into its LAN,
// programs of the PC run in a device's network.
//
// RouterNet gives a Router its network for as long as it lives (`net` when
// made, `net-down` when destroyed): declare it after the Router (in a
// KidsRouter test, a std::optional<RouterNet> emplaced with `r`). A test
// that uses one first asks why it cannot be had (not root, a program
// missing) and skips with that reason:
//
//   if (std::string why = RouterNet::unavailable(); !why.empty())
//       GTEST_SKIP() << why;
//
// Open holds a TCP connection from a device to the WAN host's echo port open
// (an `nc` through `routersim client`) until it is closed or destroyed;
// echo() sends bytes and waits, for at most a minute, until they are back.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "router.h"

// The WAN host's addresses (its TCP port 7 echoes).
inline constexpr char kWan4[] = "203.0.113.10";
inline constexpr char kWan6[] = "2001:db8:2::10";

class RouterNet {
public:
    // Why this run cannot have the router's network; "" when it can.
    static std::string unavailable();

    explicit RouterNet(const Router &r);  // expects `net` to succeed
    ~RouterNet();                          // expects `net-down` to succeed
    RouterNet(const RouterNet &) = delete;
    RouterNet &operator=(const RouterNet &) = delete;

    Run net() const;   // `net` again
    Run down() const;  // `net-down` (the destructor's again: a no-op)
    // `plug`: expects success, returns what it printed (the IPv4 address).
    std::string plug(const std::string &mac, const std::string &port) const;
    Run unplug(const std::string &mac) const;
    Run client(const std::string &mac, const std::vector<std::string> &argv,
               const std::string &input = "") const;
    // The bytes that the echo host sends back for `data`, sent by the device
    // over a fresh connection to host (kWan4 or kWan6) that the device
    // closes for writing after them; the run's status must be 0.
    std::string echo(const std::string &mac, const std::string &host, const std::string &data) const;

    // The names of the network namespaces the simulator made for this
    // router (router, WAN host, devices), from the machine's list.
    std::vector<std::string> namespaces() const;
    // The processes in those namespaces.
    std::vector<pid_t> processes() const;

private:
    Run sim(const std::vector<std::string> &args, const std::string &input = "") const;
    const Router &r_;
    std::string prefix_;
};

class Open {
public:
    Open(const Router &r, const std::string &mac, const std::string &host);
    ~Open() { close(); }
    Open(const Open &) = delete;
    Open &operator=(const Open &) = delete;

    // Sends data, then true once the same bytes came back (a minute at most).
    bool echo(const std::string &data);
    // Ends the connection (end of input) and waits for the client to end;
    // its exit status.
    int close();

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = -1;
};

// The machine's own network as a program sees it: its nftables ruleset and
// its links (`nft list ruleset`, `ip -o link`), to compare before and after.
std::string host_network();
