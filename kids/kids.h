// kids, the parental-control daemon: client table, conf files, enforcement
// at the Wi-Fi access list, and the kidsconf save/load.
//
// Ownership: every piece of state here is a fixed static table owned by the
// process (client_table, interface_names, the global flags); nothing is
// allocated. Functions are not reentrant and run on the one thread of the
// process. MAC texts that reach the table, a file name or a command line are
// always well-formed (mac_well_formed()); operations given another text skip
// it. A MAC names one client whatever its letter case: the table, the conf
// file names and every file the daemon writes hold it in lower case, and
// every lookup compares without regard to case.
//
// The update pass itself (station scan, status file, publication) lives with
// the daemon; it calls update_clients() with the pass's connected[] and a
// reporter that does the lease lookup and writes the status line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---- client table and conf files -------------------------------------------

constexpr int MAX_CLIENTS = 100;
constexpr size_t MAC_SIZE = 30;   // room of ClientRecord::mac
constexpr size_t TEXT_SIZE = 100;  // type, host, name
constexpr size_t IP_SIZE = 22;
constexpr int WEEKDAYS = 7;
constexpr int HOURS = 24;
constexpr size_t LINE_SIZE = 4096;  // conf and settings file lines
constexpr size_t ROW_TEXT_SIZE = HOURS * 5;  // 24 values of up to "-128" and commas

struct ClientRecord {
    int32_t id;  // kidsconf section index; -1: discovered here, or deleted
    char mac[MAC_SIZE];
    char type[TEXT_SIZE];
    char host[TEXT_SIZE];
    char name[TEXT_SIZE];
    char ip[IP_SIZE];
    int32_t limit_minutes;
    uint32_t used_seconds;  // today's use, without the running period
    uint32_t online_since;  // monotonic second the running period began; 0: none
    int32_t timer_on;       // effective: own switch AND global_timer_on
    int32_t schedule_on;    // effective: own switch AND global_schedule_on
    int8_t schedule[WEEKDAYS][HOURS];  // [weekday 0 = Sunday][hour]; nonzero: allowed
    int32_t was_connected;
    int32_t valid;    // 0: removed, always blocked
    int32_t free;     // 1: slot free
    int32_t blocked;  // 1 while the MAC is on the access list
    // Interfaces (bit i: interface_names[i]) whose list did not take the
    // last add (blocked) or delete (not blocked): tried again each pass.
    int32_t acl_pending;
    // Monotonic second of the last pass that saw it associated, or of the
    // first pass of this run that had it in the table; 0: not yet.
    uint32_t last_seen;
    // The conf file's own TimerOn= switch, before the global flag masks it.
    int32_t timer_own;
    // mac as six bytes (set_client_mac()); mac_ok 0: mac is not a
    // well-formed MAC (a free slot), and no station matches the slot.
    uint8_t mac_bytes[6];
    uint8_t mac_ok;
    // What it sends through the router, as the firewall layer's minute
    // look last read it: TRAFFIC_* bits and the byte count (firewall.h).
    uint8_t traffic;
    // 1: made in memory for a device a child lists, which had no record
    // (take_in_members(), children.h): a reread of the conf files leaves it
    // as it is, and it is let go once no child lists it. A conf file loaded
    // for it clears the mark.
    uint8_t for_child;
    uint32_t sent;
};

extern ClientRecord client_table[MAX_CLIENTS];
extern int32_t global_timer_on;
extern int32_t global_schedule_on;

