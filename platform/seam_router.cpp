// Router backend: the real devices, nothing in between.
#include "seam.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int seam_open(const char *path, int flags) { return ::open(path, flags); }
int seam_socket(int domain, int type, int protocol) { return ::socket(domain, type, protocol); }
int seam_ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
int seam_close(int fd) { return ::close(fd); }
