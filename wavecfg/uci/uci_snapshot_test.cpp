#include "uci_snapshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libutils.h"
#include "shell_uci.h"
#include "uci_read.h"
#include "util.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A `uci` first on PATH: the built tool over a store of the test's own,
// logging each run's arguments. Reads through the shell and the listings
// both reach it.
class UciSnapshot : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/uci_snapshot_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(system(("mkdir -p " + dir_ + "/bin " + dir_ + "/config " + dir_ + "/save").c_str()), 0);
        spill(dir_ + "/bin/uci", "#!/bin/sh\necho \"$*\" >>'" + dir_ + "/runs'\nexec " TOOL_RUNNER "'" BUILD_BIN
                                 "/uci' -c '" + dir_ + "/config' -P '" + dir_ + "/save' \"$@\"\n");
        ASSERT_EQ(chmod((dir_ + "/bin/uci").c_str(), 0755), 0);
        old_path_ = getenv("PATH");
        setenv("PATH", (dir_ + "/bin:" + old_path_).c_str(), 1);
        forget();
    }
    void TearDown() override
    {
        forget();
        setenv("PATH", old_path_.c_str(), 1);
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    // Listings of an earlier test are not this test's.
    static void forget()
    {
        for (const char *p : {"qcawifi", "tavro", "nopkg", "broken"})
            uci_snapshot_drop(p);
    }
    void package(const std::string &name, const std::string &text) const
    {
        spill(dir_ + "/config/" + name, text);
    }
    void uci(const std::string &args) const
    {
        ASSERT_EQ(system(("uci " + args).c_str()), 0) << args;
    }
    // Listings (`uci show PACKAGE`) so far.
    int listings() const
    {
        std::istringstream runs(slurp(dir_ + "/runs"));
        int n = 0;
        for (std::string line; std::getline(runs, line);)
            n += line.rfind("show ", 0) == 0 && line.find('.') == std::string::npos;
        return n;
    }

    std::string dir_;
    std::string old_path_;
};