// The parent's rule for a station seen for the first time
// (kidsconf.global.global_NewDevices, global_NewDeviceLimit):
//   allow  the default conf file: no limit, no schedule, valid;
//   limit  the default conf file with the timer on and the rule's limit;
//   hold   the default conf file with valid 0: blocked until the parent sets
//          it up, and blocked even without a slot when the table is full.
// Under limit and hold a device never set up and not seen for a day gives
// its slot back.
enum NewDevices : int32_t { NEW_ALLOW = 0, NEW_LIMIT = 1, NEW_HOLD = 2 };
extern int32_t global_new_devices;
extern int32_t global_new_device_limit;  // minutes, for NEW_LIMIT
// The rule's word, "allow", "limit" or "hold" in any letter case, up to the
// end of text or a blank, blanks before it skipped. No word at all (a
// missing option) is allow; any other word sets *bad and is hold, the
// strictest: a parent who typed something meant to protect.
int32_t parse_new_devices(const char *text, bool *bad);
// The rule's limit in minutes: "H:MM" from 0:01 to 24:00, blanks around it
// skipped. Anything else sets *bad and is read as the strictest of what it
// may mean: a bare number as minutes, minutes over 59 carried into the
// hours; then whatever is not an allowance from 0:01 to 24:00 (no number,
// a sign, 0:00, more than a day) as 0:01, the least that still blocks.
int32_t parse_new_device_limit(const char *text, bool *bad);
// The rule and its limit from kidsconf's two options (word, limit), or from
// the global settings file's "NewDevices=" value (word; limit null: "WORD"
// or "limit H:MM"). A bad word or limit is told on the console, the same
// one once until a good one is read: "kids:new_devices:LINE:
// global_NewDevices 'X' read as hold" (global_NewDeviceLimit, or
// NewDevices for the file, with the rule as read: "limit 0:30").
void read_new_devices(const char *word, const char *limit, int32_t *rule, int32_t *minutes);
// The global settings file's line of the rule, with its line end: "" for
// allow, "NewDevices=hold\n", "NewDevices=limit H:MM\n".
void format_new_devices_line(char *out, size_t size, int32_t rule, int32_t limit);
// The record of a default conf file under rule into rec; the SetTime text
// it is written with (null: rec's limit, for conf_file_text()).
const char *default_conf_record(ClientRecord &rec, int32_t rule, int32_t limit);
// The default conf file of mac (lower case, well-formed) under rule into
// out; its length, or 0 when it does not fit.
size_t default_conf_text(char *out, size_t size, const char *mac, int32_t rule, int32_t limit);
// A day on the monotonic clock: a device never set up and not seen that long
// gives its slot back.
constexpr uint32_t NEW_DEVICE_KEEP = 24 * 3600;
// The give-back decision, the file aside: under limit or hold, a slot in use
// with id -1, not connected in this pass and last seen a whole day before
// now_mono.
bool slot_due_back(const ClientRecord &rec, int connected, uint32_t now_mono, int32_t rule);
// The conf file of mac holds byte for byte a default conf file the daemon
// writes under hold, or under limit with the rule's limit now: nobody has
// set the device up.
bool conf_file_untouched(const char *mac);
// The most MACs the daemon keeps on each access list for held strangers and
// the family's blocks together (a build setting; keep it at or below the
// driver's list capacity, less the entries the settings put there): before
// a MAC is added past it, the held stranger seen longest ago is dropped,
// off the lists, so that a family's block always fits. Blocks of clients
// the parent set up are never dropped, and are added past the bound when no
// stranger is left to drop.
#ifndef KIDS_ACL_BOUND
#define KIDS_ACL_BOUND 64
#endif
// Held strangers, oldest first, dropped until fewer than KIDS_ACL_BOUND
// MACs other than mac are on the lists (or being taken off them). A held
// stranger: a station held without a slot, or under hold a client nobody
// set up (id -1, Valid=0, its conf file the default one): a dropped client
// gives its slot back.
void make_room_on_lists(const char *mac);
// Under hold, a station the full table has no slot for: on the access lists
// from its first pass (one block, not one a pass) until it gets a slot, has
// not been seen for a day, or is dropped for room; then off the lists.
void hold_station(const char *mac, uint32_t now_mono);
// rec (a new slot) was held without a slot: it takes the held station's
// list state (blocked, pending), which is forgotten; false when rec.mac was
// not held.
bool claim_held_station(ClientRecord &rec);
// Whether any station is held without a slot (or its delete is pending).
bool any_held();
// The add of every station held without a slot once more on interface i,
// as acl_add_again.
void held_add_again(int i);
// fn(mac) for every station held without a slot that is blocked.
void each_held_block(void (*fn)(const char *mac));
// The client off the lists (a delete left pending is kept with the held
// stations and tried again), its slot zeroed and free; the conf file is the
// caller's.
void release_slot(ClientRecord &rec);
// After the station scan: access-list commands pending tried again
// (retry_acl), last_seen of the connected clients (and of those new to this
// run), the held stations released when the rule is no longer hold or they
// were not seen for a day, and the slots of devices never set up and not
// seen for a day given back.
void tend_new_devices(const int connected[MAX_CLIENTS], uint32_t now_mono);

