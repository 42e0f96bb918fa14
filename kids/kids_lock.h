// kids' two locks, both on lock files of common/lock_file.h (0600, never
// through a symbolic link, held on a close-on-exec descriptor until the
// process ends).
//
// The kidsconf lock: one `kids save` or `kids load` at a time. A save
// chooses the section of a new client (the first index without a MAC) and
// then writes its options one by one; two saves at once would choose the
// same section and mix or lose clients. So each run takes an exclusive flock
// on the lock file before it first reads kidsconf and keeps it until the
// process ends: runs at once end as one after the other.
//
// The daemon lock: one daemon at a time. Two daemons would send every block
// twice and take turns writing the status and state files with counts of
// their own. The daemon takes it before it detaches, so that a refusal
// reaches its caller, and keeps it through the fork (a flock belongs to the
// open file, which the detached child shares) for its life. The file holds
// the running daemon's pid.
#pragma once

inline constexpr const char KIDS_LOCK_FILE[] = "/var/lock/kids.lock";
inline constexpr const char KIDS_PID_FILE[] = "/var/run/kids.pid";

// How long a second daemon waits for the first to end, as after
// `killall kids; kids`.
inline constexpr int DAEMON_LOCK_WAIT_SECONDS = 10;

// Takes the daemon lock at path, waiting while another process holds it,
// for wait_seconds (whole seconds of the monotonic clock, so up to one
// more). false when it stayed held: "kids: already running as
// pid N" (N from the file; without one readable, "kids: already running")
// is then on standard error. A lock file that cannot be used is reported
// and the daemon runs without it (true), as save and load do.
bool hold_daemon_lock(const char *path = KIDS_PID_FILE,
                      int wait_seconds = DAEMON_LOCK_WAIT_SECONDS);
// Writes this process's pid into the held lock file (nothing when none is
// held). Called once the daemon has detached: its pid is then final.
void record_daemon_pid();
