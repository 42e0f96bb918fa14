/*
 * Table tests of two status parsers: stainfo_dump_fields splits a blank- or tab-separated station
 * line into three fields or rejects it, and iwconfig_rate reads an integer rate from iwconfig
 * text.
 */
#include "status/stainfo.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(StainfoDump, FieldsOfAStationLine)
{
    struct Case {
        const char *line;
        bool ok;
        const char *bssid = "", *rssi = "", *rate = "";
    };
    // Accepted lines yield the fourth word, the first slash part of the eighth and the part after
    // the slash in the fifteenth, with later words ignored; fewer words, or a last word that is
    // not two plain slash-separated numbers, is rejected.
    const Case cases[] = {
        {"0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/300\n", true, "0",
         "-48", "300"},
        {"1 ra0 1 2 A4:83:E7:5B:0C:02 2 VHT -61 BW80 SGI STBC 1 9 0 866/866.7 extra\n", true, "2",
         "-61", "866.7"},
        {"  2\tra0 1 0 F0:18:98:AA:BB:03 2 HTMIX -70/-72/-71 BW20 LGI STBC 1 3 0 24/72\n", true, "0",
         "-70", "72"},
        {"0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0\n", false},  // 14 words
        {"0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 300\n", false},
        {"0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 144/\n", false},
        {"0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 1/3e}\n", false},
        {"0 ra0 1 0 3C:22:FB:10:20:31 2 HTMIX -48/-50 BW40 SGI STBC 1 7 0 1/012\n", false},
    };
    for (const Case &c : cases) {
        StationDump d;
        ASSERT_EQ(stainfo_dump_fields(c.line, d), c.ok) << c.line;
        if (!c.ok)
            continue;
        EXPECT_STREQ(d.bssid, c.bssid);
        EXPECT_STREQ(d.rssi, c.rssi);
        EXPECT_STREQ(d.rate, c.rate);
    }
}

TEST(StainfoRate, IntegerAndUnitOfIwconfig)
{
    // Fractions of Mb/s are dropped, a whole Gb/s counts 1024, and text without a leading number
    // reads 0.
    const std::pair<const char *, int> cases[] = {
        {"300 Mb/s", 300}, {"866.7 Mb/s", 866}, {"1 Gb/s", 1024}, {"1.2 Gb/s", 1},
        {"2 Gb/sx", 2},    {"54 Mb/s  Tx", 54}, {"", 0},          {"Rate", 0},
    };
    for (const auto &[text, rate] : cases)
        EXPECT_EQ(iwconfig_rate(text), rate) << text;
}

}  // namespace
