#include "devdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A database folder of the test's own, named by SHN_HOME_DIR.
class DeviceDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/devdb.XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("SHN_HOME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        free_dev_os(&db_);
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
        for (size_t i = 0; i < db_.count; ++i)
            out.push_back(&db_.records[i]);
        return out;
    }

    std::string dir_;
    DeviceDb db_;
};

std::string line(const std::string &ids, const std::string &type)
{
    return ids + ",\"vendor\",\"os\",\"class\",\"model\",\"" + type + "\",\"extra\"\n";
}

TEST_F(DeviceDatabase, SearchFullMatchFirstElseLastPartialNeverWildFirstNumber)
{
    write_db("# vendor database\n" + line("5,7,1,1,1,1", "A") + line("5,7,2,2,2,2", "B") +
             line("5,0,3,3,3,3", "C") + line("0,7,4,4,4,4", "D") + line("6,7,1,1,1,1", "E"));
    ASSERT_EQ(init_dev_os(&db_), 0);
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
            search_dev_os(&db_, c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5]);
        SCOPED_TRACE(testing::PrintToString(std::vector<uint32_t>(c.q, c.q + 6)));
        EXPECT_STREQ(r ? r->texts[DEV_TYPE_TEXT] : nullptr, c.type);
    }
}

TEST_F(DeviceDatabase, ReadsFileOrderAndSurvivesMalformedLines)
{
    std::string long_text(150, 'x');
    std::string over_long = line("9,9,9,9,9,9", std::string(390, 'y'));  // > 399 characters
    write_db("#only a comment\n" + line("1,2,3,4,5,6", "first") + over_long +
             "1,2,3,4,5,7,\"" + long_text + "\",\"b\",\"c\",\"d\",\"e\",\"f\"\n" +
             "1,2,3,4,5,8,\"\",\"b\",\"c\",\"d\",\"e\",\"f\"\n" + "not,numbers\n" +
             "1,2,3\n" + line("4294967295,2,3,4,5,6", "last"));
    ASSERT_EQ(init_dev_os(&db_), 0);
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
    // Empty after release.
    free_dev_os(&db_);
    EXPECT_EQ(db_.count, 0u);
    EXPECT_EQ(search_dev_os(&db_, 1, 2, 3, 4, 5, 6), nullptr);
}

TEST_F(DeviceDatabase, LinesReadAsTheirFormatReadsThem)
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
        free_dev_os(&db_);
        ASSERT_EQ(init_dev_os(&db_), 0);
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

// The lookup as a walk of every record in file order: what the sorted
// index must answer.
const DeviceRecord *linear_search(const DeviceDb &db, const uint32_t q[6])
{
    const DeviceRecord *partial = nullptr;
    for (size_t i = 0; i < db.count; ++i) {
        const DeviceRecord *rec = &db.records[i];
        if (rec->ids[0] != q[0])
            continue;
        bool full = true;
        for (int k = 1; k < DEV_IDS && full; ++k)
            full = q[k] == 0 || rec->ids[k] == q[k];
        if (full)
            return rec;
        if (q[1] == 0 || rec->ids[1] == q[1])
            partial = rec;
    }
    return partial;
}

TEST_F(DeviceDatabase, IndexedSearchAnswersAsAWalkInFileOrder)
{
    // Few distinct numbers, so that keys repeat, full and partial matches
    // interleave and zeros stand in every place.
    std::mt19937 rng(18);
    std::string text;
    for (int i = 0; i < 400; ++i) {
        std::string ids;
        for (int k = 0; k < DEV_IDS; ++k)
            ids += (k ? "," : "") + std::to_string(rng() % 3);
        text += line(ids, "t" + std::to_string(i));
    }
    write_db(text);
    ASSERT_EQ(init_dev_os(&db_), 0);
    ASSERT_EQ(db_.count, 400u);
    for (int i = 0; i < 5000; ++i) {
        uint32_t q[6];
        for (uint32_t &v : q)
            v = rng() % 4;
        const DeviceRecord *want = linear_search(db_, q);
        const DeviceRecord *got = search_dev_os(&db_, q[0], q[1], q[2], q[3], q[4], q[5]);
        ASSERT_EQ(got, want) << testing::PrintToString(std::vector<uint32_t>(q, q + 6));
    }
}

