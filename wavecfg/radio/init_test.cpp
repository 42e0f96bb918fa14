#include <climits>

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
        {"-ra", false},  // "iwpriv -ra0 ..." would take it for an option
        {"--help", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ifprefix_ok(c.prefix), c.ok) << "prefix '" << c.prefix << "'";
}

// Which SSIDs need the authenticator; BssidNum is only an upper bound, and
// a huge one (as a damaged block may hold) ends at the lists' last field.
TEST(InitDaemon, NeededByAnEnterpriseOr8021xSsidWithinTheCount)
{
    struct {
        const char *auth, *ieee8021x;
        int n;
        bool needed;
    } const cases[] = {
        {"OPEN;WPA2;OPEN", "0;0;0", 3, true},
        {"OPEN;WPA2;OPEN", "0;0;0", 1, false},
        {"WPAPSK;WPA2PSK", "0;0", 2, false},
        {"WPA1WPA2", "", 1, true},
        {"OPEN", "0;1", 1, false},
        {"OPEN", "0;1", 2, true},  // IEEE8021X alone has field 1
        {"WPA", "1", 0, false},
        {"WPA", "1", -5, false},
        {"wpa2", "", 1, false},
        {"OPEN;OPEN", "0;0", 2000000000, false},
        {"", "", INT_MAX, false},
        {"OPEN;OPEN;WPA2", "0", INT_MAX, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(needs_daemon(c.auth, c.ieee8021x, c.n), c.needed)
            << c.auth << " / " << c.ieee8021x << " / " << c.n;
}

}  // namespace
