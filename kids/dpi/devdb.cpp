#include "devdb.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "common/console.h"
#include "common/number.h"
#include "files.h"
#include "outage.h"

namespace {

constexpr char kDbName[] = "bwdpi.devdb.db";
constexpr char kDefaultDir[] = "/tm_pattern";

char path_buffer[DPI_PATH_SIZE];

// Drops the rest of a line that did not fit the buffer.
void skip_rest_of_line(FILE *f)
{
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
    }
}

// One database line, read as the format
//   %u,%u,%u,%u,%u,%u,"%99[^"]","%99[^"]","%99[^"]","%99[^"]","%99[^"]","%99[^"]"
// would read it, without the cost of a scanf per line. false when the six
// numbers are not all there; the texts are filled as far as the line
// matches the format (a text over 99 characters is cut and ends the match)
// and left empty after that.
bool parse_line(const char *p, uint32_t ids[DEV_IDS], char texts[DEV_TEXTS][DEV_TEXT_MAX + 1])
{
    for (int i = 0; i < DEV_TEXTS; ++i)
        texts[i][0] = '\0';
    for (int i = 0; i < DEV_IDS; ++i) {
        const char *end;
        ids[i] = udec(p, &end);
        if (end == p)
            return false;
        p = end;
        if (i < DEV_IDS - 1 && *p++ != ',')
            return false;
    }
    for (int i = 0; i < DEV_TEXTS; ++i) {
        if (*p++ != ',' || *p++ != '"')
            return true;
        size_t len = strcspn(p, "\"");
        if (len == 0)
            return true;
        bool cut = len > DEV_TEXT_MAX;
        if (cut)
            len = DEV_TEXT_MAX;
        memcpy(texts[i], p, len);
        texts[i][len] = '\0';
        p += len;
        if (cut || *p++ != '"')
            return true;
    }
    return true;
}

// The records of the database as two readings of its file take them: the
// first (records null) counts them and their texts' bytes, the second
// copies them into the block made for that many.
struct Loading {
    size_t count = 0, text_bytes = 0;
    DeviceRecord *records = nullptr;
    uint32_t *order = nullptr;
    char *text = nullptr, *text_end = nullptr;
    size_t n = 0;
    bool fits = true;
};

void take_record(Loading &l, const uint32_t ids[DEV_IDS],
                 const char texts[DEV_TEXTS][DEV_TEXT_MAX + 1])
{
    size_t need = 0;
    for (int i = 0; i < DEV_TEXTS; ++i)
        need += strlen(texts[i]) + 1;
    if (!l.records) {
        ++l.count;
        l.text_bytes += need;
        return;
    }
    if (l.n == l.count || need > size_t(l.text_end - l.text)) {
        l.fits = false;
        return;
    }
    DeviceRecord &rec = l.records[l.n];
    memcpy(rec.ids, ids, sizeof rec.ids);
    for (int i = 0; i < DEV_TEXTS; ++i) {
        size_t len = strlen(texts[i]) + 1;
        memcpy(l.text, texts[i], len);
        rec.texts[i] = l.text;
        l.text += len;
    }
    l.order[l.n] = static_cast<uint32_t>(l.n);
    ++l.n;
}

// Takes each record line of the file, from its start, into l.
void read_records(FILE *f, Loading &l)
{
    rewind(f);
    char line[DEV_LINE_MAX + 2];  // the line, its newline, the terminator
    while (fgets(line, sizeof line, f)) {
        size_t len = strlen(line);
        bool whole = len > 0 && line[len - 1] == '\n';
        if (whole)
            line[--len] = '\0';
        else if (!feof(f)) {
            skip_rest_of_line(f);
            continue;
        }
        if (line[0] == '#' || len > DEV_LINE_MAX)
            continue;
        uint32_t ids[DEV_IDS];
        char texts[DEV_TEXTS][DEV_TEXT_MAX + 1];
        if (parse_line(line, ids, texts))
            take_record(l, ids, texts);
    }
}

bool key_less(const DeviceRecord *records, uint32_t a, uint32_t q0, uint32_t q1)
{
    const uint32_t *ids = records[a].ids;
    return ids[0] != q0 ? ids[0] < q0 : ids[1] < q1;
}

// Whether record a goes before record b in the index: by the first two
// numbers, then in file order.
bool before(const DeviceRecord *records, uint32_t a, uint32_t b)
{
    const uint32_t *x = records[a].ids, *y = records[b].ids;
    if (x[0] != y[0])
        return x[0] < y[0];
    return x[1] != y[1] ? x[1] < y[1] : a < b;
}

// Sorts the n record numbers of order by before(): a Shell sort, in place,
// with the gaps 1, 4, 13, 40, ... (3h+1), which keep it near n^1.5
// comparisons whatever order the file comes in (halved gaps can take n^2).
// before() leaves no two records equal (file order breaks ties), so the
// index is what a stable sort would make.
void sort_order(const DeviceRecord *records, uint32_t *order, size_t n)
{
    size_t gap = 1;
    while (gap < n / 3)
        gap = 3 * gap + 1;
    for (; gap > 0; gap /= 3) {
        for (size_t i = gap; i < n; i++) {
            for (size_t j = i; j >= gap && before(records, order[j], order[j - gap]); j -= gap) {
                uint32_t r = order[j];
                order[j] = order[j - gap];
                order[j - gap] = r;
            }
        }
    }
}

