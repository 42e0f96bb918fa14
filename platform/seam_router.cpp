// Router backend: the real devices, nothing in between.
#include "seam.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Each call goes straight to the system call, so the result and errno are the kernel's own.
int seam_open(const char *path, int flags) { return ::open(path, flags); }
int seam_socket(int domain, int type, int protocol) { return ::socket(domain, type, protocol); }
int seam_ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
int seam_close(int fd) { return ::close(fd); }
ssize_t seam_read(int fd, void *buf, size_t len) { return ::read(fd, buf, len); }

int seam_link_listener()
{
    // If socket fails, fd stays -1 and the bind is skipped, leaving socket's errno.
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl addr = {};
    addr.nl_family = AF_NETLINK;
    // Joining RTMGRP_LINK is what brings the RTM_NEWLINK and RTM_DELLINK messages; nl_pid stays 0
    // so the kernel picks the address.
    addr.nl_groups = RTMGRP_LINK;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);  // leaves bind's errno
        fd = -1;
    }
    return fd;
}
