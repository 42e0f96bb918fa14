// The DPI engine's device database: bwdpi.devdb.db turned into a table of
// device records, and the lookup of a device by its identification numbers.
//
// A DeviceDb owns one block of memory: the records in file order, an index
// of them sorted by their first two numbers, and the records' texts. The
// daemon keeps one for its whole life and refreshes it once a pass; the
// file is read again only when it changed, so a steady pass costs one
// lstat. Records and texts stay valid until the next
// refresh_dev_os(), init_dev_os() or free_dev_os() on the same DeviceDb.
// Single-threaded, like the daemon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr int DEV_IDS = 6;
constexpr int DEV_TEXTS = 6;
constexpr int DEV_TYPE_TEXT = 4;  // texts[4] names the device type
constexpr int DEV_TEXT_MAX = 99;  // characters of one quoted text
constexpr int DEV_LINE_MAX = 399;  // characters of one database line
constexpr int DPI_PATH_SIZE = 128;

struct DeviceRecord {
    uint32_t ids[DEV_IDS];
    const char *texts[DEV_TEXTS];  // into the database's block
};

// What a file was when it was read: a file whose stat differs in any of
// these was changed (rewritten, replaced, touched) since. All zero at
// first, so that a database costs no initialised data; it counts only once
// DeviceDb::stamped is set. Without padding, so that two stamps compare as
// their bytes.
struct DevDbStamp {
    int64_t dev = 0, ino = 0, size = 0, mtime_sec = 0, ctime_sec = 0;
    int32_t mtime_nsec = 0, ctime_nsec = 0;
};
static_assert(sizeof(DevDbStamp) == 5 * sizeof(int64_t) + 2 * sizeof(int32_t),
              "a stamp has no padding");

struct DeviceDb {
    DeviceRecord *records = nullptr;  // `count` records, file order
    const uint32_t *order = nullptr;  // record numbers by (ids[0], ids[1], line)
    size_t count = 0;
    void *block = nullptr;  // records, order and texts in one allocation
    bool stamped = false;   // `stamp` is that of the file the records came from
    DevDbStamp stamp;
};

// Full path of a database file: $SHN_HOME_DIR/NAME, or /tm_pattern/NAME when
// the variable is unset. A path that would not fit is reported on the
// console and comes back empty. The text lives in a static buffer that the
// next call overwrites.
const char *dpi_db_path(const char *name);

// Reads bwdpi.devdb.db into db, whatever db held before. -1 when the file
// cannot be opened or is not a regular file (db is then empty), else 0.
// The console hears of a database that cannot be read when that begins
// ("[init_dev_os]get bwdpi.devdb.db error "), at most once an hour while it
// lasts, and once when it is read again ("... back"; see outage.h).
// Comment lines ("#...") and lines without the six numbers are skipped, and
// so is a line longer than DEV_LINE_MAX characters; a quoted text that is
// missing or too long leaves that text and the ones after it empty.
int init_dev_os(DeviceDb *db);

// The pass's view of the database: a regular file (not a link) whose
// stat shows the device, inode, size, modification and change time of the
// file db was read from is taken as it is, unopened. Else it opens the
// file as init_dev_os() does (same console messages and result when it
// cannot be opened, db then empty) and reads it again only when its
// device, inode, size, modification or change time differ from those of
// the file db was read from. A file
// modified within a second of being read is read again at the next
// refresh, since a second write within the file system's clock tick would
// not show in its times.
int refresh_dev_os(DeviceDb *db);

// The first record in file order whose six numbers all match the query (a
// query number of 0 in positions 1..5 matches anything); failing that, the
// last record that matches the first two numbers (the second again with 0
// as a wildcard); failing that, nullptr. The first number is never a
// wildcard. Costs a binary search and a walk of the records that share the
// query's first two numbers (the first one when the second is 0).
const DeviceRecord *search_dev_os(const DeviceDb *db, const uint32_t q[DEV_IDS]);
inline const DeviceRecord *search_dev_os(const DeviceDb *db, uint32_t q0, uint32_t q1,
                                         uint32_t q2, uint32_t q3, uint32_t q4, uint32_t q5)
{
    const uint32_t q[DEV_IDS] = {q0, q1, q2, q3, q4, q5};
    return search_dev_os(db, q);
}

// Releases the block; db is empty afterwards.
void free_dev_os(DeviceDb *db);
