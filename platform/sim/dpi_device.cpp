// The simulated DPI engine's user-list request on /dev/idpfw.
//
// The 64-byte request block carries the receive buffer's address and size
// and the address of the byte count to fill; the engine answers with one
// 616-byte user entry per line of sim/dpi/users ("MAC ID1 .. ID6 [HOST]").
#include "simdev.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long kUserList = 0xC040BF02;
constexpr size_t kEntrySize = 616;
constexpr size_t kHostMax = 32;  // bytes 27..59, NUL included

int fail(int err)
{
    errno = err;
    return -1;
}

template <typename T>
T field(const unsigned char *p, size_t off)
{
    T v;
    memcpy(&v, p + off, sizeof v);
    return v;
}

}  // namespace

int sim_dpi_request(unsigned long request, void *block)
{
    if (request != kUserList)
        return fail(ENOTTY);
    sim_log_request("0x%lX", request);
    if (!block)
        return fail(EFAULT);
    const unsigned char *req = static_cast<const unsigned char *>(block);
    if (field<uint32_t>(req, 0) != 0xBF || req[4] != 2 || req[5] != 3)
        return fail(EINVAL);
    unsigned char *buf =
        reinterpret_cast<unsigned char *>(static_cast<uintptr_t>(field<uint64_t>(req, 24)));
    uint32_t *count =
        reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(field<uint64_t>(req, 32)));
    uint32_t size = field<uint32_t>(req, 40);
    if (!buf || !count)
        return fail(EFAULT);

    char path[512];
    FILE *f = sim_path(path, sizeof path, "/sim/dpi/users") ? fopen(path, "re") : nullptr;
    if (!f)
        return fail(EIO);
    size_t n = 0, cap = size / kEntrySize;
    char line[512];
    while (n < cap && fgets(line, sizeof line, f)) {
        unsigned mac[6], id[6];
        char host[kHostMax] = "";
        int got = sscanf(line, "%2x:%2x:%2x:%2x:%2x:%2x %u %u %u %u %u %u %31s", &mac[0], &mac[1],
                         &mac[2], &mac[3], &mac[4], &mac[5], &id[0], &id[1], &id[2], &id[3], &id[4],
                         &id[5], host);
        if (got < 12)
            continue;
        unsigned char *e = buf + n * kEntrySize;
        memset(e, 0, kEntrySize);
        for (int i = 0; i < 6; ++i)
            e[1 + i] = static_cast<unsigned char>(mac[i]);
        memcpy(e + 27, host, strlen(host) + 1);
        for (int i = 0; i < 6; ++i) {
            uint16_t v = static_cast<uint16_t>(id[i]);
            memcpy(e + 60 + 2 * i, &v, sizeof v);
        }
        e[608] = 1;  // in use
        ++n;
    }
    fclose(f);
    *count = static_cast<uint32_t>(n * kEntrySize);
    return 0;
}
