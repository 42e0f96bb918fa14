// Preloaded into the router build inside the emulated router (sim/vm): its
// kernel has no Wi-Fi driver, so the driver's private requests (0x8BE0 to
// 0x8BFF on a datagram socket) are answered by the simulated driver from
// /sim/wifi/IF, as in the simulated router; every other request goes to the
// guest's kernel unchanged.
#include "simdev.h"

#include <cstdarg>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (request >= 0x8BE0 && request <= 0x8BFF)
        return sim_wifi_request(request, arg);
    return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
}
