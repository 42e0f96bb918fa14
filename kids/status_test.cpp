#include "status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "daemon.h"
#include "kids_fixture.h"
#include "common/text.h"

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

// ---- the status file kept from pass to pass ---------------------------------

const char A[] = "3c:22:fb:10:20:31";
const char B[] = "a4:83:e7:5b:0c:02";
const char C[] = "f0:18:98:aa:bb:03";

// One client's values as a pass shows them.
struct Shown {
    int slot;
    ClientRecord rec;
    int connected;
    uint32_t remaining;
};

Shown client(int slot, const char *mac, const char *name)
{
    Shown c{slot, ClientRecord{}, 1, 3725};
    c.rec.id = slot;
    copy_text(c.rec.mac, mac, sizeof c.rec.mac);
    copy_text(c.rec.type, "Apple iPad", sizeof c.rec.type);
    copy_text(c.rec.name, name, sizeof c.rec.name);
    copy_text(c.rec.host, "kids-ipad", sizeof c.rec.host);
    copy_text(c.rec.ip, "192.168.1.100", sizeof c.rec.ip);
    c.rec.limit_minutes = 90;
    c.rec.timer_on = c.rec.schedule_on = c.rec.valid = 1;
    return c;
}

// The file as lines made afresh show the clients (in slot order).
std::string made_afresh(const std::vector<Shown> &clients)
{
    std::string text;
    for (const Shown &c : clients) {
        char line[STATUS_LINE_SIZE];
        format_status_line(line, sizeof line, c.rec, c.connected, c.remaining);
        text += std::string(line) + "\n";
    }
    return text;
}

// A status file of the test's own, its lines freed at the end.
struct OwnStatusFile : StatusFile {
    OwnStatusFile() = default;
    OwnStatusFile(const OwnStatusFile &) = delete;
    ~OwnStatusFile()
    {
        for (StatusLine &l : lines)
            free(l.text);
    }
};

class StatusCache : public KidsFiles {
protected:
    // One pass over the clients (in slot order); status_publish()'s answer.
    bool pass(StatusFile &sf, const std::vector<Shown> &clients)
    {
        status_begin(sf, dir_.c_str());
        for (const Shown &c : clients)
            status_put(sf, c.slot, c.rec, c.connected, c.remaining);
        return status_publish(sf);
    }
    // The file as written: a new one has another inode or time.
    std::string written() const
    {
        struct stat st{};
        stat(path("status").c_str(), &st);
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    }
};

TEST(StatusLine, RemainingTimeAsHoursMinutesSeconds)
{
    for (uint32_t r : {0u, 1u, 59u, 60u, 3599u, 3600u, 3725u, 35999u, 36000u, 86399u, 360000u,
                       0xFFFFFFFFu}) {
        char line[STATUS_LINE_SIZE], want[64];
        format_status_line(line, sizeof line, client(0, A, "Tom").rec, 1, r);
        unsigned long v = r;
        snprintf(want, sizeof want, "\"remaining\":\"%lu:%02lu:%02lu\",", v / 3600, v / 60 % 60,
                 v % 60);
        EXPECT_NE(strstr(line, want), nullptr) << line;
    }
}

