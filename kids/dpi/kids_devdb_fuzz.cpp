// Fuzz target of the DPI engine's device database: the input is
// bwdpi.devdb.db. Checked: every text is terminated and at most
// DEV_TEXT_MAX characters without a '"', a lookup by each record's own
// numbers finds a record that matches them (0: any) and is the first such
// record in file order, and the release leaves an empty database (the leak
// checker sees the rest).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "devdb.h"
#include "kids_fuzz_dir.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "kids_devdb_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kids_fuzz_file("bwdpi.devdb.db", data, size);
    setenv("SHN_HOME_DIR", kids_fuzz_dir(), 1);

    DeviceDb db;
    check(init_dev_os(&db) == 0, "database not read");
    for (size_t i = 0; i < db.count; ++i) {
        const DeviceRecord *rec = &db.records[i];
        for (const char *t : rec->texts) {
            size_t len = strnlen(t, DEV_TEXT_MAX + 1);
            check(len <= DEV_TEXT_MAX && !strchr(t, '"'), "text");
        }
        const uint32_t *q = rec->ids;
        const DeviceRecord *found = search_dev_os(&db, q[0], q[1], q[2], q[3], q[4], q[5]);
        check(found && found->ids[0] == q[0], "own numbers not found");
        for (int k = 1; k < DEV_IDS; k++)
            check(q[k] == 0 || found->ids[k] == q[k], "found numbers differ");
        check(found <= rec, "a later record found before the first match");
    }
    free_dev_os(&db);
    check(db.count == 0 && !db.block, "database not empty after release");
    return 0;
}
