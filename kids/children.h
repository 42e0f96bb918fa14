// Children: one allowance, one schedule and one count shared by all the
// devices of a child, and the parent's levers (pause, resume, extra time).
//
// Where they come from. kidsconf sections of type "child", named by the
// parent (letters, digits and '_', at most CHILD_NAME_LEN characters):
//   config child 'lena'
//   	option Name 'Lena'
//   	option Enabled '1'            missing: 1; 0: blocked ("removed")
//   	option TimerEnabled '1'       missing: 0, masked by global_timer_on
//   	option TimerLimit '1:30'      every day's allowance, "H:MM" 0:00..24:00
//   	option TimerLimit6 '3:00'     optional, replaces it on that weekday (0 = Sunday)
//   	option ScheduleEnabled '1'    missing: 0, masked by global_schedule_on
//   	option Schedule0 '0,0,...'    24 values "0"/"1" joined by commas; missing: no hour
//   	list MAC 'a4:83:e7:5b:0c:02'  up to CHILD_DEVICES, any letter case
// The section names come from the kidsconf file itself (kids_conf_path):
// the UCI utility library reads options but names no section; the options
// are then read through it as "kidsconf.NAME.OPTION", staged changes
// included. read_children() runs at start-up and on SIGUSR1, after the
// global flags. A section whose name is not of that form is told and
// passed over (no command could name it).
//
// Bad input never gives more time: each option that cannot be read is
// taken at its strictest and told once on the console (again only after a
// read that found it good): a switch other than "0"/"1" is on (Enabled:
// off); a limit that is not H:MM up to 24:00 is 0:00, no time; a schedule
// row of another form allows no hour of its day. A MAC that is not
// well-formed, one past the CHILD_DEVICES-th, and one an earlier child
// already lists are told and passed over: a device belongs to the first
// child that lists it.
//
// The one question of the pass. For each device the pass asks
// child_of(rec): -1, its own record decides (conf file, client section,
// held under the new-device rule) as ever; otherwise that child does, and
// the device's own record, file and section stay as they are, to apply
// again when the parent takes it out of the child. A held device listed in
// a child is set up by that: it follows the child.
//
// One count. A child's count is the time during which at least one member
// is online, counted once: the pass keeps it in the child's ClientRecord
// (used_seconds, online_since), a period running while any member is
// connected and the child's timer is on. The child
// is allowed while Enabled, in a schedule hour, not paused, and (timer on)
// its count is below the day's allowance plus today's extra time; while
// it is not, every member is on all six access lists within the pass; when
// it is allowed again every member comes off. The members' own counts do
// not run while they follow a child.
//
// What is kept, and where. The levers live in flash, in STORE_DIR/
// child_levers: "NAME PAUSE EXTRA DATE" a line for each child with a pause
// or extra time, then for each device in no child with one (NAME its MAC
// in lower case; see DeviceLever), PAUSE 0 (none), 1 (until resume) or the
// wall-clock second its pause ends, EXTRA minutes given for the local date
// DATE (they count only while count_day has that date, so a new day,
// forward only, drops them). A pause with an end stays in force while the clock is not set
// (before KIDS_CLOCK_FLOOR): a power cut never lifts a pause.
// The children's counts are kept in flash beside the usage file (state.h):
// STORE_DIR/child_usage, "Date=YYYY-MM-DD" (none while no set clock gave
// the counts a date), then "NAME SECONDS" a line for each child with a
// count, written whole and synced: STORE_AHEAD seconds ahead for a child
// online, again before its count comes within STORE_MARGIN of that, at a
// new day, and exact at a clean stop; an idle router writes nothing. As the
// clients' state file does, KIDS_DIR/child_state (RAM) holds the counts as
// the daemon has them: "Boot=ID", ["Date=YYYY-MM-DD"], then "NAME SECONDS
// SINCE" (SINCE: the running period's monotonic start, 0: none), written
// when a line changes (a period starts or ends, a new day, a reread), never
// on a timer. At start-up the file of this boot is read, else the one in
// flash; the pass takes the counts once count_day has their date (at once
// when they have none: saved before the clock was set), and a running
// period goes on. A power cut never gives time back, a crash or a kill
// takes none.
//
// The levers. `kids pause CHILD [MINUTES]`, `kids resume CHILD` and
// `kids extra CHILD MINUTES` (CHILD: a section name, or the MAC of a device
// in no child, for that device alone under its own record) run under the
// kidsconf lock (kids_lock.h), so that concurrent commands are taken one
// after the other, and rewrite the levers file whole, synced; a running daemon takes
// it in its next pass (one stat a pass), one started later at its first.
// Status 0 when recorded; else a one-line message on standard error,
// status 1, nothing written (see lever_command()).
//
// Status. KIDS_DIR/children, one JSON object a line per child in kidsconf
// order, written whole and renamed into place when a line changed; no file
// while there was never a child section.
//
// All state is static and the process's own; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "kids.h"

