// Station reports of one radio's access-point interface, from the driver's
// station table (private request RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT).
//   wavecfg stainfo <2_4G|5G>            the stations as a JSON array
//   wavecfg clients <2_4G|5G|IFNAME>     "sta_cnt=N"
// The station list adds rssi, rate and BSS of each station from the driver's dump in the
// kernel log, or the interface's bit rate from iwconfig when the dump cannot be read.
#include "status/stainfo.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/wireless.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cmdtable.h"
#include "commands.h"
#include "libutils.h"
#include "seam.h"
#include "status/report_text.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

constexpr const char *kModuleFile = __FILE_NAME__;

// Console error of the module: "<file>:<operation>:<line>:<text>".
#define STAINFO_ERROR(operation, line, text) \
    console_printf("%s:%s:%d:" text, kModuleFile, operation, line)

constexpr unsigned long RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT = SIOCIWFIRSTPRIV + 0x1F;

// Station table: a 32-bit count, then up to 116 entries of 40 bytes.
constexpr size_t kMaxStations = 116;
constexpr size_t kEntrySize = 40;
constexpr size_t kTableSize = 4 + kMaxStations * kEntrySize;  // 4644
constexpr size_t kEntryMac = 1;
constexpr size_t kEntryRssi = 10;
constexpr size_t kEntrySeconds = 16;

struct Station {
    char mac[18];  // uppercase, as the dump writes it
    int rssi;
    uint32_t seconds;
};

Station station_at(const unsigned char *table, size_t k)
{
    const unsigned char *e = table + 4 + k * kEntrySize;
    Station s;
    const unsigned char *m = e + kEntryMac;
    snprintf(s.mac, sizeof s.mac, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4],
             m[5]);
    s.rssi = static_cast<int8_t>(e[kEntryRssi]);
    memcpy(&s.seconds, e + kEntrySeconds, sizeof s.seconds);
    return s;
}

// The access-point interface of a band token, "" for any other token. A
// name in UCI that is not a plain interface name counts as missing: it would
// reach shell command lines.
void band_ifname(const char *band, char *out, size_t size)
{
    const char *name = "";
    if (strcmp(band, "5G") == 0)
        name = uci_read("uci get qcawifi.wlan1.vap0_ifname");
    else if (strcmp(band, "2_4G") == 0)
        name = uci_read("uci get qcawifi.wlan0.vap0_ifname");
    copy_text(out, ifname_ok(name) ? name : "", size);
}

// Fills table (kTableSize bytes) from the driver and returns the number of
// stations in it, at most kMaxStations; -1 after a console message naming
// `operation`.
int read_station_table(const char *ifname, unsigned char *table, const char *operation)
{
    int sock = seam_socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        STAINFO_ERROR(operation, STAINFO_SOCKET_FAIL_LINE, "open socket fail!\n");
        return -1;
    }
    memset(table, 0, kTableSize);
    struct iwreq req;
    memset(&req, 0, sizeof req);
    copy_text(req.ifr_name, ifname, sizeof req.ifr_name);
    req.u.data.pointer = table;
    if (seam_ioctl(sock, RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT, &req) < 0) {
        STAINFO_ERROR(operation, STAINFO_IOCTL_FAIL_LINE, "ioctl -> RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT fail!\n");
        seam_close(sock);
        return -1;
    }
    seam_close(sock);
    uint32_t count;
    memcpy(&count, table, sizeof count);
    return static_cast<int>(count < kMaxStations ? count : kMaxStations);
}

// Empties the kernel log, has the driver dump its stations into it and
// keeps that dump, time stamps removed, in STAINFO_DUMP_FILE. Runs in a
// child without standard streams; waits for it.
void make_dump(const char *ifname)
{
    system("dmesg -c > /dev/null");
    unlink(STAINFO_DUMP_FILE);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        do_system("iwpriv %s show stainfo", ifname);
        do_system("dmesg -c | sed 's/.*] //g' > %s", STAINFO_DUMP_FILE);
        _exit(0);
    }
    if (pid > 0)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
}

// The dump line of a station: the first line holding its MAC text.
bool find_dump(FILE *dump, const char *mac, StationDump &out)
{
    char line[STAINFO_LINE_MAX + 1];
    rewind(dump);
    while (fgets(line, sizeof line, dump))
        if (strstr(line, mac))
            return stainfo_dump_fields(line, out);
    return false;
}

int link_rate(const char *ifname)
{
    char cmd[128];
    snprintf(cmd, sizeof cmd, "iwconfig %s | grep Rate | cut -c 20-", ifname);
    fflush(stdout);
    FILE *p = popen(cmd, "r");
    if (!p)
        return 0;
    char text[12] = "";
    if (!fgets(text, sizeof text, p))
        text[0] = '\0';
    pclose(p);
    text[strcspn(text, "\n")] = '\0';
    return iwconfig_rate(text);
}

void put_text_field(const char *name, const char *value)
{
    printf("\"%s\":\"", name);
    put_json_text(stdout, value);
    fputs("\",", stdout);
}

