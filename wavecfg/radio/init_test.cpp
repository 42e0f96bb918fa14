#include <gtest/gtest.h>

#include "radio/init.h"

namespace {

// The interface prefix of init ends up in "iwpriv %s0 set ..." shell lines.
TEST(IfPrefix, OnlyInterfaceNameLikeTextsPass)
{
    struct {
        const char *prefix;
        bool ok;
    } const cases[] = {
        {"ra", true},
        {"rai", true},
        {"", true},
        {"wlan.x-1_Z", true},
        {"abcdefghijk", true},    // 11 characters
        {"abcdefghijkl", false},  // 12
        {"ra;reboot", false},
        {"ra && reboot", false},
        {"$(reboot)", false},
        {"`reboot`", false},
        {"ra|cat", false},
        {"ra'", false},
        {"ra\"", false},
        {"ra\n", false},
        {"ra/0", false},
        {"ra>x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ifprefix_ok(c.prefix), c.ok) << "prefix '" << c.prefix << "'";
}

}  // namespace