// Every read of the table gives with the listing exactly what the shell
// gives; the listing answers all but the reads it cannot know.
TEST_F(UciSnapshot, AnswersAsTheShellDoes)
{
    package("qcawifi",
            "config wifi-device 'wlan0'\n"
            "\toption plain 'auto'\n"
            "\toption empty ''\n"
            "\toption quoted 'it'\\''s \"x\";$(id)'\n"
            "\toption blank 'a b'\n"
            "\toption tab 'a\tb'\n"
            "\toption newline 'one\ntwo'\n"
            "\toption trailing 'v\n'\n"
            "\tlist one 'solo'\n"
            "\tlist spaced1 'a b'\n"
            "\tlist many 'x'\n"
            "\tlist many 'y z'\n"
            "\tlist many 'it'\\''s'\n"
            "\tlist many 'q'\\''r s'\n"
            "\tlist many ''\n"
            "\tlist plainlist 'a'\n"
            "\tlist plainlist 'it'\\''s'\n"
            "\tlist plainlist ''\n"
            "\toption long '" +
                std::string(5000, 'L') +
                "'\n"
                "config wifi-iface\n"
                "\toption device 'wlan0'\n"
                "config wifi-iface 'named'\n"
                "\toption x '1'\n");
    uci("set qcawifi.wlan0.staged='new value'");
    uci("set qcawifi.wlan0.plain=manual");
    uci("add_list qcawifi.wlan0.many=added");
    uci("delete qcawifi.wlan0.empty");
    uci("set qcawifi.extra=wifi-iface");
    uci("set qcawifi.extra.y=2");

    struct Row {
        const char *cmd;
        bool answered;
    };
    const Row rows[] = {
        {"uci get qcawifi.wlan0.plain 2>/dev/null", true},
        {"uci get qcawifi.wlan0.plain", true},
        {"uci -q get qcawifi.wlan0.plain", true},
        {"uci get qcawifi.wlan0.staged 2>/dev/null", false},  // one value with a blank
        {"uci get qcawifi.wlan0.empty 2>/dev/null", true},    // deleted while staged
        {"uci get qcawifi.wlan0.empty", false},               // uci says so on stderr
        {"uci -q get qcawifi.wlan0.empty", true},
        {"uci get qcawifi.wlan0.quoted 2>/dev/null", false},
        {"uci get qcawifi.wlan0.blank 2>/dev/null", false},
        {"uci get qcawifi.wlan0.tab 2>/dev/null", false},
        {"uci get qcawifi.wlan0.newline 2>/dev/null", false},
        {"uci get qcawifi.wlan0.trailing 2>/dev/null", false},
        {"uci get qcawifi.wlan0.one 2>/dev/null", true},
        {"uci get qcawifi.wlan0.spaced1 2>/dev/null", false},
        {"uci get qcawifi.wlan0.many 2>/dev/null", false},  // 'y z' among them
        {"uci get qcawifi.wlan0.plainlist 2>/dev/null", true},
        {"uci get qcawifi.wlan0.long 2>/dev/null", true},
        {"uci get qcawifi.named.x 2>/dev/null", true},
        {"uci get qcawifi.extra.y 2>/dev/null", true},
        {"uci get qcawifi.nosuch.x 2>/dev/null", true},
        {"uci get qcawifi.wlan0.nosuch 2>/dev/null", true},
        {"uci get qcawifi.wifi-iface.device 2>/dev/null", false},  // not a plain name
        {"uci get qcawifi.@wifi-iface[0].device 2>/dev/null", false},
        {"uci get qcawifi.wlan0 2>/dev/null", false},  // a section's type
        {"uci get qcawifi.wlan0.plain 2>&1", false},
        {"uci get qcawifi.wlan0.plain  2>/dev/null", false},
        {"uci get qcawifi.wlan0.plain | cat", false},
        {"uci show qcawifi.wlan0.plain", false},
        {"uci get qcawifi.wlan0.plain.x 2>/dev/null", false},
        {"uci get nopkg.a.b 2>/dev/null", false},  // cannot be listed
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.cmd);
        const char *answer = nullptr;
        EXPECT_EQ(uci_snapshot_answer(row.cmd, &answer), row.answered);
        std::string from_listing = answer ? answer : "";
        std::string from_shell = get_config_value(row.cmd);
        if (row.answered) {
            EXPECT_EQ(from_listing, from_shell);
        }
        // and through the program's own read, whichever way it goes
        EXPECT_EQ(std::string(uci_read("%s", row.cmd)), from_shell);
    }
    EXPECT_EQ(std::string(uci_read("uci get qcawifi.wlan0.many")),
              "x 'y z' it's 'q'\\''r s'  added");
    EXPECT_EQ(std::string(uci_read("uci get qcawifi.wlan0.plainlist")), "a it's ");
    EXPECT_EQ(listings(), 2) << "qcawifi once, nopkg once";
}

// The listing is made at the first plain read of a package, once per run.
TEST_F(UciSnapshot, OneListingPerPackage)
{
    package("qcawifi", "config wifi-device 'wlan0'\n\toption a '1'\n\toption b '2'\n");
    package("tavro", "config system 'system'\n\toption rt_mode 'router'\n");
    EXPECT_EQ(listings(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.a 2>/dev/null"), "1");
        EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.b"), "2");
        EXPECT_STREQ(uci_read("uci get tavro.system.rt_mode 2>/dev/null"), "router");
    }
    EXPECT_EQ(slurp(dir_ + "/runs"), "show qcawifi\nshow tavro\n");
}

// A package that cannot be listed is read through the shell, and not
// listed again at every read.
TEST_F(UciSnapshot, UnlistablePackageGoesThroughTheShell)
{
    package("broken", "config x 'y'\n\toption a 'unterminated\n");
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(uci_read("uci get broken.y.a 2>/dev/null"), "");
        EXPECT_STREQ(uci_read("uci get nopkg.y.a 2>/dev/null"), "");
    }
    EXPECT_EQ(slurp(dir_ + "/runs"),
              "show broken\nget broken.y.a\nshow nopkg\nget nopkg.y.a\n"
              "get broken.y.a\nget nopkg.y.a\n");
}