// One copy for both callers (the compiler would put one into each).
__attribute__((noinline)) DevDbStamp stamp_of(const struct stat &st)
{
    DevDbStamp s;
    s.dev = static_cast<int64_t>(st.st_dev);
    s.ino = static_cast<int64_t>(st.st_ino);
    s.size = st.st_size;
    s.mtime_sec = st.st_mtim.tv_sec;
    s.ctime_sec = st.st_ctim.tv_sec;
    s.mtime_nsec = static_cast<int32_t>(st.st_mtim.tv_nsec);
    s.ctime_nsec = static_cast<int32_t>(st.st_ctim.tv_nsec);
    return s;
}

bool same_stamp(const DevDbStamp &a, const DevDbStamp &b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// A time within the last second: a change in the same tick of the file
// system's clock may follow it unseen.
bool just_now(int64_t sec, int32_t nsec, const timespec &now)
{
    if (sec > now.tv_sec || (sec == now.tv_sec && nsec > now.tv_nsec))
        return false;  // a clock that disagrees with the file system's: trust the times
    return now.tv_sec - sec <= 1;
}

// Reads the open file into db (emptied first). false when the file changed
// between the two readings, so that what db holds may not match the file.
bool load(DeviceDb *db, FILE *f)
{
    free_dev_os(db);
    Loading l;
    read_records(f, l);
    if (l.count == 0)
        return true;
    size_t records_size = l.count * sizeof(DeviceRecord);
    size_t order_size = l.count * sizeof(uint32_t);
    char *block = static_cast<char *>(malloc(records_size + order_size + l.text_bytes));
    if (!block)
        return false;  // nothing read; tried again at the next refresh
    l.records = reinterpret_cast<DeviceRecord *>(block);
    l.order = reinterpret_cast<uint32_t *>(block + records_size);
    l.text = block + records_size + order_size;
    l.text_end = l.text + l.text_bytes;
    read_records(f, l);
    sort_order(l.records, l.order, l.n);
    db->block = block;
    db->records = l.records;
    db->order = l.order;
    db->count = l.n;
    return l.fits && l.n == l.count;
}

}  // namespace

const char *dpi_db_path(const char *name)
{
    const char *dir = getenv("SHN_HOME_DIR");
    path_buffer[0] = '\0';
    int n = 0;
    if ((dir ? strlen(dir) + 2 : 3) + strlen(name) < DPI_PATH_SIZE)
        n = snprintf(path_buffer, sizeof path_buffer, "%s/%s", dir ? dir : kDefaultDir, name);
    else
        console_write(dir ? "[shn_path] path is too long!!!\n"
                          : "[shn_path] path is too long~~~\n");
    if (n < 0)
        path_buffer[0] = '\0';
    return path_buffer;
}

namespace {

Outage db_outage;

int read_db(DeviceDb *db, bool always)
{
    const char *path = dpi_db_path(kDbName);
    // The file read last, unchanged: one lstat, no open (a link or anything
    // but a regular file takes the open's way, which refuses it).
    struct stat st;
    if (!always && db->stamped && lstat(path, &st) == 0 && S_ISREG(st.st_mode) &&
        same_stamp(db->stamp, stamp_of(st)))
        return 0;
    // A FIFO or a device under the name is no database: never waited on.
    FILE *f = open_for_reading(path, &st);
    OutageNews news = outage_news(db_outage, !f);
    if (news == OutageNews::failing)
        console_printf("[init_dev_os]get %s error \n", kDbName);
    else if (news == OutageNews::back)
        console_printf("[init_dev_os]get %s back\n", kDbName);
    if (!f) {
        free_dev_os(db);
        return -1;
    }
    DevDbStamp now_stamp = stamp_of(st);
    if (!always && db->stamped && same_stamp(db->stamp, now_stamp)) {
        fclose(f);
        return 0;
    }
    bool whole = load(db, f);
    fclose(f);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    db->stamp = now_stamp;
    db->stamped = whole && !just_now(now_stamp.mtime_sec, now_stamp.mtime_nsec, now);
    return 0;
}

}  // namespace

int init_dev_os(DeviceDb *db) { return read_db(db, true); }

int refresh_dev_os(DeviceDb *db) { return read_db(db, false); }

const DeviceRecord *search_dev_os(const DeviceDb *db, const uint32_t q[DEV_IDS])
{
    uint32_t q0 = q[0], q1 = q[1];
    const DeviceRecord *records = db->records;
    // The first position whose key (ids[0], ids[1]) is not below (q0, q1);
    // with q1 = 0 that is the first record with ids[0] = q0.
    size_t lo = 0, hi = db->count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (key_less(records, db->order[mid], q0, q1))
            lo = mid + 1;
        else
            hi = mid;
    }
    // Candidates: ids[0] = q0 and, unless q1 is 0, ids[1] = q1; the full
    // match is the first of them in file order, the partial one the last.
    size_t full = db->count, partial = db->count;
    for (size_t pos = lo; pos < db->count; ++pos) {
        uint32_t r = db->order[pos];
        const uint32_t *ids = records[r].ids;
        if (ids[0] != q0 || (q1 != 0 && ids[1] != q1))
            break;
        bool match = true;
        for (int k = 2; k < DEV_IDS && match; ++k)
            match = q[k] == 0 || ids[k] == q[k];
        if (match && (full == db->count || r < full)) {
            full = r;
            if (q1 != 0)
                break;  // in file order from here on
        }
        if (partial == db->count || r > partial)
            partial = r;
    }
    if (full != db->count)
        return &records[full];
    return partial != db->count ? &records[partial] : nullptr;
}

void free_dev_os(DeviceDb *db)
{
    free(db->block);
    db->block = nullptr;
    db->records = nullptr;
    db->order = nullptr;
    db->count = 0;
    db->stamped = false;
}
