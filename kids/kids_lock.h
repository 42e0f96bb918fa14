// The kidsconf lock: one `kids save` or `kids load` at a time.
//
// A save chooses the section of a new client (the first index without a
// MAC) and then writes its options one by one; two saves at once would
// choose the same section and mix or lose clients. So each run takes an
// exclusive flock on the lock file before it first reads kidsconf and keeps
// it until the process ends: runs at once end as one after the other.
//
// The lock itself: common/lock_file.h.
#pragma once

inline constexpr const char KIDS_LOCK_FILE[] = "/var/lock/kids.lock";