// The handlers get the band (or interface) as token 0.
int stations_info(int, char **argv)
{
    char ifname[IFNAME_MAX + 1];
    band_ifname(argv[0], ifname, sizeof ifname);
    static unsigned char table[kTableSize];
    int n = read_station_table(ifname, table, "stainfo");
    if (n <= 0)
        return 0;

    make_dump(ifname);
    FILE *dump = fopen(STAINFO_DUMP_FILE, "re");
    fputs("[", stdout);
    for (int k = 0; k < n; ++k) {
        Station s = station_at(table, static_cast<size_t>(k));
        printf("{\"ssid_no\":\"%d\",", k + 1);
        StationDump d;
        if (dump && find_dump(dump, s.mac, d)) {
            printf("\"macaddr\":\"%s\",", s.mac);
            put_text_field("rssi", d.rssi);
            printf("\"linkRate\":%s,", d.rate);
            put_text_field("bssid", d.bssid);
        } else {
            printf("\"macaddr\":\"%s\",\"rssi\":\"%d\",", s.mac, s.rssi);
            printf("\"linkRate\":%d,\"bssid\":\"\",", link_rate(ifname));
        }
        printf("\"connect_time\":\"%02u:%02u:%02u\"", s.seconds / 3600, s.seconds % 3600 / 60,
               s.seconds % 60);
        fputs(k + 1 < n ? "}," : "}", stdout);
    }
    fputs("]", stdout);
    if (dump)
        fclose(dump);
    fflush(stdout);
    return 0;
}

int stations_count(int, char **argv)
{
    char ifname[IFNAME_MAX + 1];
    if (strcmp(argv[0], "5G") == 0 || strcmp(argv[0], "2_4G") == 0) {
        band_ifname(argv[0], ifname, sizeof ifname);
    } else if (argv[0][0] == '\0') {
        console_write("please input wireless interface");
        return 0;
    } else {
        copy_text(ifname, argv[0], sizeof ifname);
    }
    static unsigned char table[kTableSize];
    int n = read_station_table(ifname, table, "client_count");
    if (n < 0)
        return 0;
    printf("sta_cnt=%d\n", n);
    fflush(stdout);
    return 0;
}

// A band's interface comes from UCI; an interface name is taken as given.
constexpr CommandEntry kStationCommands[] = {
    {"stainfo", "wireless sta info", stations_info, UciUse::for_band},
    {"clients", "wireless client count", stations_count, UciUse::for_band},
    {nullptr, nullptr, nullptr},
};

// The command word itself (token 0) picks the row. Hint and usage go to
// standard output, where the callers of these reports read.
constexpr CommandFamily kStations{
    .rows = kStationCommands,
    .min_tokens = 2,
    .help_token = 0,
    .match_token = 0,
    .hint = "please input 2_4G or 5G\n",
    .stream = UsageStream::standard_output,
};

}  // namespace

int cmd_stations(int argc, char **argv) { return dispatch_family(kStations, argc, argv); }

// ---------------------------------------------------------------- parsing

namespace {

constexpr int kDumpWords = 15;

bool plain_number(const char *t)
{
    if (*t == '-')
        ++t;
    if (!(*t >= '0' && *t <= '9'))
        return false;
    if (*t == '0' && t[1] >= '0' && t[1] <= '9')
        return false;  // JSON numbers have no leading zero
    while (*t >= '0' && *t <= '9')
        ++t;
    if (*t == '.') {
        ++t;
        if (!(*t >= '0' && *t <= '9'))
            return false;
        while (*t >= '0' && *t <= '9')
            ++t;
    }
    return *t == '\0';
}

void copy_until(char *out, size_t size, const char *from, size_t len)
{
    if (len >= size)
        len = size - 1;
    memcpy(out, from, len);
    out[len] = '\0';
}

}  // namespace

bool stainfo_dump_fields(const char *line, StationDump &out)
{
    constexpr const char *kBlanks = " \t\r\n";
    const char *word[kDumpWords];
    size_t len[kDumpWords];
    const char *p = line;
    for (int i = 0; i < kDumpWords; ++i) {
        p += strspn(p, kBlanks);
        if (!*p)
            return false;
        word[i] = p;
        len[i] = strcspn(p, kBlanks);
        p += len[i];
    }
    const char *rate_slash = static_cast<const char *>(memchr(word[14], '/', len[14]));
    if (!rate_slash)
        return false;
    copy_until(out.rate, sizeof out.rate, rate_slash + 1, len[14] - (rate_slash + 1 - word[14]));
    if (!plain_number(out.rate))
        return false;
    copy_until(out.bssid, sizeof out.bssid, word[3], len[3]);
    const char *rssi_slash = static_cast<const char *>(memchr(word[7], '/', len[7]));
    copy_until(out.rssi, sizeof out.rssi, word[7], rssi_slash ? rssi_slash - word[7] : len[7]);
    return true;
}

int iwconfig_rate(const char *text)
{
    int rate = dec(text);
    const char *p = text;
    while (*p == ' ')
        ++p;
    if (*p == '-' || *p == '+')
        ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    while (*p == ' ')
        ++p;
    size_t unit = strcspn(p, " ");
    if (unit != 4 || strncmp(p, "Gb/s", 4) != 0)
        return rate;
    long long mb = rate * 1024LL;
    return static_cast<int>(mb > INT_MAX ? INT_MAX : mb < INT_MIN ? INT_MIN : mb);
}
