// The shared helpers of the commands.
#include "util.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class UciRead : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ucireadtest.XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }
    std::string dir_;
};

// A command line that would not fit the buffer is refused, never run cut
// short: the read is empty and the command leaves no trace.
TEST_F(UciRead, CommandLinesThatDoNotFitAreNotRun)
{
    const std::string head = "touch " + dir_ + "/ran; echo yes; : ";
    // Formatted length CMDLINE_MAX - 1 fits with its terminator; one more
    // does not.
    std::string pad(CMDLINE_MAX - 1 - head.size(), 'p');
    EXPECT_STREQ(uci_read("%s%s", head.c_str(), pad.c_str()), "yes");
    EXPECT_EQ(access((dir_ + "/ran").c_str(), F_OK), 0);
    unlink((dir_ + "/ran").c_str());

    for (size_t extra : {1u, 1000u}) {
        std::string longer = pad + std::string(extra, 'p');
        EXPECT_STREQ(uci_read("%s%s", head.c_str(), longer.c_str()), "") << extra;
        EXPECT_NE(access((dir_ + "/ran").c_str(), F_OK), 0) << extra;
    }
}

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