// Folder of the conf files, global_settings, kids_command, the status file
// and the state file: "/tmp/kidstimer". Only tests point it elsewhere. Must not hold
// characters special to the shell (it is put into shell command lines).
extern const char *kids_dir;

// The MAC of a kidsconf section that has none; its conf file is never
// scanned.
inline constexpr char ZERO_MAC[] = "00:00:00:00:00:00";

// Six pairs of hex digits joined by colons, nothing else.
constexpr size_t MAC_TEXT_LEN = 17;
bool mac_well_formed(const char *mac);
// The first MAC_TEXT_LEN characters of text have that form (what follows
// does not matter).
bool mac_text_at(const char *text);
// A well-formed mac in lower case into out; false (out untouched) for any
// other text.
bool mac_lower(char out[MAC_TEXT_LEN + 1], const char *mac);

// Every slot zeroed, then free = 1.
void clear_client_table();
// First slot whose mac equals mac but for letter case, or -1.
int find_client(const char *mac);
// rec.mac = mac (MAC_SIZE at most), and its six bytes when well-formed.
void set_client_mac(ClientRecord &rec, const char *mac);
// mac as six bytes into out; false (out untouched) when it is not
// well-formed.
bool mac_bytes_of(uint8_t out[6], const char *mac);
// The text of six bytes of a MAC into out, in lower case as "%02x:..."
// writes it.
void mac_text(char out[MAC_TEXT_LEN + 1], const uint8_t mac[6]);
// First slot whose MAC is the station address mac (six bytes), or -1.
int find_station(const uint8_t mac[6]);
// Parses one conf file into the table: slot index, or -1 (not a regular
// file, no well-formed "MAC=" first line, table full, or a line of the
// format missing: a file caught while being written, which changes
// nothing). The MAC is kept in lower case. A line longer than LINE_SIZE - 1
// characters is passed over whole. An existing record whose name, limit,
// own timer switch or valid changes starts the day afresh; the global
// timer flag switching its timer off or on keeps the count.
int load_conf_file(const char *path);
// Loads every KIDS_DIR/*.conf (sorted, all-zero MAC skipped); slots whose
// file is gone become removed: valid = 0, used_seconds = online_since = 0.
// A client whose file is there but does not load (caught while rewritten)
// stays as it was, and so does one made for a child's device (for_child).
void scan_conf_files();
// KIDS_DIR/MAC.conf of the record, or of a new station with default values,
// named and filled with the MAC in lower case. Nothing is written for a MAC
// that is not well-formed; a file that cannot be written whole (full file
// system) leaves the previous one as it was.
void write_conf_file(const ClientRecord &rec);
// The conf file of rec, named by mac (lower case, well-formed), into out:
// its length, or 0 when it does not fit. set_time is the SetTime value as
// written; null: rec's limit as format_limit() writes it.
constexpr size_t CONF_TEXT_SIZE = 1152;  // fits a 99-character name and rows of "-128"
size_t conf_file_text(char *out, size_t size, const char *mac, const ClientRecord &rec,
                 const char *set_time);
void write_default_conf_file(const char *mac);
// Global flags from KIDS_DIR/global_settings; a missing file or a value
// that is not a number leaves a flag as it was.
void read_global_settings();
// Removes one trailing '\n', then all trailing blanks and tabs.
void trim_line_end(char *line);
// Values shared by the conf files and kidsconf.
// The client's own switch masked by the global flag (0 while that is 0).
int32_t effective_switch(int32_t global_flag, int32_t own);
// "H:M" as minutes, either part missing counting 0 (32-bit wrapping).
int32_t parse_limit(const char *text);
// Minutes as "H:MM" (hours unpadded), the form every store writes back.
constexpr size_t LIMIT_TEXT_SIZE = 16;  // "-35791394:-08" fits
void format_limit(char *out, size_t size, int32_t minutes);
// 24 one-character values at every second position of text; hours past the
// end of a short text are 0. Never reads beyond the text.
void parse_schedule_row(int8_t row[HOURS], const char *text);
// The row as 24 "%d" values joined by commas, into out (size bytes).
void format_schedule_row(char *out, size_t size, const int8_t row[HOURS]);

