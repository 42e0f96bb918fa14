// The one way product code reaches a device or the Wi-Fi driver.
//
// The calls mirror open(2), socket(2), ioctl(2), read(2) and close(2) and
// keep their contract: -1 with errno set on failure, the request's own result otherwise.
// The router build maps them straight onto the system calls. The simulated
// build answers the settings device (/dev/apsoc_nvram), the Wi-Fi private
// requests made on an AF_INET datagram socket and the DPI engine's
// /dev/idpfw from the simulated router's state folder, decoding the very
// same request records the kernel would, and carries the link
// notifications that sim/routersim sends on a Unix datagram socket.
//
// Nothing outside platform/ knows which backend it runs on. Files, the
// console, shell commands, clocks and signals do not go through here.
#pragma once

#include <sys/types.h>

int seam_open(const char *path, int flags);
int seam_socket(int domain, int type, int protocol);
int seam_ioctl(int fd, unsigned long request, void *arg);
int seam_close(int fd);
// A socket that hears the kernel's link notifications (RTM_NEWLINK and
// RTM_DELLINK, as NETLINK_ROUTE sends them to the group RTMGRP_LINK: one
// or more messages a datagram), nonblocking and closed on exec; -1 with
// errno set when none can be had. A read on it fails with ENOBUFS once
// after notifications were lost because its queue was full.
int seam_link_listener();
ssize_t seam_read(int fd, void *buf, size_t len);
