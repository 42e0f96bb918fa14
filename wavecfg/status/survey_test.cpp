/*
 * Tests survey_read and survey_print on tables built like the driver's output. row pads every
 * column to a fixed width, head adds the title line, a count line and the heading row, and net
 * makes a numbered network with a predictable channel, BSSID and SSID. read passes a text through
 * fmemopen into survey_read. The cases cover reading the columns, which lines count as networks,
 * cutting of long words and the exact JSON printed.
 */
#include "status/survey.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A line as the driver prints it: fixed columns, 115 bytes with the line feed.
std::string row(const std::string &no, const std::string &ch, const std::string &ssid,
                const std::string &bssid, const std::string &sec, const std::string &sig,
                const std::string &mode)
{
    // The widths place channel at column 4, SSID at 8, BSSID at 41, security at 61, signal at 84
    // and mode at 93, the columns survey_read reads. A value wider than its column pushes the
    // later ones right.
    char line[256];
    snprintf(line, sizeof line, "%-4s%-4s%-33s%-20s%-23s%-9s%-8s%-7s%-3s%-4s\n", no.c_str(),
             ch.c_str(), ssid.c_str(), bssid.c_str(), sec.c_str(), sig.c_str(), mode.c_str(),
             "NONE", "In", "NO");
    return line;
}

std::string head(const std::string &count_line)
{
    return "apcli0    get_site_survey:\n" + count_line + "\n" +
           row("No", "Ch", "SSID", "BSSID", "Security", "Siganl(%)", "W-Mode");
}

// For example, net(9) gives channel 10, BSSID 00:11:22:33:44:09, signal 91 and SSID "net9".
std::string net(int i, const std::string &ssid = "")
{
    char bssid[18];
    snprintf(bssid, sizeof bssid, "00:11:22:33:44:%02x", i);
    return row(std::to_string(i), std::to_string(i % 13 + 1),
               ssid.empty() ? "net" + std::to_string(i) : ssid, bssid, "WPA2PSK/AES",
               std::to_string(100 - i), "11b/g/n");
}

// s starts uninitialised; survey_read sets count to 0 first, and only the first count networks are
// filled.
Survey read(const std::string &text)
{
    Survey s;
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    survey_read(f, s);
    fclose(f);
    return s;
}

std::vector<std::string> ssids(const Survey &s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.count; ++i)
        out.push_back(s.networks[i].ssid);
    return out;
}

TEST(SurveyTable, ReadsTheFixedColumns)
{
    Survey s = read(head("Total=0002") +
                    row("0", "149", "Two words", "90:9a:4a:2c:77:10", "WPA1PSKWPA2PSK/TKIPAES",
                        "-15", "11a/n") +
                    row("1", "6", "", "00:1d:7e:33:41:9c", "NONE", "40", "11b/g/n"));
    ASSERT_EQ(s.count, 2);
    const SurveyNetwork &a = s.networks[0];
    EXPECT_EQ(a.channel, 149);
    // column_word stops at the first blank, so "Two words" gives "Two".
    EXPECT_STREQ(a.ssid, "Two");
    EXPECT_STREQ(a.bssid, "90:9a:4a:2c:77:10");
    EXPECT_STREQ(a.security, "WPA1PSKWPA2PSK/TKIPAES");
    EXPECT_EQ(a.signal, -15);
    EXPECT_STREQ(a.mode, "11a/n");
    // A blank SSID column reads on into the BSSID.
    EXPECT_STREQ(s.networks[1].ssid, "00:1d:7e:33:41:9c");
}

