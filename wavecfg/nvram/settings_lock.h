// The settings lock: one wavecfg at a time changes the settings blocks.
//
// The store reads a block's names once, when it loads the block, and the
// per-SSID list fields are rewritten element by element against what the
// store knows. Two wavecfg runs that change the same block at once would
// write over each other's elements. So a run takes an exclusive flock on the
// lock file before its first load or clear of a block (and `default` before
// it has ralink_init clear them) and keeps it until the process ends: runs
// that change the blocks follow one another whole, as `uci` does per
// package. Runs that never use the store never wait.
//
// The lock file descriptor is close-on-exec: programs the run starts (and
// daemons they leave behind) never hold it. The file is the user's own, mode
// 0600, so no other user can open it to hold the lock; it is never reached
// through a symbolic link.
#pragma once

// The router's lock file.
inline constexpr const char SETTINGS_LOCK_FILE[] = "/var/lock/wavecfg.lock";

// Makes settings_lock_hold() take the lock at `path` (null: never). The
// program sets it at start; code built into tests leaves it unset.
void settings_lock_use(const char *path);

// Takes the lock unless this process holds it already; waits as long as
// another process holds it. A lock file of this user with another mode is
// set to 0600. A lock file that cannot be made or locked, a symbolic link,
// and anything but a plain file of this user are reported on standard error
// and the run goes on without the lock.
void settings_lock_hold();
