#include "outage.h"

#include <gtest/gtest.h>

namespace {

TEST(Outage, ToldWhenItBeginsHourlyWhileItLastsAndWhenItEnds)
{
    struct Step {
        uint32_t at;
        bool failed;
        OutageNews news;
    };
    using N = OutageNews;
    const Step steps[] = {
        {100, false, N::none},     // working from the start: nothing to tell
        {101, true, N::failing},   // it goes
        {102, true, N::none},
        {101 + 3599, true, N::none},
        {101 + 3600, true, N::failing},  // an hour on: a reminder
        {101 + 3601, true, N::none},
        {101 + 3700, false, N::back},    // it is back
        {101 + 3701, false, N::none},
        {101 + 3702, true, N::failing},  // gone again soon after: told at once
        {101 + 3703, false, N::back},
        {0xFFFFFFF0u, true, N::failing},  // the monotonic second wraps
        {0x00000010u, true, N::none},
        {0xFFFFFFF0u + 3600, true, N::failing},
    };
    Outage o;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(outage_news(o, s.failed, s.at), s.news);
    }
}

}  // namespace
