// Blocks that outlive a restart of the Wi-Fi driver.
//
// The driver's access lists are run-time lists: a restart of the Wi-Fi
// (which the firmware does after any settings change) builds each
// interface's list again from the settings, and the MACs the daemon added
// are gone while it still holds their clients blocked. Linux shows such a
// restart to a program in sysfs: an interface taken down and up again
// counts more carrier changes (`carrier_changes`), one registered afresh
// (the driver module loaded again) has a new `ifindex`. Whenever either
// differs on one of the six interfaces from what the daemon last saw, every
// MAC it holds blocked is added to all six lists again (an add of a MAC the
// list holds changes nothing). A pass that falls inside a restart sees the
// interfaces go down, adds in vain, and adds again once they are up.
//
// Cost: nothing is read while no client is blocked (the state is then
// forgotten); while one is, two small files per interface and pass, read
// with no process started. Single-threaded, as the rest of the daemon.
#pragma once

// Folder of the interfaces: "/sys/class/net"; only tests point it
// elsewhere.
extern const char *sys_net_dir;

// set_acl calls this before it adds a MAC: the first block after none
// takes the interfaces as they are, so a restart right after the add is
// not missed.
void note_wifi_before_block();

// Once a pass: when a client is blocked and an interface went down and up
// or was registered afresh since the last look, each blocked client's MAC
// is added to all six lists again (its blocked flag and the state file stay
// as they are).
void readd_blocks_after_wifi_restart();
