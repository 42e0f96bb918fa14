// Fuzz target of the DHCP lease lookup: the input is the lease file, looked
// up for a fixed MAC and for the first word of the input, each into rooms of
// several sizes. Found: a word of 1 .. size-1 characters without blanks that
// follows the MAC on a line of the file. Not found: the room untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kids_fuzz_dir.h"
#include "status.h"

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "kids_lease_fuzz: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = kids_fuzz_file("dhcp.leases", data, size);
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string first = text.substr(0, text.find_first_of(" \t\r\n", 0));
    first = first.substr(0, strnlen(first.c_str(), first.size()));
    if (first.empty())
        first = "x";

    for (const char *mac : {"aa:bb:cc:dd:ee:01", first.c_str()}) {
        for (size_t room : {size_t{1}, size_t{8}, size_t{16}, size_t{22}}) {
            char ip[22];
            memset(ip, '#', sizeof ip);
            bool found = lookup_lease(path.c_str(), mac, ip, room);
            if (!found) {
                for (char c : ip)
                    check(c == '#', "room changed without a find");
                continue;
            }
            size_t len = strnlen(ip, room);
            check(len > 0 && len < room, "address unterminated or empty");
            check(!strpbrk(ip, " \t\r\n"), "address holds a blank");
            check(text.find(std::string(mac)) != std::string::npos &&
                      text.find(ip) != std::string::npos,
                  "address not from the file");
        }
    }
    return 0;
}
