// The simulated Wi-Fi driver's private requests on a datagram socket.
//
// The request record is struct iwreq: a 16-byte interface name, then the
// data member (pointer, 16-bit length, 16-bit flags). Interface IF answers
// from sim/wifi/IF: `pin` for the PIN request; the station table from the
// `stations` files of IF's radio (see get_mac_table). Without the folder
// sim/wifi/IF the request fails as for an unknown interface.
#include "simdev.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr unsigned long kGetPin = 0x8BEE;        // SIOCIWFIRSTPRIV + 0x0E
constexpr unsigned long kGetMacTable = 0x8BFF;   // SIOCIWFIRSTPRIV + 0x1F
constexpr size_t kIfNameSize = 16;
constexpr size_t kDataOffset = 16;
constexpr size_t kMaxStations = 116;
constexpr size_t kEntrySize = 40;
constexpr size_t kTableSize = 4 + kMaxStations * kEntrySize;  // 4644

int fail(int err)
{
    errno = err;
    return -1;
}

// Interface names name folders: nothing that could leave sim/wifi.
bool valid_ifname(const char *name)
{
    if (!*name || name[0] == '.')
        return false;
    for (const char *c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
              *c == '_' || *c == '-' || *c == '.'))
            return false;
    return true;
}

FILE *open_if_file(const char *ifname, const char *file)
{
    char rel[96], path[512];
    snprintf(rel, sizeof rel, "/sim/wifi/%s/%s", ifname, file);
    if (!sim_path(path, sizeof path, rel))
        return nullptr;
    return fopen(path, "re");
}

int get_pin(const char *ifname, void *answer, unsigned length)
{
    if (!answer || length < 4)
        return fail(EINVAL);
    FILE *f = open_if_file(ifname, "pin");
    if (!f)
        return fail(ENODEV);
    char line[32];
    bool ok = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (!ok)
        return fail(EIO);
    int32_t pin = static_cast<int32_t>(strtoul(line, nullptr, 10));
    memcpy(answer, &pin, sizeof pin);
    return 0;
}

bool parse_mac(const char *text, unsigned char mac[6])
{
    unsigned v[6];
    char tail;
    if (sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
               &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = static_cast<unsigned char>(v[i]);
    return true;
}

bool is_dir(const char *ifname)
{
    char rel[96], path[512];
    struct stat st;
    snprintf(rel, sizeof rel, "/sim/wifi/%s", ifname);
    return sim_path(path, sizeof path, rel) && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Appends the stations of interface IF to the table, up to its capacity.
void add_stations(const char *ifname, unsigned char *table, uint32_t &count)
{
    FILE *f = open_if_file(ifname, "stations");
    if (!f)
        return;  // no such interface, or one without stations
    char line[256];
    while (count < kMaxStations && fgets(line, sizeof line, f)) {
        char mac_text[32];
        int rssi;
        unsigned long seconds;
        unsigned char mac[6];
        if (sscanf(line, "%31s %d %lu", mac_text, &rssi, &seconds) != 3 || !parse_mac(mac_text, mac))
            continue;
        unsigned char *e = table + 4 + count * kEntrySize;
        memcpy(e + 1, mac, 6);
        e[10] = static_cast<unsigned char>(static_cast<int8_t>(rssi));
        uint32_t secs = static_cast<uint32_t>(seconds);
        memcpy(e + 16, &secs, sizeof secs);
        ++count;
    }
    fclose(f);
}

// The driver keeps one station table a radio: the request on any interface
// of the radio (the name's last digit 0, 1 or 2) answers with the stations
// of all three, the first interface's first.
int get_mac_table(const char *ifname, void *buffer)
{
    if (!buffer)
        return fail(EFAULT);
    if (!is_dir(ifname))
        return fail(ENODEV);
    unsigned char *table = static_cast<unsigned char *>(buffer);
    memset(table, 0, kTableSize);
    uint32_t count = 0;
    char sibling[kIfNameSize + 1];
    snprintf(sibling, sizeof sibling, "%s", ifname);
    size_t last = strlen(sibling) - 1;
    if (sibling[last] >= '0' && sibling[last] <= '9') {
        for (char d = '0'; d <= '2'; ++d) {
            sibling[last] = d;
            add_stations(sibling, table, count);
        }
    } else {
        add_stations(ifname, table, count);
    }
    memcpy(table, &count, sizeof count);
    return 0;
}

}  // namespace

int sim_wifi_request(unsigned long request, void *iwreq)
{
    if (!iwreq)
        return fail(EFAULT);
    const unsigned char *p = static_cast<const unsigned char *>(iwreq);
    char ifname[kIfNameSize + 1];
    memcpy(ifname, p, kIfNameSize);
    ifname[kIfNameSize] = '\0';
    void *pointer;
    uint16_t length;
    memcpy(&pointer, p + kDataOffset, sizeof pointer);
    memcpy(&length, p + kDataOffset + sizeof pointer, sizeof length);

    switch (request) {
    case kGetPin:
        sim_log_request("0x%lX %s", request, ifname);
        return valid_ifname(ifname) ? get_pin(ifname, pointer, length) : fail(ENODEV);
    case kGetMacTable:
        sim_log_request("0x%lX %s", request, ifname);
        return valid_ifname(ifname) ? get_mac_table(ifname, pointer) : fail(ENODEV);
    default:
        return fail(EOPNOTSUPP);
    }
}
