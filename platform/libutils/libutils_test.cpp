/*
 * Tests the libutils helpers: field lookup in separator lists, name building and band checks,
 * capture of a shell command's output, and field edits in the settings store. The store tests run
 * against a fresh simulated router folder that the fixture names through SIM_ROOT, so
 * set_nth_value_flash and update_flash_8021x touch nothing outside it.
 */
#include "libutils.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "nvram/nvram_env.h"

namespace {

TEST(GetNthValue, Fields)
{
    // Each case gives the index, the list, the expected return code and, only when that code is 0,
    // the expected field; an empty list still has one empty field at index 0, and "x;y;" has an
    // empty third field.
    struct Case {
        int index;
        const char *list;
        int rc;
        const char *field;
    } cases[] = {
        {0, "a;b;c", 0, "a"},   {2, "a;b;c", 0, "c"},  {3, "a;b;c", -1, ""},
        {1, "a;;c", 0, ""},     {0, "", 0, ""},        {1, "", -1, ""},
        {1, "x;y;", 0, "y"},    {2, "x;y;", 0, ""},    {-1, "a", -1, ""},
    };
    for (const auto &c : cases) {
        char out[128] = "";
        EXPECT_EQ(get_nth_value(c.index, c.list, ';', out, sizeof out), c.rc) << c.list << c.index;
        if (c.rc == 0) {
            EXPECT_STREQ(out, c.field) << c.list << " " << c.index;
        }
    }
    char small[4];
    // A 4-byte buffer still returns 0 and keeps the first 3 characters plus the NUL.
    EXPECT_EQ(get_nth_value(0, "abcdefgh", ';', small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
}

TEST(Racat, CheckNvramId)
{
    EXPECT_STREQ(racat("SSID", 2), "SSID2");
    EXPECT_STREQ(racat("RADIUS_Key", 10), "RADIUS_Key10");
    // Band names must match exactly and case matters: "2_4G" gives 0, "5G" gives 1, anything else
    // gives -1.
    EXPECT_EQ(check_nvram_id("2_4G"), 0);
    EXPECT_EQ(check_nvram_id("5G"), 1);
    EXPECT_EQ(check_nvram_id("5g"), -1);
    EXPECT_EQ(check_nvram_id("2.4G"), -1);
    EXPECT_EQ(check_nvram_id(""), -1);
}

TEST(GetConfigValue, OutputWithoutTheTrailingLineEnd)
{
    EXPECT_STREQ(get_config_value("printf 'a b\\n'"), "a b");
    // Only one trailing line end is removed, so "x\n\n" keeps one "\n".
    EXPECT_STREQ(get_config_value("printf 'x\\n\\n'"), "x\n");
    EXPECT_STREQ(get_config_value("true"), "");
    // Output on stderr is not captured, and a failing command with no stdout yields "".
    EXPECT_STREQ(get_config_value("echo oops >&2; exit 1"), "");
    // At 10000 bytes the output must come back whole, not cut short.
    std::string big = get_config_value("head -c 10000 /dev/zero | tr '\\0' v");
    EXPECT_EQ(big, std::string(10000, 'v'));
}

// set_nth_value_flash acts on the store of this process.
class NthValueFlash : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/libutilstest.XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("SIM_ROOT", root_.c_str(), 1);
        // The simulated settings device opens sim/nvram under SIM_ROOT and fails without it.
        ASSERT_EQ(system(("mkdir -p " + root_ + "/sim/nvram").c_str()), 0);
        // Closing block 0 here and in TearDown keeps each test's store use inside its own folder.
        nvram_close(0);
    }
    void TearDown() override
    {
        nvram_close(0);
        unsetenv("SIM_ROOT");
        ASSERT_EQ(system(("rm -rf " + root_).c_str()), 0);
    }
    std::string root_;
};

TEST_F(NthValueFlash, ReplacesOneFieldAndPadsMissingOnes)
{
    struct Case {
        const char *before;
        int index;
        const char *value;
        const char *after;
    } cases[] = {
        {"OPEN;OPEN;OPEN", 1, "WPA2PSK", "OPEN;WPA2PSK;OPEN"},
        {"OPEN;OPEN;OPEN", 0, "", ";OPEN;OPEN"},
        {"OPEN", 2, "WEP", "OPEN;;WEP"},
        {"", 0, "AES", "AES"},
        {"", 1, "AES", ";AES"},
        {"a;b;", 2, "c", "a;b;c"},
        {"a;b;c;d", 3, "x", "a;b;c;x"},
    };
    // Each case first sets the whole list, so the cases do not depend on each other; "OPEN" at
    // index 2 pads the missing field to give "OPEN;;WEP".
    for (const auto &c : cases) {
        nvram_bufset(0, "AuthMode", c.before);
        set_nth_value_flash(0, c.index, "AuthMode", c.value);
        EXPECT_STREQ(nvram_bufget(0, "AuthMode"), c.after) << c.before << " @" << c.index;
    }
    // The flash file holds only the last value, as one entry with its NUL: "AuthMode=a;b;c;x" is
    // 16 bytes, plus 1 makes 17.
    nvram_commit(0);
    std::ifstream in(root_ + "/sim/nvram/2860.flash", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), std::string("AuthMode=a;b;c;x\0", 17));
}

TEST_F(NthValueFlash, Update8021xFillsOnlyEmptyInterfaces)
{
    // EAPifname already has a value and stays; PreAuthifname is empty and gets "br-lan".
    nvram_bufset(0, "EAPifname", "br0");
    update_flash_8021x(0);
    EXPECT_STREQ(nvram_bufget(0, "EAPifname"), "br0");
    EXPECT_STREQ(nvram_bufget(0, "PreAuthifname"), "br-lan");
}

}  // namespace
