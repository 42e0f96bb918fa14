// The family dispatcher, driven with small tables whose hint and usage go to
// standard output so that the test can read them.
#include "cmdtable.h"

#include <cstdio>
#include <string>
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

constexpr CommandEntry kRows[] = {
    {"go", "run it", record<kGo>},
    {"stop", "halt it", record<kStop>},
    {"go", "shadowed", record<kStop>},  // first match wins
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

}  // namespace
