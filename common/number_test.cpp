// The shared decimal parser.
#include "common/number.h"

#include <climits>
#include <cstdint>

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

// Where the reader stops: past the digits, or at the start when there are
// none (the blanks and sign then count for nothing); the unsigned reader as
// strtoul reads it on the router, a '-' wrapping modulo 2^32.
TEST(Dec, EndAndUnsignedRows)
{
    struct {
        const char *text;
        int value;
        uint32_t unsigned_value;
        int digits_end;  // offset of *end
    } const cases[] = {
        {"", 0, 0, 0},
        {"x1", 0, 0, 0},
        {"12:30", 12, 12, 2},
        {" \t\n\v\f\r7,", 7, 7, 7},
        {"  ", 0, 0, 0},
        {" -", 0, 0, 0},
        {"+ 3", 0, 0, 0},
        {"-0", 0, 0, 2},
        {"+15x", 15, 15, 3},
        {"-1", -1, UINT32_MAX, 2},
        {"-5 ", -5, 4294967291u, 2},
        {"2147483648", INT_MAX, 2147483648u, 10},
        {"4294967295", INT_MAX, UINT32_MAX, 10},
        {"4294967296", INT_MAX, UINT32_MAX, 10},  // not 0
        {"-4294967295", INT_MIN, 1, 11},
        {"-4294967296", INT_MIN, UINT32_MAX, 11},  // saturated, not negated
        {"00000000000000000000042", 42, 42, 23},
        {"99999999999999999999999,1", INT_MAX, UINT32_MAX, 23},
    };
    for (const auto &c : cases) {
        const char *end = nullptr;
        EXPECT_EQ(dec(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end, c.text + c.digits_end) << c.text;
        end = nullptr;
        EXPECT_EQ(udec(c.text, &end), c.unsigned_value) << c.text;
        EXPECT_EQ(end, c.text + c.digits_end) << c.text;
    }
    const char *end = "x";
    EXPECT_EQ(dec(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
}

}  // namespace
