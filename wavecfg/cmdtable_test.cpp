// The family dispatcher, driven with small tables whose hint and usage go to
// standard output so that the test can read them.
#include "cmdtable.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Call {
    std::string row;
    std::vector<std::string> tokens;  // what the handler received
};
std::vector<Call> calls;

template <const char *Row>
int record(int argc, char **argv)
{
    calls.push_back({Row, std::vector<std::string>(argv, argv + argc)});
    return 7;  // never looked at
}

constexpr char kGo[] = "go";
constexpr char kStop[] = "stop";

// Rows that read no UCI run whether or not `uci` is found.
constexpr CommandEntry kRows[] = {
    {"go", "run it", record<kGo>, UciUse::none},
    {"stop", "halt it", record<kStop>, UciUse::none},
    {"go", "shadowed", record<kStop>, UciUse::none},  // first match wins
    {nullptr, nullptr, nullptr},
};
constexpr char kUsage[] = "Usage:\n\tgo: run it\n\tstop: halt it\n\tgo: shadowed\n\n";

// family BAND SUB, like advance and wps.
constexpr CommandFamily kBandFirst{
    .rows = kRows,
    .min_tokens = 3,
    .help_token = 1,
    .match_token = 2,
    .hint = "pick one\n",
    .stream = UsageStream::standard_output,
};
// family SUB [args], 2..4 tokens, no help test and no hint, like mp.
constexpr CommandFamily kBounded{
    .rows = kRows,
    .min_tokens = 2,
    .max_tokens = 4,
    .match_token = 1,
    .stream = UsageStream::standard_output,
};
// Matches its own word only when token 1 is an accepted selector, with
// extra usage lines, like wps_profile.
constexpr const char *kSelectors[] = {"a", "b", nullptr};
constexpr const char *kTail[] = {"\tgo a\n", "\tgo b\n", nullptr};
constexpr CommandFamily kGuarded{
    .rows = kRows,
    .min_tokens = 2,
    .help_token = 0,
    .match_token = 0,
    .guard_token = 1,
    .guard_values = kSelectors,
    .hint = "a or b\n",
    .usage_tail = kTail,
    .stream = UsageStream::standard_output,
};
constexpr char kGuardedUsage[] =
    "Usage:\n\tgo: run it\n\tstop: halt it\n\tgo: shadowed\n\tgo a\n\tgo b\n\n";

// Each row says what it reads of UCI; the band is the handler's token 0, as
// for the station reports.
constexpr char kReads[] = "reads", kNone[] = "none", kBand[] = "band", kFamily[] = "family";
constexpr CommandEntry kUciRows[] = {
    {"reads", "maps UCI", record<kReads>, UciUse::reads},
    {"none", "reads none", record<kNone>, UciUse::none},
    {"band", "a band's interface", record<kBand>, UciUse::for_band},
    {"family", "rows of its own", record<kFamily>, UciUse::family},
    {nullptr, nullptr, nullptr},
};
constexpr CommandFamily kUciFamily{
    .rows = kUciRows,
    .min_tokens = 1,
    .match_token = 0,
    .stream = UsageStream::standard_output,
};

std::vector<char *> argv_of(std::vector<std::string> &tokens)
{
    std::vector<char *> argv;
    for (std::string &t : tokens)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    return argv;
}

struct Case {
    const char *what;
    const CommandFamily *family;
    std::vector<std::string> tokens;
    std::string out;
    std::vector<std::string> handler_tokens;  // empty: no handler runs
    const char *row;
};

