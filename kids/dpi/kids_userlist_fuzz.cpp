// Fuzz target of the DPI user list: the input is a 4-byte byte count, the
// six bytes of a MAC to look for, then the list as the engine writes it
// into the zeroed receive buffer. Checked: the entries counted never pass
// the buffer, a found entry is a whole entry in use among them with that
// address and no earlier entry out of use, and the host name comes out
// terminated in rooms of every size, a prefix of its field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fuzz_check.h"
#include "userlist.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "kids_userlist_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kHead = 4 + 6;
    if (size < kHead)
        return 0;
    uint32_t count;
    memcpy(&count, data, sizeof count);
    const unsigned char *mac = data + 4;
    auto *list = static_cast<unsigned char *>(calloc(1, USER_LIST_SIZE));
    size_t body = size - kHead < USER_LIST_SIZE ? size - kHead : USER_LIST_SIZE;
    memcpy(list, data + kHead, body);

    size_t entries = user_entries(count);
    check(entries * USER_ENTRY_SIZE <= USER_LIST_SIZE, "entries past the buffer");
    const unsigned char *entry = find_user_entry(list, entries, mac);
    if (entry) {
        size_t off = static_cast<size_t>(entry - list);
        check(off % USER_ENTRY_SIZE == 0 && off / USER_ENTRY_SIZE < entries, "entry position");
        check(user_in_use(entry) && memcmp(user_mac(entry), mac, 6) == 0, "entry found");
        for (const unsigned char *e = list; e < entry; e += USER_ENTRY_SIZE)
            check(user_in_use(e), "search passed an entry out of use");
        for (int k = 0; k < 6; k++)
            user_id(entry, k);
        for (size_t room : {size_t{0}, size_t{1}, size_t{33}, size_t{100}, USER_ENTRY_SIZE}) {
            char host[USER_ENTRY_SIZE];
            memset(host, '#', sizeof host);
            user_host(entry, host, room);
            if (room == 0)
                continue;
            size_t len = strnlen(host, room);
            check(len < room, "host unterminated");
            check(memcmp(host, entry + USER_HOST, len) == 0, "host not from its field");
        }
    }
    free(list);
    return 0;
}
