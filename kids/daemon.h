// The daemon: station scan, the update pass with its status file, the
// command file, and start-up with the one-second main loop.
//
// All state is the process's own static data (kids.h plus the few values
// below); everything runs on the one thread. The only allocations are the
// DPI user list and device list, made and released within one station scan,
// and the status lines, kept for the daemon's life (status.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kids.h"

// The driver's station table: a 32-bit count, then up to 116 entries of 40
// bytes with the station address at byte 1.
constexpr size_t MAX_STATIONS = 116;
constexpr size_t STATION_ENTRY_SIZE = 40;
constexpr size_t STATION_TABLE_SIZE = 4 + MAX_STATIONS * STATION_ENTRY_SIZE;  // 4644
constexpr size_t STATUS_LINE_SIZE = 4096;  // a line of fully escaped texts fits

extern int32_t lan_dhcp_on;   // 0 when dhcp.lan.ignore was "1" at start-up

// The entries a table holds: its count, never more than fit the buffer.
size_t station_count(const unsigned char table[STATION_TABLE_SIZE]);

// Station scan, the first step of a pass: fills connected[] for the clients
// associated to interface 0 or 3, refreshes their type and host from the
// DPI engine, and gives a station never seen before a default conf file and
// a slot under the rule for new devices (unless the table is full: then it
// is left alone, or under hold blocked); then tends the new devices
// (tend_new_devices()).
// now_mono: the pass's monotonic second.
void scan_stations(int connected[MAX_CLIENTS], uint32_t now_mono);

// The client's IP address from the DHCP leases, looked up only while DHCP is
// on, the client is connected and has none yet.
void lookup_lease_ip(ClientRecord &rec, int connected);

// One status line (no line end) into line: every text JSON-escaped.
void format_status_line(char *line, size_t size, const ClientRecord &rec, int connected,
                        uint32_t remaining);

// The update pass at monotonic second now_mono: station scan, enforcement of every client with its
// status line, publication of the status file. Returns 0.
int get_client_list(uint32_t now_mono);

// Carries out KIDS_DIR/kids_command (deleted once read; only a regular file
// is read): "reset_timer MAC..." or "del_client MAC...", MACs in any letter
// case.
void process_command_file();

// Start-up and the main loop; argv[1] may be "no_timer". With detach the
// process first leaves its terminal and parent (daemon(3)); without, it stays
// the process its starter (a supervisor) waits for. Returns only when
// another daemon still runs after the wait of kids_lock.h, or detaching
// fails (1).
int run_daemon(int argc, char **argv, bool detach);
