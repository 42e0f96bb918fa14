#include "firewall.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "files.h"
#include "status.h"
#include "common/console.h"
#include "common/number.h"

const char *fw_table_file = "/etc/kids.nft";
const char *fw_lease_file = LEASE_FILE;
FwState fw_state;

namespace {

constexpr uint32_t CHECK_PERIOD = 60;
uint32_t next_check;  // monotonic second of the next look at the table

// `ip neigh show` as it printed the neighbour table for this write.
char neigh_path[STATUS_PATH_SIZE];
// The text being written for nft.
FILE *out;

// Its output to /dev/null.
bool run_quiet(char *const argv[])
{
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    bool ok = run_and_wait(argv, fd);
    if (fd >= 0)
        close(fd);
    return ok;
}

// fn(address) for each address of mac: its lease's IPv4, then each
// neighbour entry whose link-layer address is mac ("ADDRESS dev IF lladdr
// MAC STATE"), the lease's address not twice.
template <typename Fn>
void each_address(const char *mac, Fn fn)
{
    char lease[IP_SIZE] = "";
    if (lookup_lease(fw_lease_file, mac, lease, sizeof lease) && !strchr(lease, ':') &&
        address_ok(lease))
        fn(lease);
    FILE *f = open_for_reading(neigh_path);
    if (!f)
        return;
    char line[160];
    while (read_line(f, line, sizeof line) == LineRead::ok) {
        char *ll = strstr(line, " lladdr ");
        char *end = strchr(line, ' ');
        if (!ll || strncasecmp(ll + 8, mac, MAC_TEXT_LEN) != 0 || !strchr(" \n", ll[8 + MAC_TEXT_LEN]))
            continue;
        *end = '\0';
        if (address_ok(line) && strcmp(line, lease) != 0)
            fn(line);
    }
    fclose(f);
}

const char *skip_mac;
void (*each_fn)(const char *mac);

// fn(mac) for every blocked MAC but skip: the clients', then the held
// stations'.
void each_blocked(const char *skip, void (*fn)(const char *mac))
{
    for (const ClientRecord &c : client_table)
        if (!c.free && c.blocked && strcmp(c.mac, skip) != 0)
            fn(c.mac);
    skip_mac = skip;
    each_fn = fn;
    each_held_block([](const char *mac) {
        if (strcmp(mac, skip_mac) != 0)
            each_fn(mac);
    });
}

void put_device(const char *mac)
{
    if (!mac_well_formed(mac))
        return;
    fprintf(out, "add element inet kids macs { %s }\n", mac);
    each_address(mac, [](const char *a) {
        fprintf(out, "add element inet kids %s { %s }\n", strchr(a, ':') ? "v6" : "v4", a);
    });
}

// The table whole as the decisions stand, rec's (null: none) as it is now.
bool write_table(const ClientRecord *rec)
{
    snprintf(neigh_path, sizeof neigh_path, "%s/neigh", kids_dir);
    char ip[] = "ip", neigh[] = "neigh", show[] = "show";
    char *ip_argv[] = {ip, neigh, show, nullptr};
    int fd = create_fd_afresh(neigh_path);
    if (fd >= 0) {
        run_and_wait(ip_argv, fd);
        close(fd);
    }
    char path[STATUS_PATH_SIZE];
    snprintf(path, sizeof path, "%s/firewall.nft", kids_dir);
    out = create_afresh(path);
    if (!out)
        return false;
    fprintf(out, "include \"%s\"\n", fw_table_file);
    each_blocked(rec ? rec->mac : "", put_device);
    if (rec && rec->blocked)
        put_device(rec->mac);
    bool whole = fclose(out) == 0;
    char nft[] = "nft", file[] = "-f";
    char *argv[] = {nft, file, path, nullptr};
    bool ok = whole && run_quiet(argv);
    if (!ok && fw_state != FW_OFF)
        console_printf("kids:firewall:%d:nft failed, blocks reach Wi-Fi only!\n", __LINE__);
    else if (ok && fw_state == FW_OFF)
        console_printf("kids:firewall:%d:blocks reach the firewall again\n", __LINE__);
    fw_state = ok ? FW_ON : FW_OFF;
    return ok;
}

// The tracked connections of mac's addresses, either way.
void end_connections(const char *mac)
{
    each_address(mac, [](const char *a) {
        char prog[] = "conntrack", del[] = "-D", fam[] = "-f", v4[] = "ipv4", v6[] = "ipv6";
        char orig[] = "-s", reply[] = "-r";
        char *argv[] = {prog, del, fam, strchr(a, ':') ? v6 : v4, orig, const_cast<char *>(a),
                        nullptr};
        run_quiet(argv);
        argv[4] = reply;
        run_quiet(argv);
    });
}

void fw_carry_out(ClientRecord &rec)
{
    // Before the first pass built the table, and while nft fails, the
    // minute's look writes it whole.
    if (fw_state == FW_ON && write_table(&rec) && rec.blocked)
        end_connections(rec.mac);
}

void fw_restore(uint32_t now_mono)
{
    if (fw_state == FW_ABSENT ||
        (fw_state != FW_UNKNOWN && static_cast<int32_t>(now_mono - next_check) < 0))
        return;
    next_check = now_mono + CHECK_PERIOD;
    if (fw_state == FW_UNKNOWN && access(fw_table_file, R_OK) != 0) {
        fw_state = FW_ABSENT;
        return;
    }
    char nft[] = "nft", list[] = "list", table[] = "table", inet[] = "inet", kids[] = "kids";
    char *argv[] = {nft, list, table, inet, kids, nullptr};
    if (fw_state == FW_ON && run_quiet(argv))
        return;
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
    if (n == 0 || n > 45 || text[n])
        return false;
    if (strchr(text, ':'))
        return true;
    const char *p = text;
    for (int i = 0; i < 4; i++) {
        const char *end;
        if (dec(p, &end) > 255 || end == p || end - p > 3 || *end != (i < 3 ? '.' : '\0'))
            return false;
        p = end + 1;
    }
    return true;
}