TEST_F(DeviceDatabase, IndexSortedByTheFirstTwoNumbersThenFileOrder)
{
    // Each case: the first two numbers of each line. The index must be the
    // lines' numbers stably sorted by them.
    std::mt19937 rng(28);
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> cases = {
        {},
        {{1, 1}},
        {{2, 1}, {1, 1}},
        {{1, 2}, {1, 1}},
        {{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}},
        {{3, 0}, {1, 2}, {1, 2}, {0, 5}, {1, 1}, {3, 0}, {2, 2}, {0, 5}},
        {{9, 9}, {8, 8}, {7, 7}, {6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}},
        {{4294967295u, 1}, {0, 4294967295u}, {4294967295u, 0}, {0, 0}},
    };
    for (size_t n : {64u, 300u}) {
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        for (size_t i = 0; i < n; ++i)
            keys.emplace_back(rng() % 4, rng() % 3);
        cases.push_back(keys);
    }
    for (const auto &keys : cases) {
        std::string text;
        for (size_t i = 0; i < keys.size(); ++i)
            text += line(std::to_string(keys[i].first) + "," + std::to_string(keys[i].second) +
                             ",1,1,1,1",
                         "t" + std::to_string(i));
        write_db(text);
        ASSERT_EQ(init_dev_os(&db_), 0);
        std::vector<uint32_t> want(keys.size());
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = static_cast<uint32_t>(i);
        std::stable_sort(want.begin(), want.end(),
                         [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        std::vector<uint32_t> got(db_.order, db_.order + db_.count);
        EXPECT_EQ(got, want) << keys.size() << " lines";
    }
}

// The file's times set into the past, so that the refresh trusts them.
void age(const std::string &path)
{
    const timespec old[2] = {{1500000000, 0}, {1500000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

TEST_F(DeviceDatabase, RefreshReadsAgainOnlyAChangedFile)
{
    const std::string path = dir_ + "/bwdpi.devdb.db";
    auto type_of_5 = [&]() -> std::string {
        const DeviceRecord *r = search_dev_os(&db_, 5, 0, 0, 0, 0, 0);
        return r ? r->texts[DEV_TYPE_TEXT] : "-";
    };
    struct Case {
        const char *what;
        std::function<void()> change;
        int result;
        const char *type;
    } cases[] = {
        {"unchanged", [] {}, 0, "A"},
        {"rewritten in place, same size, times put back",
         [&] {
             FILE *f = fopen(path.c_str(), "r+");
             fputs(line("5,1,1,1,1,1", "B").c_str(), f);
             fclose(f);
             age(path);
         },
         0, "B"},
        {"replaced by a renamed file",
         [&] {
             std::ofstream(path + ".new") << line("5,1,1,1,1,1", "C");
             age(path + ".new");
             std::filesystem::rename(path + ".new", path);
         },
         0, "C"},
        {"removed", [&] { std::filesystem::remove(path); }, -1, "-"},
        {"still missing", [] {}, -1, "-"},
        {"back", [&] { write_db(line("5,1,1,1,1,1", "D")); age(path); }, 0, "D"},
        {"a longer line", [&] { write_db(line("5,1,1,1,1,1", "EE")); age(path); }, 0, "EE"},
        // The unchanged file's check must not take a link or a FIFO for it.
        {"the same file behind a symlink",
         [&] {
             std::filesystem::rename(path, path + ".real");
             std::filesystem::create_symlink(path + ".real", path);
         },
         -1, "-"},
        {"back again",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::rename(path + ".real", path);
         },
         0, "EE"},
        {"a FIFO in its place",
         [&] {
             std::filesystem::remove(path);
             mkfifo(path.c_str(), 0644);
         },
         -1, "-"},
    };
    write_db(line("5,1,1,1,1,1", "A"));
    age(path);
    ASSERT_EQ(refresh_dev_os(&db_), 0);
    EXPECT_TRUE(db_.stamped);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(refresh_dev_os(&db_), c.result);
        EXPECT_EQ(type_of_5(), c.type);
    }
}

TEST_F(DeviceDatabase, FileChangedJustNowIsReadAgainAtTheNextRefresh)
{
    // A second write within the file system's clock tick would leave the
    // times as they are: a fresh file is not trusted yet.
    write_db(line("5,1,1,1,1,1", "A"));
    ASSERT_EQ(refresh_dev_os(&db_), 0);
    EXPECT_FALSE(db_.stamped);
    age(dir_ + "/bwdpi.devdb.db");
    ASSERT_EQ(refresh_dev_os(&db_), 0);
    EXPECT_TRUE(db_.stamped);
}

TEST_F(DeviceDatabase, CommentsOnlyGiveAnEmptyList)
{
    write_db("# one\n#two\n");
    EXPECT_EQ(init_dev_os(&db_), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(search_dev_os(&db_, 0, 0, 0, 0, 0, 0), nullptr);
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
