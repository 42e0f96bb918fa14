// Simulated backend of the seam: device paths, the Wi-Fi socket and the
// link listener are remembered per descriptor and their requests answered
// by the simulated devices; everything else goes to the system.
#include "seam.h"
#include "simdev.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind : unsigned char { none, nvram, wifi, dpi, link };

constexpr int kMaxFd = 1024;
Kind kinds[kMaxFd];

// Opens `rel` of the state folder as the handle of a simulated device; the
// descriptor is real so that close() and fd limits behave as on the router.
int open_device(const char *rel, int flags, Kind kind)
{
    char path[512];
    if (!sim_path(path, sizeof path, rel)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0) {
        errno = ENOENT;  // the driver is not loaded
        return -1;
    }
    if (fd >= kMaxFd) {
        ::close(fd);
        errno = EMFILE;
        return -1;
    }
    kinds[fd] = kind;
    return fd;
}

}  // namespace

int seam_open(const char *path, int flags)
{
    if (strcmp(path, "/dev/apsoc_nvram") == 0) {
        static int opened;
        if (sim_open_fails(path, opened)) {
            errno = EIO;
            return -1;
        }
        int fd = open_device("/sim/nvram", O_RDONLY | O_DIRECTORY, Kind::nvram);
        if (fd >= 0)
            opened++;
        return fd;
    }
    if (strcmp(path, "/dev/idpfw") == 0)
        return open_device("/sim/dpi/users", O_RDONLY, Kind::dpi);
    return ::open(path, flags);
}

int seam_socket(int domain, int type, int protocol)
{
    int fd = ::socket(domain, type, protocol);
    if (fd < 0 || domain != AF_INET || (type & 0xf) != SOCK_DGRAM)
        return fd;
    if (fd >= kMaxFd) {
        ::close(fd);
        errno = EMFILE;
        return -1;
    }
    kinds[fd] = Kind::wifi;
    return fd;
}

int seam_link_listener()
{
    int fd = sim_link_listener();
    if (fd >= kMaxFd) {
        sim_link_close();
        ::close(fd);
        errno = EMFILE;
        return -1;
    }
    if (fd >= 0)
        kinds[fd] = Kind::link;
    return fd;
}

ssize_t seam_read(int fd, void *buf, size_t len)
{
    if (fd >= 0 && fd < kMaxFd && kinds[fd] == Kind::link)
        return sim_link_read(fd, buf, len);
    return ::read(fd, buf, len);
}

int seam_ioctl(int fd, unsigned long request, void *arg)
{
    Kind kind = fd >= 0 && fd < kMaxFd ? kinds[fd] : Kind::none;
    switch (kind) {
    case Kind::nvram:
        return sim_nvram_request(request, arg);
    case Kind::wifi:
        return sim_wifi_request(request, arg);
    case Kind::dpi:
        return sim_dpi_request(request, arg);
    case Kind::link:
    case Kind::none:
        break;
    }
    return ::ioctl(fd, request, arg);
}

int seam_close(int fd)
{
    if (fd >= 0 && fd < kMaxFd) {
        if (kinds[fd] == Kind::link)
            sim_link_close();
        kinds[fd] = Kind::none;
    }
    return ::close(fd);
}
