// Fuzz target of the DHCP lease lookup: the input is the lease file, looked
// up for a fixed MAC and for the first word of the input, each into rooms of
// several sizes. Found: a word of 1 .. size-1 characters without blanks that
// follows the MAC (in any letter case) as a word of its own on a line of the
// file. Not found: the room untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "fuzz_check.h"
#include "kids_fuzz_dir.h"
#include "status.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "kids_lease_fuzz", what); }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// text holds word, letter case aside, between blanks or line ends.
bool holds_word(const std::string &text, const char *word)
{
    size_t n = strlen(word);
    for (size_t at = 0; at + n <= text.size(); at++) {
        if (strncasecmp(text.c_str() + at, word, n) == 0 && (at == 0 || blank(text[at - 1])) &&
            at + n < text.size() && blank(text[at + n]))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = kids_fuzz_file("dhcp.leases", data, size);
    const std::string text(reinterpret_cast<const char *>(data), size);
    // The first word (up to a NUL too), at most 63 bytes; "x" when empty.
    char first[64] = "x";
    size_t n = strcspn(text.c_str(), " \t\r\n");
    if (n > 0) {
        n = n < sizeof first ? n : sizeof first - 1;
        memcpy(first, text.c_str(), n);
        first[n] = '\0';
    }

    for (const char *mac : {"aa:bb:cc:dd:ee:01", static_cast<const char *>(first)}) {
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
            check(text.find(ip) != std::string::npos, "address not from the file");
            check(holds_word(text, mac), "MAC not a word of the file");
        }
    }
    return 0;
}
