// The shared helpers of the commands.
#include "util.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// One parser for every number read from a block or from UCI; the overflow
// rows must read the same on the 32-bit router as on a 64-bit PC.
TEST(Dec, PlainAndSaturatingRows)
{
    struct {
        const char *text;
        int value;
    } const cases[] = {
        {nullptr, 0},
        {"", 0},
        {"abc", 0},
        {"3", 3},
        {"  42x", 42},
        {"+7", 7},
        {"-7", -7},
        {"- 7", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967298", INT_MAX},  // 2^32 + 2: not 2
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-4294967294", INT_MIN},  // -2^32 + 2: not 2
        {"-99999999999999999999999", INT_MIN},
        {"2147483647999", INT_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dec(c.text), c.value) << (c.text ? c.text : "(null)");
}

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

}  // namespace
