// UCI reads through command lines.
#include "uci_read.h"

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

}  // namespace
