// The kidsconf lock: one `kids save` or `kids load` at a time.
//
// A save chooses the section of a new client (the first index without a
// MAC) and then writes its options one by one; two saves at once would
// choose the same section and mix or lose clients. So each run takes an
// exclusive flock on the lock file before it first reads kidsconf and keeps
// it until the process ends: runs at once end as one after the other.
//
// The lock file is opened without following a symlink, close-on-exec (no
// program started holds it), and made readable by root only, so that no
// other user can hold it and keep the commands waiting.
#pragma once

inline constexpr const char KIDS_LOCK_FILE[] = "/var/lock/kids.lock";

// Takes the lock at path, waiting as long as another process holds it. A
// lock file that cannot be made or locked is reported on standard error and
// the run goes on without it.
void kids_lock_hold(const char *path);
