// The pass's clock past the end of a 32-bit time_t (2038-01-19 03:14:07
// UTC): routers sold now are still in homes then, and their clock must read
// as set, with the date, weekday and hour the schedule needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "kids.h"

namespace {

TEST(PassClockTime, DatesPast2038ReadAsASetClock)
{
    struct Case {
        int64_t utc;  // seconds since 1970 (UTC)
        int32_t date;
        int weekday, hour;
    } cases[] = {
        {2147483647LL, 20380119, 2, 3},  // the last second of a 32-bit time_t
        {2147483648LL, 20380119, 2, 3},  // the first one after
        {2183284800LL, 20390309, 3, 12}, // Wednesday 2039-03-09 12:00
        {4294967296LL, 21060207, 0, 6},  // past 32 bits unsigned too
    };
    setenv("TZ", "UTC0", 1);
    tzset();
    for (const Case &c : cases) {
        PassClock clock = clock_at(static_cast<time_t>(c.utc), 1000);
        EXPECT_EQ(clock.date, c.date) << c.utc;
        EXPECT_EQ(clock.weekday, c.weekday) << c.utc;
        EXPECT_EQ(clock.hour, c.hour) << c.utc;
        EXPECT_EQ(clock.now_mono, 1000u);
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
