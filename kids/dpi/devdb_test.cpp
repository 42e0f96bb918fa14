#include "devdb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A database folder of the test's own, named by SHN_HOME_DIR.
class DeviceDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/devdb.XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("SHN_HOME_DIR", dir_.c_str(), 1);
        dev_list_init(&head_);
    }
    void TearDown() override
    {
        free_dev_os(&head_);
        unsetenv("SHN_HOME_DIR");
        std::filesystem::remove_all(dir_);
    }
    void write_db(const std::string &text)
    {
        std::ofstream(dir_ + "/bwdpi.devdb.db") << text;
    }
    std::vector<const DeviceRecord *> records() const
    {
        std::vector<const DeviceRecord *> out;
        for (const DeviceRecord *r = head_.next; r != &head_; r = r->next)
            out.push_back(r);
        return out;
    }

    std::string dir_;
    DeviceRecord head_;
};

std::string line(const std::string &ids, const std::string &type)
{
    return ids + ",\"vendor\",\"os\",\"class\",\"model\",\"" + type + "\",\"extra\"\n";
}

TEST_F(DeviceDb, SearchFullMatchFirstElseLastPartialNeverWildFirstNumber)
{
    write_db("# vendor database\n" + line("5,7,1,1,1,1", "A") + line("5,7,2,2,2,2", "B") +
             line("5,0,3,3,3,3", "C") + line("0,7,4,4,4,4", "D") + line("6,7,1,1,1,1", "E"));
    ASSERT_EQ(init_dev_os(&head_), 0);
    ASSERT_EQ(records().size(), 5u);

    struct Case {
        uint32_t q[6];
        const char *type;  // nullptr: none
    } cases[] = {
        {{5, 7, 0, 0, 0, 0}, "A"},      // zeros are wildcards, the first full match wins
        {{5, 7, 2, 2, 2, 2}, "B"},      // full match after a partial one
        {{5, 7, 9, 0, 0, 0}, "B"},      // no full match: the last partial one
        {{5, 7, 2, 2, 2, 9}, "B"},      // the last number decides too
        {{5, 0, 9, 9, 9, 9}, "C"},      // second number a wildcard in the partial rule
        {{5, 8, 1, 1, 1, 1}, nullptr},  // first two numbers must match
        {{0, 7, 4, 4, 4, 4}, "D"},      // 0 as the first number matches only 0
        {{0, 0, 0, 0, 0, 0}, "D"},
        {{7, 0, 0, 0, 0, 0}, nullptr},
    };
    for (const Case &c : cases) {
        const DeviceRecord *r =
            search_dev_os(&head_, c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5]);
        SCOPED_TRACE(testing::PrintToString(std::vector<uint32_t>(c.q, c.q + 6)));
        EXPECT_STREQ(r ? r->texts[DEV_TYPE_TEXT] : nullptr, c.type);
    }
}

TEST_F(DeviceDb, ReadsFileOrderAndSurvivesMalformedLines)
{
    std::string long_text(150, 'x');
    std::string over_long = line("9,9,9,9,9,9", std::string(390, 'y'));  // > 399 characters
    write_db("#only a comment\n" + line("1,2,3,4,5,6", "first") + over_long +
             "1,2,3,4,5,7,\"" + long_text + "\",\"b\",\"c\",\"d\",\"e\",\"f\"\n" +
             "1,2,3,4,5,8,\"\",\"b\",\"c\",\"d\",\"e\",\"f\"\n" + "not,numbers\n" +
             "1,2,3\n" + line("4294967295,2,3,4,5,6", "last"));
    ASSERT_EQ(init_dev_os(&head_), 0);
    auto recs = records();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_STREQ(recs[0]->texts[0], "vendor");
    EXPECT_STREQ(recs[0]->texts[DEV_TYPE_TEXT], "first");
    EXPECT_STREQ(recs[0]->texts[5], "extra");
    EXPECT_EQ(recs[0]->ids[5], 6u);
    // A text over 99 characters is cut there and ends the line's texts.
    EXPECT_EQ(recs[1]->ids[5], 7u);
    EXPECT_EQ(std::string(recs[1]->texts[0]), long_text.substr(0, DEV_TEXT_MAX));
    EXPECT_STREQ(recs[1]->texts[1], "");
    // An empty quoted text cannot be read: it and the rest stay empty.
    EXPECT_EQ(recs[2]->ids[5], 8u);
    for (int i = 0; i < DEV_TEXTS; ++i)
        EXPECT_STREQ(recs[2]->texts[i], "");
    EXPECT_EQ(recs[3]->ids[0], 4294967295u);
    EXPECT_STREQ(recs[3]->texts[DEV_TYPE_TEXT], "last");
    // The list links both ways and is empty after release.
    EXPECT_EQ(head_.prev, recs[3]);
    EXPECT_EQ(recs[0]->prev, &head_);
    free_dev_os(&head_);
    EXPECT_EQ(head_.next, &head_);
    EXPECT_EQ(head_.prev, &head_);
}

