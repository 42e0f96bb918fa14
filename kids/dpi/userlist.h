// The DPI engine's user list, fetched from its kernel device /dev/idpfw.
//
// get_fw_user_list() fetches into one receive buffer that it allocates at
// its first call and keeps for the process's life: the caller reads it
// until the next fetch and never releases it. The engine fills it with
// USER_ENTRY_SIZE-byte entries and reports the bytes it wrote in the count;
// the user_* readers below take one entry. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char DPI_DEVICE[] = "/dev/idpfw";
constexpr unsigned long DPI_REQ_USER_LIST = 0xC040BF02;  // _IOWR(0xBF, 2, 64 bytes)
constexpr size_t USER_ENTRY_SIZE = 616;
constexpr size_t USER_LIST_MAX = 253;
constexpr size_t USER_LIST_SIZE = USER_ENTRY_SIZE * USER_LIST_MAX;  // 155848
constexpr size_t USER_REQUEST_SIZE = 64;

// Byte offsets inside one user entry.
constexpr size_t USER_MAC = 1;     // 6 bytes
constexpr size_t USER_HOST = 27;   // text, zero-terminated within the entry
constexpr size_t USER_IDS = 60;    // six unsigned 16-bit numbers
constexpr size_t USER_IN_USE = 608;

// Opens the device, issues the request, closes the device: 0 on success, -1
// when the device cannot be opened, -2 when the request fails. A failure is
// told on the console when failures begin and at most once an hour while
// they last, and "[run_ioctl]'PATH' back" once when a request works again
// (see outage.h).
int run_ioctl(const char *path, unsigned long request, void *arg);

// Fetches the user list into the receive buffer of USER_LIST_SIZE bytes,
// zero past what the engine wrote (as if zero-filled before the request),
// and stores its address in *buffer
// (nullptr only when it could not be allocated: -1 and a console message,
// tried again at the next call). count, when given, receives the bytes the
// engine wrote; it is left alone when the request fails. Returns
// run_ioctl()'s result.
int get_fw_user_list(unsigned char **buffer, uint32_t *count);

// Fills the 64-byte request block for a receive buffer and its count.
void fill_user_list_request(unsigned char block[USER_REQUEST_SIZE], const unsigned char *buffer,
                            const uint32_t *count, uint32_t size);

// Whole entries in a byte count, never more than the buffer holds.
inline size_t user_entries(uint32_t count)
{
    size_t n = count / USER_ENTRY_SIZE;
    return n < USER_LIST_MAX ? n : USER_LIST_MAX;
}

// The first of the first `entries` entries whose address is mac (the six
// bytes compared), stopping at an entry that is not in use; nullptr if none.
const unsigned char *find_user_entry(const unsigned char *list, size_t entries,
                                     const unsigned char mac[6]);

// Readers of one entry of the list.
inline const unsigned char *user_mac(const unsigned char *entry) { return entry + USER_MAC; }
inline bool user_in_use(const unsigned char *entry) { return entry[USER_IN_USE] != 0; }
uint16_t user_id(const unsigned char *entry, int k);  // k = 0..5
// The host name, cut at the end of its field should the engine leave it
// unterminated; copied into dst of size bytes, always terminated.
void user_host(const unsigned char *entry, char *dst, size_t size);
