// The firewall layer: blocks on every path through the router.
//
// The access lists stop a device's Wi-Fi only; one on a cable, and a
// connection forwarded by flow offloading, pass by them. This layer keeps
// a table of kids' own in the router's nftables, `inet kids`, defined by
// the firmware's file fw_table_file: sets of blocked MACs (macs) and of
// their addresses (v4, v6), and a forward chain ahead of the firewall's
// that drops forwarded traffic from those MACs and from and to those
// addresses (traffic to a LAN device has no known destination MAC at the
// forward hook). The firewall's own tables are never touched.
//
// The table is written whole, in one `nft -f` transaction, from a text the
// daemon writes (KIDS_DIR/firewall.nft, which nft reads through the
// daemon's own descriptor, /proc/PID/fd/N): the definition included, then
// every blocked MAC (clients and held stations) with the addresses the DHCP
// leases and the neighbour table (`ip neigh show`, IPv4 and IPv6)
// give it. A block and an unblock each write it once; a block then ends
// the device's tracked connections (`conntrack -D`, each address as the
// original source and as the reply source), after the table drops its
// packets, so that no new entry is offloaded again.
//
// The table comes back: the first pass builds it; then once a minute (one
// process: `nft list table inet kids`) the daemon looks that it is there
// and writes it again when a firewall restart dropped it. A stop leaves it.
//
// Without nft: when a write fails (no nft, or it refuses the table), blocks
// reach the Wi-Fi lists only; the console hears it once,
// "kids:firewall:LINE:blocks reach Wi-Fi only!", no nft runs on
// a decision until the minute's try writes the table again, and then
// "kids:firewall:LINE:blocks reach the firewall". Without the
// definition file (a build without it) the layer does nothing at all.
//
// Traffic: the table's set `seen` counts the bytes each MAC sends through
// the router (after the drops). The minute's look reads its listing from a
// file (KIDS_DIR/firewall.list, through the daemon's own descriptor) and
// notes for each client whether its count moved since the last look
// (TRAFFIC_SEEN) and by more than ACTIVE_BYTES (TRAFFIC_ACTIVE); that holds
// until the next look. A count lower than the last read started again (an
// element timed out) and is new traffic whole; every write of the table
// starts the counts at 0. A device is seen on a cable this way, and under
// global_CountTime active its time counts only in minutes of traffic. Only
// what a device sends is keyed by its MAC at the forward hook, so the
// threshold is of that: a download sends about 2% of its bytes back as
// acknowledgements, so 10 kB is about 0.5 MB fetched a minute. A video
// (even 240p sends 40 kB), a game, browsing pass it; an idle phone's
// keep-alives (well under 1 kB) do not. Without the layer (no nft, no
// definition) nothing is read: cable devices are not seen and `active`
// counts as `connected`, which counts more.
//
// Cost: no process in a steady pass; one a minute; on a decision `ip`,
// `nft`, and at a block two `conntrack` per address. Single-threaded.
#pragma once

#include <cstdint>
#include <cstdio>

#include "layers.h"

// "/etc/kids.nft" and "/tmp/dhcp.leases"; only tests point them elsewhere.
extern const char *fw_table_file;
extern const char *fw_lease_file;

// Where the layer stands: FW_UNKNOWN until the first pass built the table
// (or found no definition), FW_ON while nft takes it, FW_OFF while blocks
// reach Wi-Fi only, FW_ABSENT without a definition file.
enum FwState : int8_t { FW_UNKNOWN, FW_ON, FW_OFF, FW_ABSENT };
extern FwState fw_state;

// An address as it may go on nft's and conntrack's command lines: IPv4 as
// four numbers up to 255, or (with a ':') only hexadecimal digits, colons
// and dots, at most 45 characters, as the kernel writes IPv6.
bool address_ok(const char *text);

// Traffic, as the last look read it (ClientRecord::traffic).
constexpr uint32_t ACTIVE_BYTES = 10000;  // a minute's sending that counts as use
// TRAFFIC_WIFI: associated in a pass since the last look; its traffic
// then makes it no more connected than the association does.
enum : uint8_t { TRAFFIC_SEEN = 1, TRAFFIC_ACTIVE = 2, TRAFFIC_STALE = 4, TRAFFIC_WIFI = 8 };

// kidsconf's global_CountTime: false `connected` (the default), true
// `active`.
extern bool count_active;
// The option's text: "connected" or "active" in any letter case; nothing
// at all is connected. Anything else is connected, which counts more, and
// told on the console once until a good value is read:
// "kids:count_time:LINE:global_CountTime 'X' read as connected".
void read_count_time(const char *text);

// A listing of the table (`nft list table inet kids`) into each client's
// traffic and sent: the bytes of its element of `seen`, 0 when it has none.
void read_traffic(FILE *f);

// The station scan's connected[] as the pass counts it, while the last
// look read the counts: under connected a client whose traffic moved and
// that was not associated meanwhile is connected too (a cable; a Wi-Fi
// station stays exactly as associated); under active only one that passed
// ACTIVE_BYTES is, associated or not. Without counts read (no layer, nft
// failing, the first minute) the association alone counts.
void count_traffic(int connected[MAX_CLIENTS]);
