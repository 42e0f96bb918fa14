// Console messages that carry their source line take the number from one
// constant in their module's header, which the code and the tests both use.
// Each constant must be the line that writes its message.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "status/stainfo.h"
#include "wps/wlan_wps.h"

namespace {

struct Message {
    const char *file;      // below the source folder
    const char *constant;  // its name, which the message's line must use
    int line;
    const char *text;  // as written in the source, quotes and escapes included
};

const Message kMessages[] = {
    {"wavecfg/status/wlan_stainfo.cpp", "STAINFO_SOCKET_FAIL_LINE", STAINFO_SOCKET_FAIL_LINE,
     "\"open socket fail!\\n\""},
    {"wavecfg/status/wlan_stainfo.cpp", "STAINFO_IOCTL_FAIL_LINE", STAINFO_IOCTL_FAIL_LINE,
     "\"ioctl -> RTPRIV_IOCTL_GET_MAC_TABLE_STRUCT fail!\\n\""},
    {"wavecfg/wps/wlan_wps.cpp", "WPS_PIN_IOCTL_ERROR_LINE", WPS_PIN_IOCTL_ERROR_LINE,
     ":ioctl error\\n\""},
};

TEST(MessageLines, EachNumberIsTheLineThatWritesItsMessage)
{
    for (const Message &m : kMessages) {
        SCOPED_TRACE(m.constant);
        std::ifstream in(std::string(SOURCE_DIR) + "/" + m.file);
        ASSERT_TRUE(in) << m.file;
        std::vector<int> lines;
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            if (text.find(m.text) == std::string::npos)
                continue;
            lines.push_back(n);
            EXPECT_NE(text.find(m.constant), std::string::npos) << m.file << ":" << n << ": " << text;
        }
        EXPECT_EQ(lines, std::vector<int>{m.line}) << m.file;
    }
}

}  // namespace
