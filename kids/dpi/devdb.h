// The DPI engine's device database: bwdpi.devdb.db turned into a list of
// device records, and the lookup of a device by its identification numbers.
//
// The list is a circular doubly linked list whose head the caller owns (an
// empty list's head points at itself both ways). init_dev_os() appends one
// record per database line, in file order; the records and their texts
// belong to the list until free_dev_os(), which leaves the head empty.
#pragma once

#include <cstdint>

constexpr int DEV_IDS = 6;
constexpr int DEV_TEXTS = 6;
constexpr int DEV_TYPE_TEXT = 4;  // texts[4] names the device type
constexpr int DEV_TEXT_MAX = 99;  // characters of one quoted text
constexpr int DEV_LINE_MAX = 399;  // characters of one database line
constexpr int DPI_PATH_SIZE = 128;

struct DeviceRecord {
    uint32_t ids[DEV_IDS];
    char *texts[DEV_TEXTS];
    DeviceRecord *next;
    DeviceRecord *prev;
};

// Makes head an empty list. A head is only ever used for its links.
void dev_list_init(DeviceRecord *head);

// Full path of a database file: $SHN_HOME_DIR/NAME, or /tm_pattern/NAME when
// the variable is unset. A path that would not fit is reported on the
// console and comes back empty. The text lives in a static buffer that the
// next call overwrites.
const char *dpi_db_path(const char *name);

// Reads bwdpi.devdb.db into the (empty) list. -1 with a console message when
// the file cannot be opened, else 0. Comment lines ("#...") and lines
// without the six numbers are skipped, and so is a line longer than
// DEV_LINE_MAX characters; a quoted text that is missing or too long leaves
// that text and the ones after it empty.
int init_dev_os(DeviceRecord *head);

// The first record whose six numbers all match the query (a query number of
// 0 in positions 1..5 matches anything); failing that, the last record that
// matches the first two numbers (the second again with 0 as a wildcard);
// failing that, nullptr. The first number is never a wildcard.
const DeviceRecord *search_dev_os(const DeviceRecord *head, uint32_t q0, uint32_t q1, uint32_t q2,
                                  uint32_t q3, uint32_t q4, uint32_t q5);

// Releases every record and text; the head is an empty list afterwards.
void free_dev_os(DeviceRecord *head);