TEST_F(DeviceDb, LinesReadAsTheirFormatReadsThem)
{
    struct Case {
        const char *line;
        const char *read;  // "ids|texts" of the record, nullptr: no record
    } cases[] = {
        {"1,2,3,4,5,6,\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"", "1 2 3 4 5 6|a,b,c,d,e,f"},
        {" 1, 2,+3,4,5,6,\"a\",\"b\"", "1 2 3 4 5 6|a,b,,,,"},  // blanks and sign, two texts
        {"1,2,3,4,5,6", "1 2 3 4 5 6|,,,,,"},
        {"1,2,3,4,5,6,\"a\" ,\"b\"", "1 2 3 4 5 6|a,,,,,"},  // no match after the blank
        {"1,2,3,4,5,6,\"a\",\"b", "1 2 3 4 5 6|a,b,,,,"},    // last text unterminated
        {"1,2,3,4,5,-1", "1 2 3 4 5 4294967295|,,,,,"},
        {"1,2,3,4,5,x", nullptr},
        {"1,2,3,4,5,", nullptr},
        {"1;2;3;4;5;6", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        write_db(std::string(c.line) + "\n");
        free_dev_os(&head_);
        ASSERT_EQ(init_dev_os(&head_), 0);
        auto recs = records();
        if (!c.read) {
            EXPECT_TRUE(recs.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(recs.size(), 1u) << c.line;
        std::string got;
        for (int i = 0; i < DEV_IDS; ++i)
            got += (i ? " " : "") + std::to_string(recs[0]->ids[i]);
        for (int i = 0; i < DEV_TEXTS; ++i)
            got += (i ? "," : "|") + std::string(recs[0]->texts[i]);
        EXPECT_EQ(got, c.read) << c.line;
    }
}

TEST_F(DeviceDb, CommentsOnlyGiveAnEmptyList)
{
    write_db("# one\n#two\n");
    EXPECT_EQ(init_dev_os(&head_), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(search_dev_os(&head_, 0, 0, 0, 0, 0, 0), nullptr);
}

TEST(DpiDbPath, HomeDirOrPatternFolder)
{
    setenv("SHN_HOME_DIR", "/data", 1);
    EXPECT_STREQ(dpi_db_path("bwdpi.devdb.db"), "/data/bwdpi.devdb.db");
    unsetenv("SHN_HOME_DIR");
    EXPECT_STREQ(dpi_db_path("bwdpi.devdb.db"), "/tm_pattern/bwdpi.devdb.db");
    // The longest directory accepted: 111 + 14 + 2 = 127 is below 128.
    std::string dir = "/" + std::string(110, 'd');
    setenv("SHN_HOME_DIR", dir.c_str(), 1);
    EXPECT_EQ(std::string(dpi_db_path("bwdpi.devdb.db")), dir + "/bwdpi.devdb.db");
    unsetenv("SHN_HOME_DIR");
}

}  // namespace
