#include "firewall.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "status.h"
#include "common/console.h"
#include "common/number.h"

const char *fw_table_file = "/etc/kids.nft";
const char *fw_lease_file = LEASE_FILE;
FwState fw_state;
bool count_active;

namespace {

constexpr uint32_t CHECK_PERIOD = 60;
uint32_t next_check;  // monotonic second of the next look at the table

// `ip neigh show` as it printed the neighbour table for this write.
char neigh_path[STATUS_PATH_SIZE];
// The text being written for nft, and whether all of it was.
int out;
bool whole;

// Where the output of conntrack goes: /dev/null.
int quiet = -1;
// The last look read the counts, and the table was not written anew
// without them since.
bool counted;

// The name of the daemon's descriptor fd that another process (nft) can
// open: what the daemon wrote, whatever takes the file's name meanwhile.
void fd_path(char (&path)[STATUS_PATH_SIZE], int fd)
{
    snprintf(path, sizeof path, "/proc/%d/fd/%d", getpid(), fd);
}

using AddressFn = void (*)(const char *address, const char *family);

// fn(address, its family "ipv4" or "ipv6") when it is address_ok().
void take(const char *address, AddressFn fn)
{
    if (address_ok(address))
        fn(address, strchr(address, ':') ? "ipv6" : "ipv4");
}

// take() of each address of mac: its lease's, then each neighbour entry's
// whose link-layer address is mac ("ADDRESS dev IF lladdr MAC STATE"), the
// lease's address not twice.
void each_address(const char *mac, AddressFn fn)
{
    char lease[IP_SIZE] = "";
    if (lookup_lease(fw_lease_file, mac, lease, sizeof lease))
        take(lease, fn);
    FILE *f = open_for_reading(neigh_path);
    if (!f)
        return;
    char line[160];
    while (read_line(f, line, sizeof line) == LineRead::ok) {
        char *ll = strstr(line, " lladdr ");
        if (!ll || strncasecmp(ll + 8, mac, MAC_TEXT_LEN) != 0 || ll[8 + MAC_TEXT_LEN] > ' ')
            continue;
        *strchr(line, ' ') = '\0';
        if (strcmp(line, lease) != 0)
            take(line, fn);
    }
    fclose(f);
}

const char *skip_mac;
void (*each_fn)(const char *mac);

void unless_skipped(const char *mac)
{
    if (strcmp(mac, skip_mac) != 0)
        each_fn(mac);
}

// fn(mac) for every blocked MAC but skip: the clients', then the held
// stations'.
void each_blocked(const char *skip, void (*fn)(const char *mac))
{
    skip_mac = skip;
    each_fn = fn;
    for (const ClientRecord &c : client_table)
        if (!c.free && c.blocked)
            unless_skipped(c.mac);
    each_held_block(unless_skipped);
}

void put(const char *a, const char *b, const char *format = "add element inet kids %s { %s }\n")
{
    // Fits: a MAC, an address of at most 45 characters, the build's path.
    char line[160];
    whole = whole && write_all(out, line, snprintf(line, sizeof line, format, a, b));
}

void put_device(const char *mac)
{
    if (!mac_well_formed(mac))
        return;
    put("macs", mac);
    each_address(mac, [](const char *a, const char *family) { put(family + 2, a); });
}

// The table whole as the decisions stand, rec's (null: none) as it is now.
bool write_table(const ClientRecord *rec)
{
    path_of(neigh_path, sizeof neigh_path, kids_dir, "neigh");
    static const char *const ip[] = {"ip", "neigh", "show", nullptr};
    // No file: no neighbours (ip's output then goes where the daemon's does).
    int fd = create_fd_afresh(neigh_path);
    run_and_wait(ip, fd);
    close(fd);
    char path[STATUS_PATH_SIZE];
    path_of(path, sizeof path, kids_dir, "firewall.nft");
    out = create_fd_afresh(path);
    bool ok = out >= 0;
    if (ok) {
        whole = true;
        put(fw_table_file, "", "include \"%s\"\n");
        each_blocked(rec ? rec->mac : "", put_device);
        if (rec && rec->blocked)
            put_device(rec->mac);
        fd_path(path, out);
        const char *const nft[] = {"nft", "-f", path, nullptr};
        ok = whole && run_and_wait(nft, quiet);
        close(out);
    }
    if (ok == (fw_state == FW_OFF))
        console_printf("kids:firewall:%d:blocks reach %s\n", __LINE__,
                       ok ? "the firewall" : "Wi-Fi only!");
    fw_state = ok ? FW_ON : FW_OFF;
    // The table starts its counts afresh.
    for (ClientRecord &c : client_table)
        c.sent = 0;
    return ok;
}

// The tracked connections of mac's addresses, either way.
void end_connections(const char *mac)
{
    each_address(mac, [](const char *a, const char *family) {
        const char *argv[] = {"conntrack", "-D", "-f", family, "-s", a, nullptr};
        run_and_wait(argv, quiet);
        argv[4] = "-r";
        run_and_wait(argv, quiet);
    });
}

void fw_carry_out(ClientRecord &rec)
{
    // Before the first pass built the table, and while nft fails, the
    // minute's look writes it whole.
    if (fw_state == FW_ON && write_table(&rec) && rec.blocked)
        end_connections(rec.mac);
}

// `nft list table inet kids` into KIDS_DIR/firewall.list, read back
// through the daemon's own descriptor for the counts; true when nft
// listed the table.
bool look()
{
    static const char *const list[] = {"nft", "list", "table", "inet", "kids", nullptr};
    char path[STATUS_PATH_SIZE];
    path_of(path, sizeof path, kids_dir, "firewall.list");
    int fd = create_fd_afresh(path);
    bool ok = run_and_wait(list, fd < 0 ? quiet : fd);
    fd_path(path, fd);
    FILE *f = ok && fd >= 0 ? fdopen(open(path, O_RDONLY | O_CLOEXEC), "r") : nullptr;
    counted = f;
    if (f) {
        read_traffic(f);
        fclose(f);
    }
    if (fd >= 0)
        close(fd);
    return ok;
}

void fw_restore(uint32_t now_mono)
{
    if (fw_state == FW_ABSENT ||
        (fw_state != FW_UNKNOWN && static_cast<int32_t>(now_mono - next_check) < 0))
        return;
    next_check = now_mono + CHECK_PERIOD;
    if (fw_state == FW_UNKNOWN) {
        struct stat st;
        if (stat(fw_table_file, &st) != 0) {
            fw_state = FW_ABSENT;
            return;
        }
        quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    if (fw_state == FW_ON && look())
        return;
    counted = false;
    // Built, or back after a firewall restart: connections made meanwhile
    // (and offloaded past the forward chain) end.
    if (write_table(nullptr))
        each_blocked("", end_connections);
}

}  // namespace

const Layer firewall_layer = {fw_carry_out, fw_restore};

bool address_ok(const char *text)
{
    size_t n = strspn(text, "0123456789abcdefABCDEF:.");
    if (n - 1 > 44 || text[n])  // 1 to 45 characters
        return false;
    if (strchr(text, ':'))
        return true;
    int parts = 0;
    const char *p = text, *end;
    do {
        if (dec(p, &end) > 255 || end == p || end - p > 3)
            return false;
        p = end;
        parts++;
    } while (*p++ == '.');
    return parts == 4 && !p[-1];
}

void read_count_time(const char *text)
{
    static bool told;
    // strncasecmp over the word's end: the whole text.
    count_active = strncasecmp(text, "active", 7) == 0;
    bool bad = *text && !count_active && strncasecmp(text, "connected", 10) != 0;
    if (bad && !told)
        console_printf("kids:count_time:%d:global_CountTime '%.40s' read as connected\n", __LINE__,
                       text);
    told = bad;
}

void read_traffic(FILE *f)
{
    for (ClientRecord &c : client_table)
        c.traffic |= TRAFFIC_STALE;
    // An element a line: "MAC counter packets N bytes N expires T,", the
    // first after "elements = { ".
    char line[160];
    for (LineRead got; (got = read_line(f, line, sizeof line)) != LineRead::end;) {
        char *mac_end = strstr(line, " counter ");
        const char *b = strstr(line, " bytes ");
        if (got != LineRead::ok || !mac_end || !b ||
            mac_end - line < static_cast<int>(MAC_TEXT_LEN))
            continue;
        *mac_end = '\0';
        int slot = find_client(mac_end - MAC_TEXT_LEN);
        if (slot < 0)
            continue;
        // Modulo 2^32, not saturated: a count past 4 GiB still moves.
        uint32_t bytes = 0;
        for (b += 7; *b >= '0' && *b <= '9'; b++)
            bytes = bytes * 10 + static_cast<uint32_t>(*b - '0');
        ClientRecord &c = client_table[slot];
        uint32_t moved = bytes - (bytes >= c.sent ? c.sent : 0);
        // What a device sent while associated was its Wi-Fi's: the
        // association alone says when that ended.
        c.traffic = (moved && !(c.traffic & TRAFFIC_WIFI) ? TRAFFIC_SEEN : 0) |
                    (moved > ACTIVE_BYTES ? TRAFFIC_ACTIVE : 0);
        c.sent = bytes;
    }
    for (ClientRecord &c : client_table)
        if (c.traffic & TRAFFIC_STALE) {
            c.traffic = 0;
            c.sent = 0;
        }
}

void count_traffic(int connected[MAX_CLIENTS])
{
    for (int i = 0; i < MAX_CLIENTS; i++) {
        ClientRecord &c = client_table[i];
        if (connected[i])
            c.traffic |= TRAFFIC_WIFI;
        if (fw_state == FW_ON && counted)
            connected[i] = count_active ? (c.traffic & TRAFFIC_ACTIVE) != 0
                                        : connected[i] | (c.traffic & TRAFFIC_SEEN);
    }
}
