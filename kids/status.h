// The status file that the web interface reads, and the DHCP lease lookup
// that gives its IP addresses.
//
// A pass writes status.tmp as it always has and, line for line, the same
// content into status.new, which it renames over status at the end: a
// reader of status sees either the previous pass's file or this one's,
// never a part of one, and no process is started for it.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr char KIDS_DIR[] = "/tmp/kidstimer";
constexpr char LEASE_FILE[] = "/tmp/dhcp.leases";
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

// Finds the IP address of mac in the lease file: the first line whose own
// MAC field (its first word that is a MAC text) is mac, letter case aside;
// the address is the word after it. Of a line over LEASE_LINE_MAX
// characters only the first LEASE_LINE_MAX count (an address cut there is
// not taken); the rest is passed over. true and ip filled when found;
// false, ip untouched, when the file is missing or not a regular file (a
// FIFO is never waited on), no line is the MAC's, or
// the address does not fit ip (size - 1 characters).
bool lookup_lease(const char *path, const char *mac, char *ip, size_t size);

struct StatusFile {
    FILE *tmp = nullptr;   // status.tmp
    FILE *next = nullptr;  // status.new: renamed over status on publication
    char next_path[STATUS_PATH_SIZE] = "";
    char path[STATUS_PATH_SIZE] = "";
};

// Creates DIR/status.tmp and DIR/status.new afresh (create_afresh(): never
// through a link). false when status.tmp cannot be created (nothing is
// left open then).
bool status_open(StatusFile &sf, const char *dir = KIDS_DIR);
// Adds one line; the line end is added here.
void status_put(StatusFile &sf, const char *line);
// Closes both files and renames status.new over DIR/status, unless
// status.new could not be made or written in full, in which case the
// published file stays as it was. true when it was replaced.
bool status_publish(StatusFile &sf);