TEST(FamilyDispatch, FollowsTheFamilyData)
{
    const std::string hinted = std::string("pick one\n") + kUsage;
    const Case cases[] = {
        {"too few tokens: hint, usage", &kBandFirst, {"fam", "2_4G"}, hinted, {}, nullptr},
        {"help on the band token", &kBandFirst, {"fam", "help", "go"}, hinted, {}, nullptr},
        {"help on the matched token is no help", &kBandFirst, {"fam", "2_4G", "help"}, kUsage, {}, nullptr},
        {"unknown sub-command: usage alone", &kBandFirst, {"fam", "2_4G", "foo"}, kUsage, {}, nullptr},
        {"case matters", &kBandFirst, {"fam", "2_4G", "Go"}, kUsage, {}, nullptr},
        {"match passes count-1, vector+1", &kBandFirst, {"fam", "2_4G", "go", "x"}, "",
         {"2_4G", "go", "x"}, "go"},
        {"first matching row wins", &kBandFirst, {"fam", "5G", "go"}, "", {"5G", "go"}, "go"},
        {"second row", &kBandFirst, {"fam", "5G", "stop"}, "", {"5G", "stop"}, "stop"},
        {"bounded: too few, no hint", &kBounded, {"fam"}, kUsage, {}, nullptr},
        {"bounded: help is just a word", &kBounded, {"fam", "help"}, kUsage, {}, nullptr},
        {"bounded: at the maximum", &kBounded, {"fam", "stop", "1", "2"}, "", {"stop", "1", "2"}, "stop"},
        {"bounded: over the maximum", &kBounded, {"fam", "stop", "1", "2", "3"}, kUsage, {}, nullptr},
        {"guarded: too few", &kGuarded, {"go"}, std::string("a or b\n") + kGuardedUsage, {}, nullptr},
        {"guarded: other selector", &kGuarded, {"go", "c"}, kGuardedUsage, {}, nullptr},
        {"guarded: help selector", &kGuarded, {"go", "help"}, kGuardedUsage, {}, nullptr},
        {"guarded: accepted selector", &kGuarded, {"go", "b"}, "", {"b"}, "go"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        std::vector<std::string> storage = c.tokens;
        std::vector<char *> argv;
        for (std::string &t : storage)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        fflush(stdout);
        testing::internal::CaptureStdout();
        int rc = dispatch_family(*c.family, static_cast<int>(storage.size()), argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(out, c.out);
        if (c.row) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].row, c.row);
            EXPECT_EQ(calls[0].tokens, c.handler_tokens);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

// Without `uci` a row that would read UCI does not run and says so; rows that
// read none, a count by interface name and the usage text run as ever.
TEST(FamilyDispatch, RowsThatReadUciNeedTheTool)
{
    char tmpl[] = "/tmp/ucitool.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string with = dir + "/with", without = dir + "/without";
    ASSERT_EQ(mkdir(with.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(without.c_str(), 0755), 0);
    FILE *uci = fopen((with + "/uci").c_str(), "w");
    ASSERT_TRUE(uci);
    fclose(uci);
    ASSERT_EQ(chmod((with + "/uci").c_str(), 0755), 0);
    // A file that cannot be run is no tool.
    FILE *plain = fopen((without + "/uci").c_str(), "w");
    ASSERT_TRUE(plain);
    fclose(plain);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";

    const std::string missing = "wavecfg: uci: not found, nothing done\n";
    const struct {
        std::string path;
        std::vector<std::string> tokens;
        const char *row;  // null: none runs
        std::string err;
    } cases[] = {
        {without, {"reads"}, nullptr, missing},
        {without, {"reads", "5G"}, nullptr, missing},
        {without, {"band", "2_4G"}, nullptr, missing},
        {without, {"band", "5G"}, nullptr, missing},
        {without, {"none", "2_4G"}, "none", ""},
        {without, {"band", "ra0"}, "band", ""},
        {without, {"band", "2.4G"}, "band", ""},
        {without, {"family", "5G"}, "family", ""},
        {without, {"nosuch"}, nullptr, ""},  // usage
        {with, {"reads"}, "reads", ""},
        {with, {"band", "2_4G"}, "band", ""},
        {with + ":" + without, {"reads"}, "reads", ""},
        {without + ":" + with, {"reads"}, "reads", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " " + c.tokens[0]);
        calls.clear();
        setenv("PATH", c.path.c_str(), 1);
        std::vector<std::string> tokens = c.tokens;
        std::vector<char *> argv = argv_of(tokens);
        fflush(stdout);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        dispatch_family(kUciFamily, static_cast<int>(tokens.size()), argv.data());
        std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(err, c.err);
        if (c.row) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].row, c.row);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
