// The shared helpers of the commands.
#include "util.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Names read from UCI reach command lines (ifconfig, iwpriv, iwconfig, the
// section lookup's grep) only when they pass; one that fails counts as a
// missing option.
TEST(IfnameOk, PlainNamesThatBeginWithALetterOrDigit)
{
    struct {
        const char *name;
        size_t max;
        bool ok;
    } const cases[] = {
        {"ra0", IFNAME_MAX, true},
        {"apcli0", 7, true},
        {"0ra", IFNAME_MAX, true},
        {"wlan.x-1_Z", IFNAME_MAX, true},
        {"", IFNAME_MAX, true},  // missing option: nothing to check
        {"apclii00", 7, false},  // 8 characters
        {"abcdefghijklmno", IFNAME_MAX, true},
        {"abcdefghijklmnop", IFNAME_MAX, false},
        // A leading '-' makes the name an option of the program.
        {"-a", IFNAME_MAX, false},
        {"--help", IFNAME_MAX, false},
        {"-", IFNAME_MAX, false},
        {"_ra0", IFNAME_MAX, false},
        {".ra0", IFNAME_MAX, false},
        {"ra0;reboot", IFNAME_MAX, false},
        {"ra0 -a", IFNAME_MAX, false},
        {"$(reboot)", IFNAME_MAX, false},
        {"ra0\n", IFNAME_MAX, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ifname_ok(c.name, c.max), c.ok) << "'" << c.name << "'";
}

}  // namespace