// The conf file path of mac (named in lower case) into path (size bytes);
// false when mac is not well-formed or the path does not fit.
bool conf_path(char *path, size_t size, const char *mac);
// The conf file of mac as it is there, whatever the letter case of its
// name (the lower-case name first) into path; false when there is none.
bool find_conf_file(char *path, size_t size, const char *mac);
// Removes every conf file of mac, whatever the letter case of its name.
void remove_conf_files(const char *mac);

// ---- enforcement -----------------------------------------------------------

constexpr int ACL_IF_COUNT = 6;
constexpr size_t IFNAME_SIZE = 5;  // at most 4 characters

// Entries 0-2: qcawifi.wlan0.ifprename + "0".."2"; 3-5: wlan1's. A prefix
// too long for the room is cut; one that, cut, fails ifname_ok()
// (common/ifname.h) counts as missing. The station scan reads entries 0
// and 3.
extern char interface_names[ACL_IF_COUNT][IFNAME_SIZE];
void build_interface_names();
// Interface i is up (IFF_UP in its sysfs flags; wifi_watch.cpp).
bool interface_up(int i);

constexpr int32_t ALL_ACL_IFS = (1 << ACL_IF_COUNT) - 1;

// Adds (unblock = 0) or removes (unblock = 1) rec.mac on the access list of
// the six interfaces, running `iwpriv IF set ACL...Entry=MAC` directly (no
// shell) and waiting for each; then blocked = !unblock whatever they
// returned (the decision), and acl_pending the interfaces up whose command
// failed (a list at its capacity refuses an add). A MAC that is not
// well-formed is never put on a command line (blocked is still set). A
// block first makes room for the MAC under the bound (make_room_on_lists).
// The console hears once when a MAC's lists fall out of step with its
// decision and once when they are in step again.
void set_acl(ClientRecord &rec, int unblock);
// A block's add on interface i (index into interface_names) once more,
// blocked and the saved state as they are: after a Wi-Fi restart emptied
// that list (wifi_watch.h). A refusal is pending as for set_acl.
void acl_add_again(ClientRecord &rec, int i);
// The pending command (add when blocked, else delete) on each interface of
// rec.acl_pending once more; nothing when none is pending.
void retry_acl(ClientRecord &rec);
// Called by set_acl when blocking, once blocked is 1 and before the first
// add, and when unblocking, once blocked is 0 after the last delete, so that
// a record of what is on the lists can be kept in step (null: nothing). A
// process ended in between has its client counted as blocked.
extern void (*acl_changed)();

// Whole seconds of the monotonic raw clock.
uint32_t mono_seconds();
// Local broken-down time now; all zero when the conversion fails.
struct tm now_local();

// The build's clock floor: a wall clock that reads before it has not been
// set since the router powered up (no battery-backed clock; it starts at
// 1970 or at the firmware's build date until NTP steps it).
#ifndef KIDS_CLOCK_FLOOR
#define KIDS_CLOCK_FLOOR 1772323200  // 2026-03-01 00:00 UTC
#endif

// A local date as the number YYYYMMDD (so that later dates compare
// greater); 0 for a clock that is not set.
int32_t local_date(time_t now, const struct tm &tm);

// The day the counts belong to. While the clock is set the day ends at its
// change of date, the local midnight (a day of 25 hours when the clocks go
// back), and only forward: a clock that steps back keeps the counts (they
// become the earlier date's, and so end at its midnight). A date ahead is
// taken only when the monotonic clock backs it: each pass on the counts'
// date notes the monotonic second its midnight will come (`ends`), and a
// later date read more than DATE_SLACK before then (a wrong NTP answer, a
// step of a day or years) leaves the day, its date and its counts as they
// are until the monotonic clock gets within DATE_SLACK of that midnight; a
// return to the date meanwhile finds them whole. A clock that is not set
// leaves the counts with their own date, for at most DAY_CAP seconds of the
// monotonic clock, but for a day that began at its midnight.
constexpr uint32_t DAY_CAP = 24 * 3600;
constexpr uint32_t DATE_SLACK = 3600;
struct DayClock {
    int32_t date;         // YYYYMMDD; 0: none yet (counted while the clock was not set)
    uint32_t since;       // monotonic second the day's counts began
    int32_t at_midnight;  // 1: it began at a change of date read on a set clock
    uint32_t ends;        // monotonic second of the midnight after `date`; 0: not known
};
extern DayClock count_day;
struct PassClock;
// Moves day on to the pass's local date (0: clock not set); true when the
// day changed and the counts start afresh. After it, day.date differs from
// a set clock's date only while a date ahead is not taken.
bool advance_day(DayClock &day, const PassClock &clock);

