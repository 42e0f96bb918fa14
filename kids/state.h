// What the daemon keeps of a day across its own restarts and the router's
// reboots: each client's used seconds of today and whether the daemon put
// its MAC on the access lists.
//
// Two files of one format, each written whole and renamed into place
// (files.h), read once at start-up after the conf files:
//   KIDS_DIR/state      counts and blocked flags. Lives as long as /tmp (a
//                       daemon restart); written when a value changed, at
//                       most once a minute, and at once when a block or an
//                       unblock begins or ends.
//   STORE_DIR/usage     counts only, on the router's persistent storage (a
//                       reboot, a power cut); written when a count changed,
//                       at most once every STORE_PERIOD seconds, and at a
//                       clean stop. After a reboot the access lists start
//                       empty, and so do the blocked flags.
// Format: the line "Date=YYYY-MM-DD" (the local date the counts belong to),
// then one record a line, MACs in sorted order: "MAC SECONDS BLOCKED" in the
// state file, "MAC SECONDS" in the usage file; a client with nothing to keep
// has no record, and a file with no record is empty. A count of another day
// is not taken (midnight still gives a fresh allowance); a blocked flag is
// taken whatever the date, since the access lists do not change at
// midnight. A line that is not a record is ignored whole and reported once
// on the console per file read; nothing in a file stops the daemon.
//
// All state is static and the process's own; one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kids.h"

// Folder of the usage file: "/etc/kidstimer", made when missing. Only tests
// point it elsewhere.
extern const char *kids_store_dir;

constexpr uint32_t STATE_PERIOD = 60;   // seconds between state file writes
constexpr uint32_t STORE_PERIOD = 600;  // seconds between usage file writes
constexpr size_t DATE_SIZE = 16;        // "YYYY-MM-DD"

// The local date of tm as "YYYY-MM-DD".
void format_date(char *out, size_t size, const struct tm &tm);

// One record line (trimmed, no line end): MAC, used seconds and, when
// with_blocked, the blocked flag ("0" or "1"), each after a single blank,
// nothing else. false for anything else (mac, used, blocked untouched).
bool parse_state_record(const char *line, bool with_blocked, char mac[MAC_SIZE],
                        uint32_t *used, int32_t *blocked);

// Today's seconds of rec at now_mono: the finished periods and the running
// one.
uint32_t used_today(const ClientRecord &rec, uint32_t now_mono);

// Reads the state file, or the usage file when there is no state file, into
// the table: used_seconds of today's records (online_since = 0, the period
// starts again when the client is next seen), blocked of the state file's
// records. A blocked MAC that has no slot any more is kept for
// release_orphans(). Remembers what the files hold, so that nothing is
// written until a value changes. today: format_date() of now.
void restore_state(const char *today, uint32_t now_mono);

// Removes the MACs of the previous run that no client of the table stands
// for any more from the access lists (set_acl); then forgets them. For the
// first pass.
void release_orphans();

enum class SaveWhen {
    due,        // each file when it changed and its period has passed
    state_now,  // the state file now if it changed; the usage file when due
    all_now,    // both files now, each if it changed
};
// Writes the files as `when` says; today and now_mono as for the pass that
// just ended. Does nothing before restore_state().
void save_state(const char *today, uint32_t now_mono, SaveWhen when);

// save_state(SaveWhen::state_now) with the local date and monotonic clock of
// now: for set_acl, before its first add and after its last delete.
void save_state_now();
