// Whole runs serialised by an exclusive flock on a lock file.
//
// The lock is taken on a descriptor that stays open, close-on-exec, until the
// process ends: programs the run starts (and daemons they leave behind)
// never hold it. The file is the user's own, mode 0600, so that no other
// user can open it to hold the lock and keep every run waiting; it is never
// reached through a symbolic link, which could make or lock a file
// elsewhere.
#pragma once

// Takes the lock at path, waiting as long as another process holds it; makes
// the folder that holds it when that is missing (one level). A lock file of
// this user with another mode is set to 0600. A lock file that cannot be
// made or locked, a symbolic link, and anything but a plain file of this user
// are reported on standard error; the run goes on without the lock. true
// when the lock is held.
bool lock_file_hold(const char *path);

// The same lock file opened, checked and made as lock_file_hold() does, but
// not locked: the descriptor (close-on-exec), or -1 after a report on
// standard error. For callers that lock it their own way (flock with
// LOCK_NB) and keep it open for the process's life.
int lock_file_open(const char *path);