// What the program sets in qcawifi it reads back, staged or committed.
TEST_F(UciSnapshot, WriteThenReadSeesTheNewValue)
{
    package("qcawifi", "config wifi-device 'wlan0'\n\toption sta_ssid 'old'\n");
    package("tavro", "config system 'system'\n\toption rt_mode 'router'\n");
    EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.sta_ssid 2>/dev/null"), "old");
    EXPECT_STREQ(uci_read("uci get tavro.system.rt_mode 2>/dev/null"), "router");
    qcawifi_uci_set("wlan0", "sta_ssid", "new");
    EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.sta_ssid 2>/dev/null"), "new");
    qcawifi_uci_set("wlan0", "sta_key", "k");
    EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.sta_key 2>/dev/null"), "k");
    EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.sta_ssid 2>/dev/null"), "new");
    qcawifi_uci_set("wlan0", "sta_ssid", "");
    EXPECT_STREQ(uci_read("uci get qcawifi.wlan0.sta_ssid 2>/dev/null"), "");
    EXPECT_STREQ(uci_read("uci get tavro.system.rt_mode 2>/dev/null"), "router");
    EXPECT_EQ(listings(), 5) << "qcawifi at first and after each of three changes, tavro once";
}

// Output that is not a whole listing of the package is not used.
TEST(UciListing, RejectsWhatIsNotAListing)
{
    const std::vector<std::string> bad = {
        "qcawifi.wlan0.a='1'",                // no line end
        "qcawifi.wlan0.a='1\n",               // unterminated value
        "qcawifi.wlan0.a=1\n",                // unquoted value
        "qcawifi.wlan0.a='1'  '2'\n",         // two blanks
        "qcawifi.wlan0.a='1''2'\n",           // no blank
        "network.lan.ipaddr='1'\n",           // another package
        "qcawifi.wlan0.a-b='1'\n",            // not an option name
        "qcawifi.wlan0=\n",                   // no type
        "qcawifi.wlan0.a='1'\ngarbage\n",     // a line that is no entry
        "uci: Entry not found\n",
        "qcawifix.wlan0.a='1'\n",
    };
    for (const std::string &text : bad) {
        SCOPED_TRACE(text);
        UciListing l;
        EXPECT_FALSE(uci_listing_parse("qcawifi", text.data(), text.size(), &l));
        EXPECT_EQ(l.count, 0u);
    }
    UciListing l;
    std::string empty;
    EXPECT_TRUE(uci_listing_parse("qcawifi", empty.data(), 0, &l));
    const char *v = nullptr;
    EXPECT_EQ(uci_listing_get(l, "wlan0", "a", &v), UciLookup::missing);
    uci_listing_free(&l);
}

// A NUL inside a value ends the text there, as it does for the shell's
// reader; the listing goes on after it.
TEST(UciListing, NulInsideAValue)
{
    static const char listing[] = "p.s=t\np.s.a='x\0y'\np.s.b='z'\n";
    const std::string text(listing, sizeof listing - 1);
    UciListing l;
    ASSERT_TRUE(uci_listing_parse("p", text.data(), text.size(), &l));
    const char *v = nullptr;
    ASSERT_EQ(uci_listing_get(l, "s", "a", &v), UciLookup::value);
    EXPECT_STREQ(v, "x");
    ASSERT_EQ(uci_listing_get(l, "s", "b", &v), UciLookup::value);
    EXPECT_STREQ(v, "z");
    uci_listing_free(&l);
}

}  // namespace