constexpr int MAX_CHILDREN = 32;
constexpr int CHILD_DEVICES = 16;
constexpr size_t CHILD_NAME_LEN = 32;

struct Child {
    char section[CHILD_NAME_LEN + 1];  // the kidsconf section name
    // The child's settings and count in a client's record: name, valid
    // (Enabled), timer_on and schedule_on (effective), schedule,
    // limit_minutes (TimerLimit), used_seconds, online_since,
    // was_connected, blocked. mac is empty.
    ClientRecord rule;
    int32_t day_limit[WEEKDAYS];  // minutes on that weekday; -1: TimerLimit
    int32_t extra_minutes;        // extra time given for extra_date
    int32_t extra_date;           // local date (local_date()) it was given for
    uint32_t pause;               // 0: none; 1: until resume; else its end (wall second)
    int32_t device_count;
    uint8_t devices[CHILD_DEVICES][6];
    uint32_t told;  // bad options told on the console (CHILD_TOLD_* bits)
    uint32_t stored;    // the count as the usage file of the children holds it
    uint32_t restored;        // the count read at start-up, for restored_date
    uint32_t restored_since;  // and its running period's start (this boot's file)
    // What the last pass decided (update_children()).
    int32_t reason;      // CHILD_ALLOWED: allowed; else why not
    uint32_t used;       // today's seconds, the running period included
    uint32_t remaining;  // of the day's allowance and extra time, in seconds
    int32_t online;      // a member was connected
};

// Why a child is not allowed; the status file's words in this order.
enum : int32_t { CHILD_ALLOWED, CHILD_REMOVED, CHILD_SCHEDULE, CHILD_LIMIT, CHILD_PAUSED };

// Bits of Child::told: the options below, then TimerLimit0..6 and
// Schedule0..6 from the given bit on.
enum : uint32_t {
    CHILD_TOLD_ENABLED = 1u << 0,
    CHILD_TOLD_TIMER = 1u << 1,
    CHILD_TOLD_SCHEDULE_ON = 1u << 2,
    CHILD_TOLD_LIMIT = 1u << 3,
    CHILD_TOLD_MAC = 1u << 4,       // a MAC not well-formed, or one too many
    CHILD_TOLD_TWICE = 1u << 5,     // a MAC an earlier child lists
    CHILD_TOLD_DAY_LIMIT = 1u << 6,  // + weekday
    CHILD_TOLD_ROW = 1u << 13,       // + weekday
    CHILD_TOLD_SLOT = 1u << 20,      // a device the full table had no slot for
};

extern Child children[MAX_CHILDREN];
extern int child_count;

// The kidsconf file the section names are read from: "/etc/config/kidsconf".
// Only tests point it elsewhere.
extern const char *kids_conf_path;

// A section name a child may have: 1 to CHILD_NAME_LEN letters, digits
// and '_', not digits alone (the client sections' names).
bool child_name_ok(const char *name);

// "H:MM" (hours 0-24, minutes two digits, at most 24:00), blanks around
// it allowed: minutes, or -1 for anything else (the caller's strictest).
int32_t parse_child_limit(const char *text);

// A schedule row of exactly 24 values "0" or "1" joined by commas into
// row; false (row all 0: no hour allowed) for anything else but "" (false
// too, the row all 0, but not a bad value: the caller tells apart).
bool parse_child_row(int8_t row[HOURS], const char *text);

// The child sections of kidsconf into children[] and child_count, in the
// file's order (at most MAX_CHILDREN), under the global flags as they are
// now. Counts, extra time and pauses of children that keep their section
// name are kept; a child whose section went is forgotten. Returns how many
// messages were told on the console in this read (none without tell).
int read_children(bool tell = true);

// Every device the children list is known to the daemon, after
// read_children() and scan_conf_files() (start-up, SIGUSR1): one with no
// record gets one as a new station under allow would (id -1, valid, no
// limit, no schedule), in memory only (for_child: no conf file is written),
// taking the day's count and block its MAC has waiting (state.h) and its
// list state when it was held without a slot. It then follows its child on
// every layer and is counted when it sends or associates. A record made so
// that no child lists any more is let go (off the lists, its slot free), as
// if it had never been listed; one that got a conf file meanwhile stays. A
// device the full table has no slot for is told on the console, once until
// a read finds a slot for all of its child's devices, and is left to the
// station scan as before; no record is dropped for it. Returns how many
// were told.
int take_in_members();

