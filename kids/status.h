// The status file that the web interface reads, and the DHCP lease lookup
// that gives its IP addresses.
//
// The file holds one line per client in use, in slot order. Its lines are
// kept from pass to pass (StatusFile): a pass makes a client's line again
// only when a value it shows changed, puts a new remaining time into the
// line it has, and writes the file only when a line changed, came or went.
// Written, it goes to status.new, renamed over status: a reader of status
// sees one pass's whole file, never a part of one, and no process is
// started for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kids.h"

constexpr char KIDS_DIR[] = "/tmp/kidstimer";
inline constexpr char LEASE_FILE[] = "/tmp/dhcp.leases";
constexpr size_t LEASE_LINE_MAX = 255;
constexpr size_t STATUS_PATH_SIZE = 256;

// Copies text into dst as the inside of a JSON string: '"' and '\\' are
// escaped, control characters become \n, \t ... or \u00XX, and a byte that
// does not belong to a well-formed UTF-8 sequence becomes \ufffd, so the
// result is valid JSON whatever text came in. Everything else (UTF-8 text
// such as "不明" included) is copied byte for byte. dst is always
// terminated; a character that would not fit whole is left out with all
// that follows. Returns the length written.
size_t json_escape(char *dst, size_t size, const char *text);

// Seconds as "H:MM:SS" (hours unpadded) into out; its length.
size_t remaining_text(char out[16], uint32_t seconds);

// Finds the IP address of mac in the lease file: the first line whose own
// MAC field (its first word that is a MAC text) is mac, letter case aside;
// the address is the word after it. Of a line over LEASE_LINE_MAX
// characters only the first LEASE_LINE_MAX count (an address cut there is
// not taken); the rest is passed over. true and ip filled when found;
// false, ip untouched, when the file is missing or not a regular file (a
// FIFO is never waited on), no line is the MAC's, or
// the address does not fit ip (size - 1 characters).
bool lookup_lease(const char *path, const char *mac, char *ip, size_t size);

// The texts a line shows, and its remaining time, by their place in the line.
enum StatusField { SF_MAC, SF_TYPE, SF_NAME, SF_HOST, SF_IP, SF_REMAINING, SF_COUNT };

// One slot's line with its line end, and the values it was made from: its
// numbers as numbers, its texts by their place in the line (a text that
// escaping left as it was is compared there; one it changed makes the line
// again in every pass).
struct StatusLine {
    char *text = nullptr;  // malloc'd, kept for the next pass; null: none made
    uint16_t len = 0, room = 0;
    uint16_t at[SF_COUNT] = {}, size[SF_COUNT] = {};
    uint8_t verbatim = 0;  // bit f: text f stands in the line as it is
    uint8_t flags = 0;     // its true/false values, one bit each
    bool listed = false;   // in the file as last made
    int32_t id = 0, limit_minutes = 0;
    uint32_t remaining = 0;
};

// The daemon keeps one for its life (the lines' buffers are never freed);
// a test that makes its own frees them.
struct StatusFile {
    StatusLine lines[MAX_CLIENTS];
    // All zero to begin with (no room in the program's data).
    const char *dir = nullptr;
    int next = 0;              // first slot this pass has not reached
    bool current = false;      // status holds the lines as they are
    bool incomplete = false;   // a line could not be kept in this pass
};

// A pass: status_begin(), status_put() for each client in use, status_publish().
// Begins a pass that publishes into DIR/status (a DIR other than the last
// pass's is written whatever changed). No file is touched.
void status_begin(StatusFile &sf, const char *dir = KIDS_DIR);
// The line of the client in slot (slots in rising order within a pass; the
// slots passed over have no line): kept, its remaining time put in, or made
// again from rec as format_status_line() (daemon.h) makes it.
void status_put(StatusFile &sf, int slot, const ClientRecord &rec, int connected,
                uint32_t remaining);
// Ends the pass. When its lines differ from what status holds (or status
// was not written since the start, or the last write failed), writes them
// to DIR/status.new (create_afresh(): never through a link) and renames it
// over DIR/status; when status.new cannot be made or written in full,
// status stays as it was and the next pass tries again. true when status
// holds this pass's lines.
bool status_publish(StatusFile &sf);
