#include "status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kids_fixture.h"

namespace {

std::string escaped(const std::string &in, size_t size = 4096)
{
    std::string out(size, '\0');
    size_t n = json_escape(out.data(), size, in.c_str());
    EXPECT_EQ(n, strlen(out.c_str()));
    return out.substr(0, n);
}

TEST(JsonEscape, PlainTextStaysAndSpecialCharactersAreEscaped)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"Windows PC", "Windows PC"},
        {"不明", "不明"},
        {"a4:83:e7:5b:0c:02", "a4:83:e7:5b:0c:02"},
        {"bob's \"phone\"", "bob's \\\"phone\\\""},
        {"c:\\temp\\", "c:\\\\temp\\\\"},
        {"x\",\"removed\":true,\"y", "x\\\",\\\"removed\\\":true,\\\"y"},
        {"line\nfeed\ttab\r\b\f", "line\\nfeed\\ttab\\r\\b\\f"},
        {"\x01\x1f\x7f", "\\u0001\\u001f\x7f"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},  // é, an emoji
        // Bytes that are no UTF-8: stray continuation, cut sequence, overlong
        // form, a surrogate, beyond U+10FFFF.
        {"a\x80z", "a\\ufffdz"},
        {"\xe4\xb8", "\\ufffd\\ufffd"},
        {"\xc0\xaf", "\\ufffd\\ufffd"},
        {"\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
        {"\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escaped(c.in), c.out) << c.in;
}

TEST(JsonEscape, BoundCutsOnlyBetweenWholeCharacters)
{
    EXPECT_EQ(escaped("abcdef", 4), "abc");
    EXPECT_EQ(escaped("ab\"c", 4), "ab");      // no half escape
    EXPECT_EQ(escaped("a不明", 5), "a不");       // no half character
    EXPECT_EQ(escaped("\x01", 6), "");          // \u0001 needs 7 bytes
    EXPECT_EQ(escaped("\x01", 7), "\\u0001");
}

// Paths, reads and writes within the scratch folder.
class KidsFiles : public KidsDir {
protected:
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    void write(const std::string &name, const std::string &text) const { spew(path(name), text); }
    std::string read(const std::string &name) const { return slurp(path(name)); }
};

TEST_F(KidsFiles, LeaseLookup)
{
    std::string long_line = "1 aa:bb:cc:dd:ee:01 10.0.0.9 " + std::string(300, 'h') + "\n";
    write("leases", "1893456000 3c:22:fb:10:20:31 192.168.1.100 tablet *\n"
                    "1893456000 3c:22:fb:10:20:31 192.168.1.200 again *\n"
                    "1\ta4:83:e7:5b:0c:02\t \t192.168.1.101\n"
                    "1 f0:18:98:aa:bb:03 123456789012345678901 x\n"
                    "1 f0:18:98:aa:bb:04 1234567890123456789012 x\n"
                    "1 f0:18:98:aa:bb:05\n" +
                        long_line + "1 aa:bb:cc:dd:ee:01 10.0.0.1\n" +
                        "1 aa:bb:cc:dd:ee:02 10.0.0.2");  // no line end
    struct Case {
        const char *mac, *ip;  // nullptr: not found
    } cases[] = {
        {"3c:22:fb:10:20:31", "192.168.1.100"},      // the first line wins
        {"a4:83:e7:5b:0c:02", "192.168.1.101"},      // blanks and tabs
        {"A4:83:E7:5B:0C:02", "192.168.1.101"},      // any letter case
        {"f0:18:98:aa:bb:03", "123456789012345678901"},  // 21 characters fit
        {"f0:18:98:aa:bb:04", nullptr},              // 22 do not: refused
        {"f0:18:98:aa:bb:05", nullptr},              // no address after the MAC
        {"aa:bb:cc:dd:ee:01", "10.0.0.9"},           // first piece of an over-long line
        {"aa:bb:cc:dd:ee:02", "10.0.0.2"},
        {"00:11:22:33:44:55", nullptr},
    };
    for (const Case &c : cases) {
        char ip[22] = "keep";
        bool found = lookup_lease(path("leases").c_str(), c.mac, ip, sizeof ip);
        EXPECT_EQ(found, c.ip != nullptr) << c.mac;
        EXPECT_STREQ(ip, c.ip ? c.ip : "keep") << c.mac;
    }
    char ip[22] = "keep";
    EXPECT_FALSE(lookup_lease(path("missing").c_str(), "3c:22:fb:10:20:31", ip, sizeof ip));
    EXPECT_STREQ(ip, "keep");
}

// Another device's lease may carry the client's MAC in its host name or
// client id: only the lease's own MAC field (the first MAC of the line)
// names a client, and its address is the field after it. Of a line longer
// than 255 characters the first 255 count.
TEST_F(KidsFiles, LeaseLookupTakesTheLeasesOwnMacField)
{
    const std::string mac = "3c:22:fb:10:20:31";
    const std::string lease = "1893456000 " + mac + " 192.168.1.100 tablet *\n";
    // The address at characters 250..258 or 246..254 of a long line.
    auto padded = [&](size_t blanks) {
        return "1" + std::string(blanks, ' ') + mac + " 10.0.0.77 " + std::string(300, 'z') + "\n";
    };
    struct Case {
        const char *what;
        std::string text;
        const char *ip;  // nullptr: not found
    } cases[] = {
        {"client id holding the MAC",
         "1893456000 aa:aa:aa:aa:aa:01 192.168.1.66 evil 01:" + mac + "\n" + lease, "192.168.1.100"},
        {"host name holding the MAC",
         "1893456000 aa:aa:aa:aa:aa:02 192.168.1.67 x" + mac + ".evil.example *\n" + lease,
         "192.168.1.100"},
        {"client id that is the MAC",
         "1893456000 aa:aa:aa:aa:aa:03 192.168.1.68 host " + mac + "\n" + lease, "192.168.1.100"},
        {"MAC inside a longer word", "1893456000 " + mac + "0 192.168.1.69 h *\n" + lease,
         "192.168.1.100"},
        {"lease in capitals", "1893456000 3C:22:FB:10:20:31 192.168.1.70 h *\n", "192.168.1.70"},
        {"long client id", "1893456000 " + mac + " 192.168.1.71 h 01:" + std::string(400, 'f') +
                               "\n" + lease, "192.168.1.71"},
        {"long line is one line", "1 aa:aa:aa:aa:aa:04 10.0.0.1 h " + std::string(300, 'h') +
                                      " " + mac + " 10.0.0.66\n" + lease, "192.168.1.100"},
        {"address cut by the piece's end", padded(231) + lease, nullptr},
        {"address ending the piece", padded(227), "10.0.0.77"},
    };
    for (const Case &c : cases) {
        write("leases", c.text);
        char ip[22] = "keep";
        bool found = lookup_lease(path("leases").c_str(), mac.c_str(), ip, sizeof ip);
        EXPECT_EQ(found, c.ip != nullptr) << c.what;
        EXPECT_STREQ(ip, c.ip ? c.ip : "keep") << c.what;
    }
}

TEST_F(KidsFiles, PublicationReplacesStatusWholeAndKeepsTheTemporaryCopy)
{
    write("status", "old\n");
    StatusFile sf;
    ASSERT_TRUE(status_open(sf, dir_.c_str()));
    status_put(sf, "{\"id\":\"-1\"}");
    status_put(sf, "{\"id\":\"0\"}");
    EXPECT_EQ(read("status"), "old\n");  // nothing shows before publication
    EXPECT_TRUE(status_publish(sf));
    EXPECT_EQ(read("status"), "{\"id\":\"-1\"}\n{\"id\":\"0\"}\n");
    EXPECT_EQ(read("status.tmp"), read("status"));
    EXPECT_FALSE(std::filesystem::exists(path("status.new")));

    // An empty table publishes an empty file.
    ASSERT_TRUE(status_open(sf, dir_.c_str()));
    EXPECT_TRUE(status_publish(sf));
    EXPECT_EQ(read("status"), "");
}

TEST_F(KidsFiles, NoTemporaryFileNoPass)
{
    std::filesystem::create_directory(path("status.tmp"));  // cannot be opened as a file
    StatusFile sf;
    EXPECT_FALSE(status_open(sf, dir_.c_str()));
    EXPECT_EQ(sf.tmp, nullptr);
    EXPECT_EQ(sf.next, nullptr);
}

TEST_F(KidsFiles, UnwritableNewCopyLeavesStatusAsItWas)
{
    write("status", "old\n");
    std::filesystem::create_directory(path("status.new"));
    StatusFile sf;
    ASSERT_TRUE(status_open(sf, dir_.c_str()));
    status_put(sf, "{}");
    EXPECT_FALSE(status_publish(sf));
    EXPECT_EQ(read("status"), "old\n");
    EXPECT_EQ(read("status.tmp"), "{}\n");
}

TEST_F(KidsFiles, FullFileSystemLeavesStatusAsItWas)
{
    write("status", "old\n");
    const std::string line(300, 'x');
    StatusFile sf;
    {
        FileSizeLimit full(256);
        ASSERT_TRUE(status_open(sf, dir_.c_str()));
        status_put(sf, line.c_str());
        EXPECT_FALSE(status_publish(sf));
    }
    EXPECT_EQ(read("status"), "old\n");
    EXPECT_FALSE(std::filesystem::exists(path("status.new")));
}

}  // namespace
