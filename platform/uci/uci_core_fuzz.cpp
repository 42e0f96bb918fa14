// Fuzz target of the UCI stand-in's two parsers: package files and staged
// changes.
//
// Input: a package file, optionally followed by a line "%%" and the lines of
// a staged-changes file of package "wireless"; without that line the whole
// input is fed to both parsers. Besides memory faults it checks what the
// files must keep: a parsed package written out parses back to the same
// text, every parsed change written out parses back to the same change, and
// a package with the changes applied is still one that can be written and
// read back.
#include "uci_core.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ucisim;

namespace {

const char kPackage[] = "wireless";

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "uci_core_fuzz: %s\n", what);
        abort();
    }
}

// The package written out and read back gives the same text again.
void check_round_trip(const Package &pkg)
{
    std::string text = format_package(pkg);
    Package again;
    ParseError err;
    check(parse_package(text, &again, &err) == ST_OK, "written package does not parse");
    check(format_package(again) == text, "written package reads back different");
}

bool same(const Change &a, const Change &b)
{
    return a.op == b.op && a.section == b.section && a.option == b.option && a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string package_text = input, changes_text = input;
    size_t sep = input.find("\n%%\n");
    if (sep != std::string::npos) {
        package_text = input.substr(0, sep + 1);
        changes_text = input.substr(sep + 4);
    }

    Package pkg;
    pkg.name = kPackage;
    ParseError err;
    if (parse_package(package_text, &pkg, &err) == ST_OK)
        check_round_trip(pkg);
    else
        pkg.sections.clear();

    for (const Change &ch : parse_changes(kPackage, changes_text)) {
        std::vector<Change> back = parse_changes(kPackage, format_change(kPackage, ch));
        check(back.size() == 1 && same(back[0], ch), "written change reads back different");
        apply_change(&pkg, ch);
    }
    check_round_trip(pkg);
    return 0;
}
