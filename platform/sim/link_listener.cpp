// The link notifications of the simulated router. The kernel's netlink is
// emulated by a Unix datagram socket bound in the router's /sim/rtnl/, one
// a listener, named PID.N (the first N free: runs on one router have pid
// namespaces of their own). sim/routersim's sender (routersim-rtnl) sends
// each socket there the very netlink messages Linux would, one datagram a
// phase of a Wi-Fi restart, and removes the sockets of listeners gone.
//
// Overrun: a Unix datagram queue holds a few datagrams only
// (net.unix.max_dgram_qlen), and a send to a full one fails with EAGAIN.
// The sender then makes the file NAME.lost and tries once more. A read
// that takes a datagram removes that file if there is one (an unlink
// costing one system call per datagram, none in a pass that finds nothing)
// and the next read fails with ENOBUFS, as netlink's does once after an
// overrun. Either the second try queues a datagram or the queue is still
// full: both times a datagram is received after the file was made, so no
// loss goes unreported; a second try that goes through reports one that
// did not happen, which costs the listener a needless look.
#include "simdev.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One listener a process: its socket's file, the file of a loss, and
// whether a loss is to be reported.
char sock_path[sizeof(sockaddr_un::sun_path)];
char lost_path[sizeof sock_path + 5];
bool lost;

}  // namespace

int sim_link_listener()
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    char dir[sizeof addr.sun_path];
    if (!sim_path(dir, sizeof dir, "/sim/rtnl")) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (mkdir(dir, 0755) != 0 && errno != EEXIST)
        return -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    for (int n = 0; n < 1000; n++) {
        int len = snprintf(addr.sun_path, sizeof addr.sun_path, "%s/%d.%d", dir,
                           static_cast<int>(getpid()), n);
        if (len < 0 || static_cast<size_t>(len) >= sizeof addr.sun_path) {
            errno = ENAMETOOLONG;
            break;
        }
        if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            memcpy(sock_path, addr.sun_path, sizeof sock_path);
            snprintf(lost_path, sizeof lost_path, "%s.lost", sock_path);
            unlink(lost_path);  // a listener gone before had this name
            lost = false;
            return fd;
        }
        if (errno != EADDRINUSE)
            break;
    }
    int err = errno;
    close(fd);
    errno = err;
    return -1;
}

ssize_t sim_link_read(int fd, void *buf, size_t len)
{
    if (lost) {
        lost = false;
        errno = ENOBUFS;
        return -1;
    }
    ssize_t n = read(fd, buf, len);
    if (n >= 0 && unlink(lost_path) == 0)
        lost = true;
    return n;
}

void sim_link_close()
{
    unlink(sock_path);
    unlink(lost_path);
}
