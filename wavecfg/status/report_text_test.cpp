/*
 * Runs put_ssid and put_json_text over tables of input and expected output, capturing what each
 * writes through an in-memory stream.
 */
#include "status/report_text.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// buf and len are only valid after fclose, so the result is built after it. The explicit length
// keeps every written byte.
std::string written(void (*put)(FILE *, const char *), const std::string &in)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    put(f, in.c_str());
    fclose(f);
    std::string out(buf, len);
    free(buf);
    return out;
}

TEST(ReportText, SsidEntities)
{
    // Entity numbers are decimal without padding: tab becomes "&#9;" and 0x7F becomes "&#127;".
    // UTF-8 bytes such as those of "é" pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Kestra-5G_2.4", "Kestra-5G_2.4"},
        {" \"&'\\<>/", "&#32;&#34;&#38;&#39;&#92;&#60;&#62;&#47;"},
        {"a\x01\tb\x1f\x7f", "a&#1;&#9;b&#31;&#127;"},
        {"Caf\xc3\xa9\xff", "Caf\xc3\xa9\xff"},  // high bytes pass unchanged
        {"%s%n{}[],:", "%s%n{}[],:"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(written(put_ssid, in), out) << in;
}

TEST(ReportText, DriverWordsStayAsTheyAreUnlessTheyBreakTheString)
{
    const std::pair<std::string, std::string> cases[] = {
        {"WPA1PSKWPA2PSK/TKIPAES", "WPA1PSKWPA2PSK/TKIPAES"},
        {"54:67:51:0a:11:01", "54:67:51:0a:11:01"},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"\x01\x1f\x7f<&>", "\\u0001\\u001f\\u007f<&>"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(written(put_json_text, in), out) << in;
}

}  // namespace
