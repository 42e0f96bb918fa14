// Link notifications to the listeners of a simulated router, as the kernel
// sends them (routersim-rtnl of the build, see sim/routersim_rtnl.cpp): what
// a test needs when it changes the router's interfaces itself.
#pragma once

#include <string>
#include <vector>

#include "router.h"

// One datagram of messages ("new:IF:INDEX:FLAGS", "del:...", "reg:...",
// "wireless:...") to every listener of r; the sender's exit status.
inline int notify_links(const Router &r, const std::vector<std::string> &words)
{
    std::string cmd = std::string(*ROUTERSIM_ARCH ? "qemu-mipsel -L /usr/mipsel-linux-gnu " : "") +
                      ROUTERSIM_BUILD "/bin/routersim-rtnl '" + r.root() + "/sim/rtnl'";
    for (const std::string &w : words)
        cmd += " " + w;
    return host(cmd).status;
}
