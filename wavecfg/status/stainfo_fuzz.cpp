// Fuzz target of the station reports: the input, up to its first NUL and
// cut to a dump line's room, is read as a station dump line and as
// iwconfig's rate text. Checked: the three fields are terminated inside
// their room, the BSSID and RSSI hold no blank, the RSSI no '/', and the
// rate is a plain JSON number (digits, an optional '-' and one '.').
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "status/stainfo.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "stainfo_fuzz", what); }

template <size_t N>
bool terminated(const char (&field)[N])
{
    return memchr(field, '\0', N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char line[STAINFO_LINE_MAX + 1];
    size_t n = size < STAINFO_LINE_MAX ? size : STAINFO_LINE_MAX;
    memcpy(line, data, n);
    line[n] = '\0';

    StationDump dump;
    memset(&dump, 'x', sizeof dump);
    if (stainfo_dump_fields(line, dump)) {
        check(terminated(dump.bssid) && terminated(dump.rssi) && terminated(dump.rate), "field unterminated");
        check(dump.bssid[0] && !strpbrk(dump.bssid, " \t\r\n"), "BSSID word");
        check(!strpbrk(dump.rssi, " \t\r\n/"), "RSSI word");
        check(dump.rate[0] && strspn(dump.rate, "-0123456789.") == strlen(dump.rate) &&
                  !strchr(dump.rate + 1, '-'),
              "rate is not a plain number");
        const char *dot = strchr(dump.rate, '.');
        check(!dot || (!strchr(dot + 1, '.') && dot[1]), "rate's fraction");
    }
    iwconfig_rate(line);
    return 0;
}
