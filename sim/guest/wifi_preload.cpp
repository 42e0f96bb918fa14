// Preloaded into the router build inside the emulated router (sim/vm): its
// kernel has no Wi-Fi driver, so the driver's private requests (0x8BE0 to
// 0x8BFF on a datagram socket) are answered by the simulated driver from
// /sim/wifi/IF, as in the simulated router; every other request goes to the
// guest's kernel unchanged.
#include "simdev.h"

#include <cstdarg>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int request(int fd, unsigned long request, void *arg)
{
    if (request >= 0x8BE0 && request <= 0x8BFF)
        return sim_wifi_request(request, arg);
    return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}

}  // namespace

// Programs built with a 64-bit time_t call glibc's __ioctl_time64, others
// ioctl; neither request of the router's programs carries a time.
extern "C" int __ioctl_time64(int fd, unsigned long req, ...)
{
    va_list ap;
    va_start(ap, req);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    return request(fd, req, arg);
}

extern "C" int ioctl(int fd, unsigned long req, ...)
{
    va_list ap;
    va_start(ap, req);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    return request(fd, req, arg);
}