// The child whose device list holds the station address mac, or -1.
int child_of_station(const uint8_t mac[6]);
// The child rec follows, or -1 (its own record decides).
int child_of(const ClientRecord &rec);
// The child whose section name is name (case as written), or -1.
int find_child(const char *name);
// The allowance of child c on weekday (0 = Sunday): its day's limit, or
// TimerLimit.
int32_t child_limit(const Child &c, int weekday);

// ---- the pass ----------------------------------------------------------------

// The child each slot follows in this pass (-1: its own record decides),
// asked once per slot by update_children().
extern int8_t slot_child[MAX_CLIENTS];

// Before the per-client steps, count_day already moved on (new_day: it
// changed in this pass; now: the wall clock): each slot's child, then each
// child's count (the time any member is connected, while its timer is on)
// and decision. While the clock is not set, or reads a date ahead not yet
// taken, the schedule is not judged: a child keeps its decision unless
// Enabled 0, a pause or a used-up allowance blocks it. A pause with an end
// ends once a set clock reaches it.
void update_children(const int connected[MAX_CLIENTS], const PassClock &clock, bool new_day,
                     time_t now);

// In place of enforce_client() for a slot that follows child c: rec's own
// running period dropped (its day's count starts afresh on a new day, but
// does not run), rec on the six lists when c is not allowed, off them when
// it is. The usage is the child's.
ClientUsage follow_child(ClientRecord &rec, const Child &c, int connected, bool new_day);

// The allowance of c today in minutes (the day's limit, and extra time
// given for count_day's date).
int32_t child_allowance(const Child &c, int weekday);

// KIDS_DIR/children, when a child's line changed: one JSON object a line
// per child in kidsconf order (nothing when there is no child section),
// written whole and renamed into place.
void publish_children(const PassClock &clock);

// The children's state file when a line changed, and their usage file at
// monotonic second now_mono when due (exact: the counts as they are, at a
// clean stop). Nothing while there is no child.
void save_children(uint32_t now_mono, bool exact);
// The children's state file of this boot, else their usage file, after
// read_children() and restore_state(): the counts are taken by the pass
// once count_day has the file's date (a count is never lowered by it), and
// forgotten once count_day has another.
void restore_children();

// ---- the levers --------------------------------------------------------------

// The parent's levers of each child, kept in flash (STORE_DIR/child_levers,
// written whole and synced): "NAME PAUSE EXTRA DATE" a line, for children
// with a pause or extra time, then for devices, NAME their MAC in lower
// case. Only the commands write it.
constexpr int32_t MAX_LEVER_MINUTES = 24 * 60;

// The levers of a device in no child, for its own record: a pause blocks
// it as a schedule hour does (on a clock not set too); extra time given for
// count_day's date adds to its day's limit when it has one (a limit of 0:00
// is no limit). A device in a child has no levers of its own: its line is
// passed over when the file is read, and the next command writes the file
// without it (taken out of the child before that, the device finds its
// levers again). At most MAX_DEVICE_LEVERS devices; a command drops those
// with neither a pause in force nor extra time of today.
struct DeviceLever {
    char mac[MAC_TEXT_LEN + 1];
    uint32_t pause;         // as Child::pause
    int32_t extra_minutes;  // as Child::extra_minutes
    int32_t extra_date;     // as Child::extra_date
};
constexpr int MAX_DEVICE_LEVERS = 32;
extern DeviceLever device_levers[MAX_DEVICE_LEVERS];
extern int device_lever_count;

// The lever of the lower-case MAC text mac, or null.
DeviceLever *device_lever(const char *mac);
// rec's limit of today: limit_minutes, and the extra time of its lever for
// count_day's date when that limit is not 0.
int32_t own_limit(const ClientRecord &rec);
// A pause with an end ends once a set clock (now) reaches it; whether one
// is in force.
bool pause_holds(uint32_t &pause, time_t now);

// `kids pause CHILD [MINUTES]`, `kids resume CHILD`, `kids extra CHILD
// MINUTES`: word, then the words after it. The caller holds the kidsconf
// lock. Returns the exit status: 0 when recorded; 1 with a one-line message
// on standard error and nothing written for a wrong count of words, an
// unknown CHILD (neither a section name nor a well-formed MAC), the MAC of
// a device in a child (the message names the child), a device past
// MAX_DEVICE_LEVERS, MINUTES that is not 1 to 1440, a timed pause or extra
// time while the wall clock is not set, or a file that cannot be written.
int lever_command(const char *word, int argc, char **argv);

// The levers file into children[] when it changed since the last call (a
// stat a call), or again: the pass calls it before update_children(), a
// reload after read_children().
void take_levers(bool again = false);