// What one update pass takes once and uses for every client.
struct PassClock {
    uint32_t now_mono;  // monotonic seconds at the start of the pass
    int32_t date;       // local date (local_date()); 0: the clock is not set
    int weekday;        // local time, 0 = Sunday
    int hour;
    uint32_t day_left;  // seconds until the local midnight that ends `date`
};
// The pass's clock at wall time now (local time) and monotonic now_mono.
PassClock clock_at(time_t now, uint32_t now_mono);
// Local time now, with now_mono taken by the caller before the station scan.
PassClock pass_clock(uint32_t now_mono);

// What the accounting step leaves for the status line and the expiry.
struct ClientUsage {
    uint32_t elapsed;    // of the running period, as the step left it
    uint32_t total;      // used_seconds + elapsed
    uint32_t remaining;  // limit - total, or 0
};

// The per-client steps, in the order update_clients() runs them. While the
// clock is not set (date 0), or reads a date ahead that advance_day() did
// not take, the schedule is not judged: a client keeps the decision it has
// (a removed client is still blocked).
bool client_allowed(const ClientRecord &rec, int weekday, int hour);       // 1
void clear_counts(ClientRecord &rec);                                      // 2, on a new day
void decide_acl(ClientRecord &rec, bool allowed, bool clock_set = true);   // 3
// A period that began before the day's counts did (day_age: seconds since
// they began) belongs to no count of this day: it is dropped, the count kept.
void drop_stale_period(ClientRecord &rec, uint32_t now_mono, uint32_t day_age);  // 4
ClientUsage account_client(ClientRecord &rec, int connected, uint32_t now2);  // 5
void expire_client(ClientRecord &rec, int connected, const ClientUsage &use);  // 8

// Steps 1 to 5 for one client, all at the pass's monotonic second.
// new_day: advance_day() said the day changed in this pass. paused: the
// parent's pause holds it, not allowed whatever the clock.
ClientUsage enforce_client(ClientRecord &rec, int connected, const PassClock &clock,
                           bool new_day, bool paused = false);

// Steps 6 and 7 (lease lookup, status line), supplied by the daemon; called
// for every slot in use between the accounting and the expiry.
using ClientReporter = void (*)(ClientRecord &rec, int connected, uint32_t remaining,
                                void *ctx);

// The per-client part of the update pass: count_day moved on to the pass's
// date, then every slot in use, in slot order, steps 1-5, report (may be
// null), expiry. connected[] as the station scan left it.
void update_clients(const int connected[MAX_CLIENTS], const PassClock &clock,
                    ClientReporter report, void *ctx);

// ---- kidsconf save and load -------------------------------------------------

// Global flags from kidsconf.global, then a fresh global_settings file
// (written whole, like the conf files); global_CountTime with them.
void load_global_flags();
// kidsconf.global.global_CountTime into count_active (firewall.h): at
// start-up and at every SIGUSR1.
void load_count_time();
// Client sections 0, 1, ... up to the first without a MAC (at most
// MAX_CLIENTS are counted).
int count_client_sections();
// Section index holding mac (letter case aside), or the count when none
// does.
int find_client_section(const char *mac);
// Fills rec (zeroed by the caller) from section n; the effective switches
// use the global flags as they are now.
void read_client_section(ClientRecord &rec, int n);
// One conf file per client section.
void export_all_clients();
// Stores rec into the section of mac (a new one at the end when none holds
// it), its MAC in lower case, and commits kidsconf.
void save_client(const char *mac, const ClientRecord &rec);
// `kids save MAC` and `kids load MAC`, MAC in any letter case. The program
// runs each under the kidsconf lock (kids_lock.h). A load of a MAC that no
// client section holds writes nothing and is refused on standard error
// ("kids: no client MAC in kidsconf"): false.
void save_command(const char *mac);
bool load_command(const char *mac);
