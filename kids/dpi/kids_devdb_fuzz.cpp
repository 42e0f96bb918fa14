// Fuzz target of the DPI engine's device database: the input is
// bwdpi.devdb.db. Checked: the list is well linked both ways, every text is
// terminated and at most DEV_TEXT_MAX characters without a '"', a lookup by
// each record's own numbers finds a record that matches them (0: any), and the
// release leaves an empty list (the leak checker sees the rest).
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

    DeviceRecord head;
    dev_list_init(&head);
    check(init_dev_os(&head) == 0, "database not read");
    for (const DeviceRecord *rec = head.next; rec != &head; rec = rec->next) {
        check(rec->next->prev == rec && rec->prev->next == rec, "links");
        for (const char *t : rec->texts) {
            size_t len = strnlen(t, DEV_TEXT_MAX + 1);
            check(len <= DEV_TEXT_MAX && !strchr(t, '"'), "text");
        }
        const uint32_t *q = rec->ids;
        const DeviceRecord *found = search_dev_os(&head, q[0], q[1], q[2], q[3], q[4], q[5]);
        check(found && found->ids[0] == q[0], "own numbers not found");
        for (int k = 1; k < DEV_IDS; k++)
            check(q[k] == 0 || found->ids[k] == q[k], "found numbers differ");
    }
    free_dev_os(&head);
    check(head.next == &head && head.prev == &head, "list not empty after release");
    return 0;
}
