// Blocks that outlive a restart of the Wi-Fi driver.
//
// The driver's access lists are run-time lists: a restart of the Wi-Fi
// (which the firmware does after any settings change) builds each
// interface's list again from the settings, and the MACs the daemon added
// are gone while it still holds their clients blocked. Linux shows such a
// restart to a program in sysfs: an interface taken down and up again
// counts more carrier changes (`carrier_changes`), one registered afresh
// (the driver module loaded again) has a new `ifindex`. Whenever either
// differs on one of the six interfaces from what its list was last filled
// for, and the interface is up (IFF_UP in `flags`), every MAC the daemon
// holds blocked is added to that list again (an add of a MAC the list holds
// changes nothing). An interface seen down is left until it is up: the
// driver builds its list as it comes up. Each interface is followed on its
// own, so one radio switched off for good keeps no other list waiting.
//
// A list is known filled only from an add made while its interface was up.
// The daemon starts knowing none filled (the blocks it takes back from its
// files may have been lost to a restart while no daemon ran, or to a
// reboot), so its first pass puts every blocked MAC on each list whose
// interface is up, and the others as each interface is up; so does the
// first block after none for an interface that is down at that block.
//
// Cost: nothing is read while no client is blocked (the state is then
// forgotten); while one is, two small files per interface and pass (three
// for an interface that changed), read with no process started.
// Single-threaded, as the rest of the daemon.
#pragma once

// Folder of the interfaces: "/sys/class/net"; only tests point it
// elsewhere.
extern const char *sys_net_dir;

// set_acl calls this before it adds a MAC: the first block after none
// takes the interfaces as they are (one down as not filled), so a restart
// right after the add is not missed.
void note_wifi_before_block();

// Once a pass: when a client or a station held without a slot is blocked,
// each interface that went down and up or was registered afresh since its
// list was last filled, and is up, gets every blocked client's MAC again,
// and every held station's (blocked flags and the state file stay as they
// are). A refused add is pending, as for set_acl.
void readd_blocks_after_wifi_restart();
