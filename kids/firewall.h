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
// Cost: no process in a steady pass; one a minute; on a decision `ip`,
// `nft`, and at a block two `conntrack` per address. Single-threaded.
#pragma once

#include <cstdint>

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
