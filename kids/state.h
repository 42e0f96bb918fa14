// What the daemon keeps of a day across its own restarts and the router's
// reboots and power cuts: each client's count of today and whether the
// daemon put its MAC on the access lists.
//
// Two files, each written whole and renamed into place (files.h), read once
// at start-up after the conf files:
//   KIDS_DIR/state    (RAM: lives as long as the boot) the counts as the
//                     daemon holds them: finished seconds and the running
//                     period's monotonic start, so that a restarted daemon
//                     carries every period on; the blocked flags; when the
//                     day's counts began and when the usage file was last
//                     saved. Written at each event (a period starts or ends,
//                     a block, an unblock, a new day, a save, a command), never
//                     on a timer; neither data nor folder is synced.
//   STORE_DIR/usage   (flash: survives a power cut) counts and blocked flags.
//                     For a client online at a save it stores the count
//                     STORE_AHEAD seconds ahead, and saves again before the
//                     client's count comes within STORE_MARGIN of that: a
//                     power cut never gives counted time back, and one
//                     client online costs a save every 11 minutes. Also saved
//                     at once when a block is not stored yet, after a
//                     command, and exact at a clean stop; an unblock waits up
//                     to STORE_PERIOD. An idle router writes nothing. Data
//                     and folder are synced around the rename; a save that
//                     fails is reported once and tried again after a minute.
// Formats, one record a line, MACs in sorted order, no record for a client
// with nothing to keep:
//   state: ["Date=YYYY-MM-DD"] "Boot=ID DAYSINCE ATMIDNIGHT LASTSAVE",
//          then "MAC SECONDS BLOCKED [SINCE]" (SINCE: the running period's
//          start; SECONDS: the finished periods).
//   usage: ["Date=YYYY-MM-DD"], then "MAC SECONDS BLOCKED" (earlier
//          daemons wrote "MAC SECONDS"; read as not blocked).
// The date is the one the counts belong to (count_day); there is none while
// no set clock has given one. Only a state file of this boot is taken: one
// whose first or second line is "Boot=" with this boot's id (boot_id); any
// other (another boot's, empty, without the line, not ours) is passed over
// and the usage file read instead. Blocked flags, from either file, are put
// on the access lists again by the Wi-Fi watch (wifi_watch.h) in the first
// pass, whatever the interfaces did meanwhile. Records of MACs no slot
// stands for (a device under the rule for new devices has no conf file
// after a reboot) wait, are written back at each save, and are taken by
// the MAC's slot when it gets one the same day: its count, and its block
// (put on the lists at once). A line that is not a record is ignored whole
// and reported once on the console per file read; nothing in a file stops
// the daemon.
//
// All state is static and the process's own; one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kids.h"

// Folder of the usage file: "/etc/kidstimer", made once when missing. Only
// tests point it elsewhere, and the boot id's file.
extern const char *kids_store_dir;
extern const char *kids_boot_id_path;

constexpr uint32_t STORE_AHEAD = 720;   // seconds an online client's saved count runs ahead
constexpr uint32_t STORE_MARGIN = 60;   // saved again this long before the count reaches it
constexpr uint32_t STORE_PERIOD = 600;  // at most this long before an unblock is saved
constexpr uint32_t STORE_RETRY = 60;    // seconds between tries of a failing save
constexpr size_t DATE_SIZE = 16;        // "YYYY-MM-DD"

// This boot's id as restore_state() read it ("-" when the kernel tells
// none).
const char *this_boot();

// A date of local_date() as "YYYY-MM-DD".
void format_date(char *out, size_t size, int32_t date);

// One record line (trimmed, no line end): MAC, then 1 to 3 numbers that fit
// 32 bits (seconds, blocked flag "0" or "1", period start), each after a
// single blank, nothing else. Returns how many numbers (the missing ones are
// 0), or 0 for anything else (mac and values untouched).
int parse_state_record(const char *line, char mac[MAC_SIZE], uint32_t *used, int32_t *blocked,
                       uint32_t *since);

// Today's seconds of rec at now_mono: the finished periods and the running
// one.
uint32_t used_today(const ClientRecord &rec, uint32_t now_mono);

// Reads the files into the table and count_day (see above). Records of
// MACs that have no slot wait for one.
void restore_state(uint32_t now_mono);

// Before a pass: removes the waiting MACs the previous run of this boot had
// on the access lists from them (their records still wait).
void settle_lists();

// A slot new to the table (load_conf_file()) takes the waiting record of
// its MAC, if the day it belongs to goes on: its count, and its block
// (set_acl). Nothing before restore_state().
void take_waiting_record(ClientRecord &rec);

enum class SaveWhen {
    due,    // the state file if it changed; the usage file when due
    state,  // the state file only, if it changed
    now,    // both, each if it changed (after a command)
    stop,   // both, the usage file with exact counts (a clean stop)
};
// Writes the files as `when` says, at monotonic second now_mono. Does
// nothing before restore_state().
void save_state(uint32_t now_mono, SaveWhen when);

// save_state(SaveWhen::state) now: for set_acl, before its first add and
// after its last delete.
void save_state_now();
