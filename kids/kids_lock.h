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
// open file, which the detached child shares) for its life. It is two lock
// files, both taken whenever they can be used: /var/run/kids.pid and, in the
// daemon's own folder, .kids.pid. Either alone keeps a second daemon out, so
// an odd file at one of the names (a link, a missing /var) neither lets a
// second daemon in beside one that holds the other, nor keeps the router
// without a daemon. Each file holds the running daemon's pid.
#pragma once

inline constexpr const char KIDS_LOCK_FILE[] = "/var/lock/kids.lock";
inline constexpr const char KIDS_PID_FILE[] = "/var/run/kids.pid";
inline constexpr const char KIDS_SECOND_PID_FILE[] = "/tmp/kidstimer/.kids.pid";

// How long a second daemon waits for the first to end, as after
// `killall kids; kids`.
inline constexpr int DAEMON_LOCK_WAIT_SECONDS = 10;

// Takes the daemon lock: path, then second, each one that can be used,
// waiting while another process holds it, for wait_seconds in all (whole
// seconds of the monotonic clock, so up to one more). false when one stayed
// held: "kids: already running as pid N" (N from that file; without one
// readable, "kids: already running") is then on standard error. A lock file
// that cannot be used is reported on standard error and the other holds the
// lock alone ("kids: one daemon kept by SECOND alone" when that is second);
// when neither can be used the daemon is refused: "kids: no lock file keeps
// a second daemon out, not started", false.
bool hold_daemon_lock(const char *path = KIDS_PID_FILE, const char *second = KIDS_SECOND_PID_FILE,
                      int wait_seconds = DAEMON_LOCK_WAIT_SECONDS);
// Writes this process's pid into the held lock files (nothing when none is
// held). Called once the daemon has detached: its pid is then final.
void record_daemon_pid();