// Each value a line shows, changed alone between two passes, shows in the
// second; the other client's line stays as it was.
TEST_F(StatusCache, EveryFieldChangedAloneShowsInTheNextPass)
{
    struct Case {
        const char *what;
        void (*change)(Shown &c);
    } cases[] = {
        {"id", [](Shown &c) { c.rec.id = -1; }},
        {"id longer", [](Shown &c) { c.rec.id = 12345; }},
        {"mac", [](Shown &c) { copy_text(c.rec.mac, C, sizeof c.rec.mac); }},
        {"type", [](Shown &c) { copy_text(c.rec.type, "Apple iPod", sizeof c.rec.type); }},
        {"type empty", [](Shown &c) { c.rec.type[0] = '\0'; }},
        {"name", [](Shown &c) { copy_text(c.rec.name, "Tim", sizeof c.rec.name); }},
        {"name shorter", [](Shown &c) { copy_text(c.rec.name, "To", sizeof c.rec.name); }},
        {"name longer", [](Shown &c) { copy_text(c.rec.name, "Tomas", sizeof c.rec.name); }},
        {"name escaped", [](Shown &c) { copy_text(c.rec.name, "Tom\"", sizeof c.rec.name); }},
        {"host", [](Shown &c) { copy_text(c.rec.host, "kids-ipod", sizeof c.rec.host); }},
        {"ip", [](Shown &c) { copy_text(c.rec.ip, "192.168.1.101", sizeof c.rec.ip); }},
        {"ip gone", [](Shown &c) { c.rec.ip[0] = '\0'; }},
        {"limit", [](Shown &c) { c.rec.limit_minutes = 91; }},
        {"limit none", [](Shown &c) { c.rec.limit_minutes = 0; }},
        {"timer off", [](Shown &c) { c.rec.timer_on = 0; }},
        {"schedule off", [](Shown &c) { c.rec.schedule_on = 0; }},
        {"removed", [](Shown &c) { c.rec.valid = 0; }},
        {"not connected", [](Shown &c) { c.connected = 0; }},
        {"remaining, a second", [](Shown &c) { c.remaining = 3724; }},
        {"remaining, a minute", [](Shown &c) { c.remaining = 3665; }},
        {"remaining, an hour", [](Shown &c) { c.remaining = 125; }},
        {"remaining, longer", [](Shown &c) { c.remaining = 36000; }},
    };
    for (const Case &c : cases) {
        OwnStatusFile sf;
        std::vector<Shown> clients = {client(0, A, "Tom"), client(2, B, "Lena")};
        ASSERT_TRUE(pass(sf, clients)) << c.what;
        ASSERT_EQ(read("status"), made_afresh(clients)) << c.what;
        c.change(clients[0]);
        EXPECT_TRUE(pass(sf, clients)) << c.what;
        EXPECT_EQ(read("status"), made_afresh(clients)) << c.what;
    }
}

// A slot given back and taken by another client that shows the same numbers
// lists the new client; a slot passed over in a pass has no line.
TEST_F(StatusCache, SlotFreedThenTakenByAnotherClient)
{
    OwnStatusFile sf;
    Shown a = client(0, A, "Tom"), b = client(1, B, "Lena"), c = client(0, C, "Tom");
    std::vector<std::vector<Shown>> passes = {
        {a, b}, {b}, {c, b}, {a, b}, {a}, {}, {b}, {a, b},
    };
    for (size_t i = 0; i < passes.size(); i++) {
        EXPECT_TRUE(pass(sf, passes[i])) << i;
        EXPECT_EQ(read("status"), made_afresh(passes[i])) << i;
    }
}

// A name with characters that escaping changes, changed again and again.
TEST_F(StatusCache, NamesWithEscapesFollowEveryChange)
{
    OwnStatusFile sf;
    Shown b = client(3, B, "Lena");
    for (const char *name : {"Tom", "Tom \"x\"", "Tom \"y\"", "Tom \"y\"", "Tom\\", "Tom\\\\",
                             "caf\xc3\xa9", "bad\x80", "bad\x81", "tab\there", "tab\there",
                             "Tom"}) {
        std::vector<Shown> clients = {client(0, A, name), b};
        EXPECT_TRUE(pass(sf, clients)) << name;
        EXPECT_EQ(read("status"), made_afresh(clients)) << name;
    }
}

