// The shared decimal parser.
#include "common/number.h"

#include <climits>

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

}  // namespace
