// Blocks that outlive a restart of the Wi-Fi driver.
//
// The driver's access lists are run-time lists: a restart of the Wi-Fi
// (which the firmware does after any settings change) builds each
// interface's list again from the settings, and the MACs the daemon added
// are gone while it still holds their clients blocked. Linux tells a
// program of such a restart by link notifications (netlink, NETLINK_ROUTE,
// group RTMGRP_LINK): an interface taken down sends RTM_NEWLINK without
// IFF_UP, one unregistered (the driver module unloaded) RTM_DELLINK, one
// registered afresh RTM_NEWLINK with a new index. Any of these on one of
// the six interfaces makes its list stale; a stale list whose interface is
// up (the latest RTM_NEWLINK has IFF_UP) gets every MAC the daemon holds
// blocked again (an add of a MAC the list holds changes nothing). An
// interface down is left until it is up: the driver builds its list as it
// comes up. Other notifications of an interface up all along (RTM_NEWLINK
// with IFLA_WIRELESS for a station's comings and goings, a carrier or an
// address change) change nothing. Each interface is followed on its own, so
// one radio switched off for good keeps no other list waiting.
//
// The listener is opened at start-up (open_link_watch()) and read without
// blocking once a pass. Where no listener can be had, and once after
// notifications were lost (a read fails with ENOBUFS: its queue overran),
// the daemon looks at sysfs instead, as Linux shows the same there: an
// interface taken down and up again counts more carrier changes
// (/sys/class/net/IF/carrier_changes), one registered afresh has a new
// `ifindex`; either differing from what its list was last filled for makes
// the list stale, and IFF_UP in `flags` tells whether it is up.
//
// A list is known filled only from an add made while its interface was up.
// The daemon starts knowing none filled (the blocks it takes back from its
// files may have been lost to a restart while no daemon ran, or to a
// reboot), so its first pass looks at sysfs and puts every blocked MAC on
// each list whose interface is up, and the others as each interface is up;
// the first block after none likewise takes the interfaces as sysfs shows
// them (one down as stale).
//
// Cost a pass: one read that finds nothing, whether or not a client is
// blocked (with none blocked what it finds is dropped); the look at sysfs
// (two small files per interface, three for one that changed) only at the
// first block after none, after a loss, and in every pass while a client
// is blocked where no listener can be had. No process is started for it.
// Single-threaded, as the rest of the daemon.
#pragma once

#include "seam.h"

// Folder of the interfaces: "/sys/class/net"; only tests point it
// elsewhere.
extern const char *sys_net_dir;
// The listener; -1: none (sysfs is looked at instead).
extern int link_fd;

// Opens the listener, once at start-up, before the first pass.
inline void open_link_watch() { link_fd = seam_link_listener(); }

// set_acl calls this before it adds a MAC: the first block after none
// takes the interfaces as they are (one down as stale), so a restart right
// after the add is not missed.
void note_wifi_before_block();

// Once a pass: reads the notifications; when a client or a station held
// without a slot is blocked, each interface whose list is stale and that is
// up gets every blocked client's MAC again, and every held station's
// (blocked flags and the state file stay as they are). A refused add is
// pending, as for set_acl.
void readd_blocks_after_wifi_restart();
