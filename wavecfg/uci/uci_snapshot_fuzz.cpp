// Fuzz target of the package listings that plain UCI reads are answered
// from: the input is the output of `uci show qcawifi`. Checked: a listing
// that parses has every section label and option name inside the output,
// every value terminated inside the values, and each entry is found again
// by its own section and option (the first entry of that name).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "uci_snapshot.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "uci_snapshot_fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    UciListing l;
    if (!uci_listing_parse("qcawifi", text, size, &l)) {
        check(l.count == 0 && !l.text && !l.values && !l.entries, "rejected but not empty");
        return 0;
    }
    for (size_t i = 0; i < l.count; ++i) {
        const UciListingEntry &e = l.entries[i];
        check(e.section + e.section_len <= size && e.option + e.option_len <= size,
              "name outside the output");
        check(e.value <= size && memchr(l.values + e.value, '\0', size + 1 - e.value) != nullptr,
              "value not terminated");
        std::string sec(l.text + e.section, e.section_len), opt(l.text + e.option, e.option_len);
        const char *v = nullptr;
        UciLookup found = uci_listing_get(l, sec.c_str(), opt.c_str(), &v);
        check(found != UciLookup::missing, "entry not found again");
        bool first = true;
        for (size_t k = 0; k < i; ++k)
            if (l.entries[k].section_len == e.section_len && l.entries[k].option_len == e.option_len &&
                memcmp(l.text + l.entries[k].section, sec.data(), sec.size()) == 0 &&
                memcmp(l.text + l.entries[k].option, opt.data(), opt.size()) == 0)
                first = false;
        if (first)
            check(found == (e.ambiguous ? UciLookup::unknown : UciLookup::value) &&
                      (e.ambiguous || v == l.values + e.value),
                  "lookup gives another entry");
    }
    uci_listing_free(&l);
    return 0;
}
