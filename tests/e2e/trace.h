// Which processes a command starts inside the simulated router, read off
// strace's execve trace.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "router.h"

using Lines = std::vector<std::string>;

// The lines of a text, without their line ends.
Lines lines_of(const std::string &text);

struct Process {
    int pid;
    Lines program;  // path, then argv, of its first successful execve
};

// Runs argv inside the router under strace -ff (one trace per process) and
// returns every process that ran a program, in pid order: the order they were
// started in, as each run has a fresh pid namespace. A cross-built program
// execs its emulator next; only the first execve of a process counts.
// nullopt when strace is missing or cannot trace inside the sandbox.
std::optional<std::vector<Process>> traced(const Router &r, const Lines &argv,
                                           const std::vector<std::string> &env = {});

// The LINE of every "/bin/sh -c LINE" among them, in order.
Lines shell_lines(const std::vector<Process> &procs);
// The PACKAGE of every "uci show PACKAGE 2>/dev/null" among the shell lines
// (the listings that plain UCI reads are answered from), in order.
Lines uci_listings(const std::vector<Process> &procs);
