// Station scan: who is associated, what the DPI engine calls it, and new
// stations into the table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/wireless.h>
#include <sys/socket.h>

#include "daemon.h"
#include "dpi/devdb.h"
#include "seam.h"
#include "dpi/userlist.h"
#include "common/console.h"
#include "common/text.h"

namespace {

constexpr unsigned long RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT = SIOCIWFIRSTPRIV + 0x1F;
constexpr int SCAN_INTERFACES[] = {0, 3};  // the first interface of each radio
constexpr char UNKNOWN[] = "Unknown";

// Asks the driver of ifname for its station table; false when the socket or
// the request fails.
bool read_station_table(const char *ifname, unsigned char table[STATION_TABLE_SIZE])
{
    int sock = seam_socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        console_write("kids:get_client_list:693:open socket fail!\n");
        return false;
    }
    struct iwreq wrq;
    memset(&wrq, 0, sizeof wrq);
    copy_text(wrq.ifr_name, ifname, sizeof wrq.ifr_name);
    wrq.u.data.pointer = table;
    bool ok = seam_ioctl(sock, RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT, &wrq) >= 0;
    seam_close(sock);
    return ok;
}

bool has_free_slot()
{
    for (const ClientRecord &rec : client_table)
        if (rec.free)
            return true;
    return false;
}

// What one pass knows of the DPI engine's view. The user list is fetched
// anew in each pass that finds a station associated (the engine's live
// view) into a buffer kept for the daemon's life; the device database is
// kept between passes too and read again only when its file changed.
struct DpiView {
    unsigned char *users = nullptr;
    size_t user_entries = 0;
    const DeviceDb *devices = nullptr;
};

DeviceDb device_db;

// The slot each entry of the two tables found in the last pass, tried
// first: a station keeps its place in the driver's table.
static_assert(MAX_CLIENTS <= 127, "a slot fits int8_t");
int8_t slot_seen[2][MAX_STATIONS];

int station_slot(int8_t &seen, const unsigned char mac[6])
{
    const ClientRecord &rec = client_table[seen >= 0 ? seen : 0];
    if (seen < 0 || !rec.mac_ok || memcmp(rec.mac_bytes, mac, 6) != 0)
        seen = static_cast<int8_t>(find_station(mac));
    return seen;
}

void name_client(ClientRecord &rec, const DpiView &dpi, const unsigned char mac[6])
{
    const unsigned char *user = find_user_entry(dpi.users, dpi.user_entries, mac);
    const DeviceRecord *dev = nullptr;
    if (user) {
        uint32_t q[DEV_IDS];
        for (int k = 0; k < DEV_IDS; k++)
            q[k] = user_id(user, k);
        dev = search_dev_os(dpi.devices, q);
    }
    copy_text(rec.type, dev ? dev->texts[DEV_TYPE_TEXT] : UNKNOWN, sizeof rec.type);
    char host[TEXT_SIZE] = "";
    if (dev)
        user_host(user, host, sizeof host);
    copy_text(rec.host, host[0] ? host : UNKNOWN, sizeof rec.host);
}

// A station without a slot takes its conf file: the one waiting for it (the
// web interface's, or `kids load`'s before its SIGUSR1) when there is one,
// else a default one under the rule for new devices. A file that is there is
// never written over, even when it does not load or names another MAC.
// Under hold a station left without a slot is on the access lists all the
// same, and one that gets a slot after that is taken as blocked.
void add_new_station(const char *mac, uint32_t now_mono)
{
    char path[256];
    int slot = -1;
    if (has_free_slot()) {
        // The file waiting may be named in capitals.
        if (!find_conf_file(path, sizeof path, mac)) {
            if (!conf_path(path, sizeof path, mac))
                return;
            write_default_conf_file(mac);
        }
        slot = load_conf_file(path);
    }
    if (slot < 0) {
        if (global_new_devices == NEW_HOLD)
            hold_station(mac, now_mono);
    } else {
        claim_held_station(client_table[slot]);
    }
}

}  // namespace

size_t station_count(const unsigned char table[STATION_TABLE_SIZE])
{
    uint32_t n;
    memcpy(&n, table, sizeof n);
    return n < MAX_STATIONS ? n : MAX_STATIONS;
}

void scan_stations(int connected[MAX_CLIENTS], uint32_t now_mono)
{
    memset(connected, 0, MAX_CLIENTS * sizeof connected[0]);
    unsigned char tables[2][STATION_TABLE_SIZE];
    size_t counts[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        memset(tables[k], 0, 4);
        if (read_station_table(interface_names[SCAN_INTERFACES[k]], tables[k]))
            counts[k] = station_count(tables[k]);
    }

    // The user list names associated stations only.
    DpiView dpi;
    uint32_t bytes = 0;
    if (counts[0] + counts[1] && get_fw_user_list(&dpi.users, &bytes) == 0)
        dpi.user_entries = user_entries(bytes);
    refresh_dev_os(&device_db);
    dpi.devices = &device_db;

    for (int k = 0; k < 2; k++) {
        for (size_t i = 0; i < counts[k]; ++i) {
            const unsigned char *mac = tables[k] + 4 + i * STATION_ENTRY_SIZE + 1;
            // A group (broadcast or multicast) address is no station, nor
            // an address of zeros.
            static constexpr unsigned char ZEROS[6] = {};
            if ((mac[0] & 1) || memcmp(mac, ZEROS, 6) == 0)
                continue;
            int slot = station_slot(slot_seen[k][i], mac);
            if (slot < 0) {
                char text[MAC_TEXT_LEN + 1];
                mac_text(text, mac);
                add_new_station(text, now_mono);
                continue;
            }
            connected[slot] = 1;
            name_client(client_table[slot], dpi, mac);
        }
    }
    tend_new_devices(connected, now_mono);
}