// Passes of random changes to five slots (values drawn from small pools, so
// that a value often comes back) against lines made afresh every pass.
TEST_F(StatusCache, RandomChangesMatchLinesMadeAfresh)
{
    const char *macs[] = {A, B, C};
    const char *texts[] = {"", "Tom", "To", "Tom \"x\"", "不明", "bad\x80"};
    const char *ips[] = {"", "192.168.1.100", "10.0.0.7", "不明"};
    const uint32_t times[] = {0, 59, 60, 3599, 3600, 35999, 36000, 0xFFFFFFFF};
    uint32_t seed = 28;
    auto pick = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<Shown> slots;
    for (int i = 0; i < 5; i++)
        slots.push_back(client(i, macs[i % 3], "Tom"));
    bool in_use[5] = {true, true, true, true, true};
    OwnStatusFile sf;
    for (int n = 0; n < 300; n++) {
        Shown &c = slots[pick(5)];
        switch (pick(12)) {
        case 0: in_use[c.slot] = !in_use[c.slot]; break;
        case 1: c.rec.id = static_cast<int32_t>(pick(3)) - 1; break;
        case 2: copy_text(c.rec.mac, macs[pick(3)], sizeof c.rec.mac); break;
        case 3: copy_text(c.rec.type, texts[pick(6)], sizeof c.rec.type); break;
        case 4: copy_text(c.rec.name, texts[pick(6)], sizeof c.rec.name); break;
        case 5: copy_text(c.rec.host, texts[pick(6)], sizeof c.rec.host); break;
        case 6: copy_text(c.rec.ip, ips[pick(4)], sizeof c.rec.ip); break;
        case 7: c.rec.limit_minutes = static_cast<int32_t>(pick(3)) * 30; break;
        case 8: c.rec.timer_on = !c.rec.timer_on; c.rec.schedule_on = pick(2); break;
        case 9: c.rec.valid = pick(2); c.connected = pick(2); break;
        default: c.remaining = times[pick(8)]; break;
        }
        std::vector<Shown> clients;
        for (const Shown &s : slots)
            if (in_use[s.slot])
                clients.push_back(s);
        ASSERT_TRUE(pass(sf, clients)) << n;
        ASSERT_EQ(read("status"), made_afresh(clients)) << n;
    }
}

// The first pass writes the file even for an empty table; a pass that
// changes nothing leaves it as it is; a change replaces it whole.
TEST_F(StatusCache, WrittenOnlyWhenALineChanged)
{
    OwnStatusFile sf;
    write("status", "a file of an earlier run\n");
    EXPECT_TRUE(pass(sf, {}));
    EXPECT_EQ(read("status"), "");
    // A name that escaping changes makes its line again, the same.
    std::vector<Shown> clients = {client(0, A, "Tom"), client(1, B, "Tom \"x\"")};
    EXPECT_TRUE(pass(sf, clients));
    const std::string first = written();
    EXPECT_TRUE(pass(sf, clients));
    EXPECT_EQ(written(), first);
    clients[0].remaining--;
    EXPECT_TRUE(pass(sf, clients));
    EXPECT_NE(written(), first);
    EXPECT_EQ(read("status"), made_afresh(clients));
    EXPECT_FALSE(std::filesystem::exists(path("status.new")));
    EXPECT_FALSE(std::filesystem::exists(path("status.tmp")));

    // The same lines published into another folder are written there.
    const std::string other = path("other");
    std::filesystem::create_directory(other);
    status_begin(sf, other.c_str());
    for (const Shown &c : clients)
        status_put(sf, c.slot, c.rec, c.connected, c.remaining);
    EXPECT_TRUE(status_publish(sf));
    EXPECT_EQ(slurp(other + "/status"), made_afresh(clients));
}

// status.new cannot be made, then a full file system: status stays as it
// was, and the next pass writes it though nothing changed in between.
TEST_F(StatusCache, FailedWriteLeavesStatusAsItWasAndIsTriedAgain)
{
    std::vector<Shown> clients = {client(0, A, "Tom")};
    {
        OwnStatusFile sf;
        write("status", "old\n");
        std::filesystem::create_directory(path("status.new"));
        EXPECT_FALSE(pass(sf, clients));
        EXPECT_EQ(read("status"), "old\n");
        std::filesystem::remove(path("status.new"));
        EXPECT_TRUE(pass(sf, clients));
        EXPECT_EQ(read("status"), made_afresh(clients));
    }
    {
        OwnStatusFile sf;
        write("status", "old\n");
        {
            FileSizeLimit full(64);
            EXPECT_FALSE(pass(sf, clients));
        }
        EXPECT_EQ(read("status"), "old\n");
        EXPECT_FALSE(std::filesystem::exists(path("status.new")));
        EXPECT_TRUE(pass(sf, clients));
        EXPECT_EQ(read("status"), made_afresh(clients));
    }
}

}  // namespace