TEST(SurveyTable, WhichLinesCount)
{
    // short_line is 99 bytes plus its LF, which makes 100, one under SURVEY_LINE_MIN. It is
    // neither read nor counted against Total. exact is 100 plus its LF, which makes 101, so it is
    // taken.
    std::string short_line = net(7).substr(0, 99) + "\n";  // 100 bytes with its line feed
    std::string exact = net(8).substr(0, 100) + "\n";       // 101
    // read_line keeps the first 1023 bytes and drops the rest of the x run up to its LF. net9 is
    // read and the tail never becomes a line of its own.
    std::string overlong = net(9).substr(0, 100) + std::string(1200, 'x') + "\n";
    std::string forty;
    std::vector<std::string> first32;
    for (int i = 0; i < 40; ++i) {
        forty += net(i);
        if (i < SURVEY_MAX)
            first32.push_back("net" + std::to_string(i));
    }
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> ssids;
    };
    // With no '=' the expected count is 0, and with -3 the check count < expected never holds, so
    // neither case takes a line. Total=0040 is stopped by SURVEY_MAX at 32.
    const Case cases[] = {
        {"count line 0", head("Total=0000") + net(1), {}},
        {"no count line", "apcli0    get_site_survey:\n", {}},
        {"count line without '='", head("Total 0002") + net(1) + net(2), {}},
        {"negative count", head("Total=-3") + net(1), {}},
        {"count limits the lines taken", head("Total=0001") + net(1) + net(2), {"net1"}},
        {"short lines neither read nor counted",
         head("Total=0002") + short_line + net(1) + exact, {"net1", "net8"}},
        {"the tail of an overlong line is not a line",
         head("Total=0003") + overlong + net(2),
         {"net9", "net2"}},
        {"a line without line feed at the end is short",
         head("Total=0002") + net(1) + net(2).substr(0, 100), {"net1"}},
        {"at most 32", head("Total=0040") + forty, first32},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ssids(read(c.text)), c.ssids) << c.name;
    }
}

TEST(SurveyTable, LongWordsAreCut)
{
    std::string ssid32(32, 's');
    std::string line = row("1", "1", ssid32, "00:11:22:33:44:55", "WPA2PSK/AES", "50", "11b/g/n");
    // Offset 8 + 32 = 40 is the last padding blank of the 33-wide SSID column. With "S" there, the
    // word runs into the BSSID and is cut to sizeof ssid - 1 = 32 bytes, leaving the 32 s
    // characters.
    line.replace(8 + 32, 1, "S");  // the SSID runs into the next column
    Survey s = read(head("Total=1") + line);
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(std::string(s.networks[0].ssid), ssid32);
}

TEST(SurveyTable, PrintsOneObjectWithoutLineFeed)
{
    auto printed = [](const char *label, const Survey &s) {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        survey_print(f, label, s);
        fclose(f);
        std::string out(buf, len);
        free(buf);
        return out;
    };
    // count is 0, so only the label and empty brackets are printed.
    Survey empty{};
    EXPECT_EQ(printed("wifi0", empty), "{\"wifi0_scan\":[]}");

    // The blank SSID column reads on into the BSSID, so ssid equals bssid and prints as a blank,
    // "&#32;". mode is "2.4G" even on channel 36 because it comes from the label and not from the
    // channel.
    Survey s = read(head("Total=0002") +
                    row("1", "11", "", "90:9a:4a:2c:77:10", "NONE", "15", "11b/g/n") +
                    row("2", "36", "<b>&\"x'\\", "00:1d:7e:33:41:9c", "WPA2PSK/AES", "-70",
                        "11a/n"));
    // channel and signal are printed as quoted strings, signal with " dbm". Objects are joined by
    // a comma and nothing follows the closing brace.
    EXPECT_EQ(printed("wifi1", s),
              "{\"wifi1_scan\":["
              "{\"bssid\":\"90:9a:4a:2c:77:10\",\"ssid\":\"&#32;\",\"channel\":\"11\","
              "\"signal\":\"15 dbm\",\"mode\":\"2.4G\",\"enc\":\"NONE\",\"phymode\":\"11b/g/n\"},"
              "{\"bssid\":\"00:1d:7e:33:41:9c\",\"ssid\":\"&#60;b&#62;&#38;&#34;x&#39;&#92;\","
              "\"channel\":\"36\",\"signal\":\"-70 dbm\",\"mode\":\"2.4G\",\"enc\":\"WPA2PSK/AES\","
              "\"phymode\":\"11a/n\"}]}");
}

}  // namespace
