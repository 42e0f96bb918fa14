/*
 * Talks to the DPI engine's kernel device: run_ioctl opens it, issues one request, closes it and
 * passes each result to one shared Outage. get_fw_user_list points a request block from
 * fill_user_list_request at a buffer kept for the process's life, then zeroes only what the
 * previous fetch left beyond this one's count. The entry readers pick fields by byte offset,
 * copying numbers with memcpy so no alignment is needed.
 */
#include "userlist.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include "seam.h"
#include "common/console.h"
#include "common/text.h"
#include "outage.h"

namespace {

template <typename T>
void put(unsigned char *block, size_t offset, T value)
{
    memcpy(block + offset, &value, sizeof value);
}

// The engine's device: told of when it fails, not in every pass.
Outage engine_outage;

}  // namespace

int run_ioctl(const char *path, unsigned long request, void *arg)
{
    int result = 0;
    int fd = seam_open(path, O_RDWR);
    if (fd < 0)
        result = -1;
    else if (seam_ioctl(fd, request, arg) < 0)
        result = -2;
    // Saved before the close, which may set errno itself, so the message tells the open's or the
    // ioctl's error.
    int error = errno;
    if (fd >= 0)
        seam_close(fd);
    // One Outage serves every path and request, so any success ends the outage that any failure
    // began.
    OutageNews news = outage_news(engine_outage, result != 0);
    if (news == OutageNews::back)
        console_printf("[run_ioctl]'%s' back\n", path);
    else if (news == OutageNews::failing && result == -1)
        console_printf("[run_ioctl]Cannot open file '%s' %s\n", path, strerror(error));
    else if (news == OutageNews::failing)
        console_printf("[run_ioctl]Cannot run ioctl w/ req 0x%lX with arg %p %s\n", request, arg,
                       strerror(error));
    return result;
}

void fill_user_list_request(unsigned char block[USER_REQUEST_SIZE], const unsigned char *buffer,
                            const uint32_t *count, uint32_t size)
{
    memset(block, 0, USER_REQUEST_SIZE);
    put<uint32_t>(block, 0, 0xBF);
    block[4] = 2;
    block[5] = 3;  // the user list
    // Addresses fill 64-bit fields whatever the pointer width.
    put<uint64_t>(block, 24, reinterpret_cast<uintptr_t>(buffer));
    put<uint64_t>(block, 32, reinterpret_cast<uintptr_t>(count));
    put<uint32_t>(block, 40, size);
}

int get_fw_user_list(unsigned char **buffer, uint32_t *count)
{
    // Bytes past `dirty` are zero. What a fetch leaves past its count is
    // zeroed after it, so that a list as long as the last one costs
    // nothing to zero.
    static unsigned char *list;
    static size_t dirty;
    // A failed malloc leaves list null, so the next call tries again.
    if (!list) {
        list = static_cast<unsigned char *>(malloc(USER_LIST_SIZE));
        if (list)
            memset(list, 0, USER_LIST_SIZE);
        dirty = 0;
    }
    *buffer = list;
    if (!list) {
        console_printf("Cannot allocate buffer space %u bytes", unsigned(USER_LIST_SIZE));
        return -1;
    }
    uint32_t own_count = 0;
    if (!count)
        count = &own_count;
    unsigned char request[USER_REQUEST_SIZE];
    fill_user_list_request(request, list, count, USER_LIST_SIZE);
    int result = run_ioctl(DPI_DEVICE, DPI_REQ_USER_LIST, request);
    // The engine wrote what it counted; a refused request may have written
    // anywhere; a device that did not open wrote nothing.
    size_t written = USER_LIST_SIZE;
    // Example: with dirty at 3000 and a count of 1232, bytes 1232 to 2999 are zeroed; a refused
    // request (-2) zeroes nothing but marks the whole buffer dirty, so the next success clears it.
    if (result == 0 && *count < USER_LIST_SIZE)
        written = *count;
    else if (result == -1)
        written = 0;
    if (result != -2 && dirty > written)
        memset(list + written, 0, dirty - written);
    dirty = written;
    return result;
}

uint16_t user_id(const unsigned char *entry, int k)
{
    uint16_t v;
    memcpy(&v, entry + USER_IDS + 2 * k, sizeof v);
    return v;
}

void user_host(const unsigned char *entry, char *dst, size_t size)
{
    const char *host = reinterpret_cast<const char *>(entry + USER_HOST);
    size_t room = USER_ENTRY_SIZE - USER_HOST;
    size_t len = text_len(host, room);
    if (size == 0)
        return;
    // A size of 1 gives an empty, terminated text.
    if (len > size - 1)
        len = size - 1;
    memcpy(dst, host, len);
    dst[len] = '\0';
}

const unsigned char *find_user_entry(const unsigned char *list, size_t entries,
                                     const unsigned char mac[6])
{
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char *entry = list + i * USER_ENTRY_SIZE;
        // An entry out of use ends the walk: later entries are not looked at, even with a matching
        // address.
        if (!user_in_use(entry))
            break;
        if (memcmp(user_mac(entry), mac, 6) == 0)
            return entry;
    }
    return nullptr;
}
