// The simulated devices decode the same request records the product builds,
// natively and on the 32-bit target alike.
#include "seam.h"

#include <fcntl.h>
#include <linux/wireless.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The device reads the name pointer at offset 8 and the value pointer right after it.
struct NvramRecord {  // as the settings store lays it out
    int index;
    // The device ignores this word, but it keeps the name pointer at offset 8 on both 32-bit and
    // 64-bit builds.
    int second;
    char *name;
    char *value;
};

class SimRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/seamtest.XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("SIM_ROOT", root_.c_str(), 1);
        // Logging stays off unless a test turns it on, as RequestLogHasOneLinePerRequest does.
        unsetenv("SIM_REQUEST_LOG");
        // Without this folder, opening /dev/apsoc_nvram fails with ENOENT.
        mkdirs("/sim/nvram");
    }
    void TearDown() override
    {
        unsetenv("SIM_ROOT");
        unsetenv("SIM_REQUEST_LOG");
        // The path is quoted because it goes through the shell.
        std::string rm = "rm -rf '" + root_ + "'";
        ASSERT_EQ(system(rm.c_str()), 0);
    }
    void mkdirs(const std::string &rel)
    {
        std::string mk = "mkdir -p '" + root_ + rel + "'";
        ASSERT_EQ(system(mk.c_str()), 0);
    }
    std::string read(const std::string &rel)
    {
        std::ifstream in(root_ + rel, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string &rel, const std::string &data)
    {
        std::ofstream(root_ + rel, std::ios::binary) << data;
    }
    // One request the way the store makes it: open, ioctl, close.
    int nvram(unsigned long req, int index, const char *name = nullptr, char *value = nullptr)
    {
        // Opening marks the descriptor as the settings device, and closing clears that mark, so
        // every request uses a fresh descriptor.
        int fd = seam_open("/dev/apsoc_nvram", O_RDONLY);
        if (fd < 0)
            return -1;
        NvramRecord r{index, 0, const_cast<char *>(name), value};
        int rc = seam_ioctl(fd, req, &r);
        seam_close(fd);
        return rc;
    }
    int set(int index, const char *name, const char *value)
    {
        return nvram(0x1003, index, name, const_cast<char *>(value));
    }
    std::string get(int index, const char *name)
    {
        // The buffer is filled with 'x' so the result shows that the device wrote its own NUL. It
        // is static because it is 20480 bytes.
        static char buf[20480];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(nvram(0x1001, index, name, buf), 0);
        return buf;
    }
    std::string root_;
};

using std::string_literals::operator""s;

TEST_F(SimRoot, WritesReplaceInPlaceAndAppendNewNames)
{
    // B's value keeps its '=' because only the '=' right after the name separates name from value.
    write("/sim/nvram/2860", "A=1\0B=x=y\0"s);
    EXPECT_EQ(set(0, "A", "one two"), 0);
    // Shell and quote characters are stored as they are; nothing passes through a shell.
    EXPECT_EQ(set(0, "C", "$(x);'\""), 0);
    EXPECT_EQ(read("/sim/nvram/2860"), "A=one two\0B=x=y\0C=$(x);'\"\0"s);
    EXPECT_EQ(get(0, "B"), "x=y");
    EXPECT_EQ(get(0, "missing"), "");
    // Writes reach only the memory file; flash changes only on commit, and other blocks are
    // untouched.
    EXPECT_EQ(read("/sim/nvram/2860.flash"), "");  // writes reach memory only
    EXPECT_EQ(read("/sim/nvram/rtdev"), "");
}

TEST_F(SimRoot, ReadAllHandsOutTheImageInABufferOfSizeLessFour)
{
    write("/sim/nvram/rtdev", "SSID1=home\0HideSSID=0;1\0"s);
    // rtdev is 0x2000 bytes, so the caller's buffer is 8188 bytes.
    std::string buf(0x2000 - 4, 'x');
    EXPECT_EQ(nvram(0x1002, 1, nullptr, buf.data()), 0);
    EXPECT_EQ(buf.substr(0, 26), "SSID1=home\0HideSSID=0;1\0\0\0"s);
    // The device zeroes the whole buffer and then copies the 24-byte file (11 + 13), so every byte
    // from offset 24 on must be NUL.
    EXPECT_EQ(buf.find_first_not_of('\0', 24), std::string::npos);
}

TEST_F(SimRoot, CommitCopiesMemoryToFlashAndClearEmptiesBoth)
{
    set(1, "K", "v");
    EXPECT_EQ(nvram(0x1004, 1), 0);
    EXPECT_EQ(read("/sim/nvram/rtdev.flash"), "K=v\0"s);
    set(1, "L", "w");
    // A commit is a snapshot: the later write of L reaches memory only.
    EXPECT_EQ(read("/sim/nvram/rtdev.flash"), "K=v\0"s);
    EXPECT_EQ(nvram(0x1005, 1), 0);
    EXPECT_EQ(read("/sim/nvram/rtdev"), "");
    EXPECT_EQ(read("/sim/nvram/rtdev.flash"), "");
}

TEST_F(SimRoot, RejectsWhatTheDeviceCannotHold)
{
    struct Case {
        int index;
        const char *name;
        int err;
    } cases[] = {{4, "A", EINVAL}, {-1, "A", EINVAL}, {0, "", EINVAL}, {0, "A=B", EINVAL}};
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(set(c.index, c.name, "v"), -1) << c.index << " " << c.name;
        EXPECT_EQ(errno, c.err);
    }
    // "cert" is 4096 bytes: a value that does not fit is refused whole.
    std::string big(4096, 'v');
    // Needed: 0 + 3 + 1 + 4096 + 1 = 4101 bytes, plus 1 for the ending empty entry, which exceeds
    // 4096 - 4 = 4092. The result is ENOSPC, and the file is never written.
    EXPECT_EQ(set(3, "BIG", big.c_str()), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read("/sim/nvram/cert"), "");
}

TEST_F(SimRoot, OpenFailsWithoutTheDriverFolder)
{
    std::string rm = "rm -rf '" + root_ + "/sim/nvram'";
    ASSERT_EQ(system(rm.c_str()), 0);
    errno = 0;
    // The device's folder is missing, so the open fails and reports ENOENT, as when the driver is
    // not loaded.
    EXPECT_EQ(seam_open("/dev/apsoc_nvram", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(SimRoot, RequestLogHasOneLinePerRequest)
{
    setenv("SIM_REQUEST_LOG", (root_ + "/requests").c_str(), 1);
    char buf[0x4000];
    set(0, "SSID1", "x");
    get(0, "SSID1");
    nvram(0x1002, 0, nullptr, buf);
    nvram(0x1004, 0);
    nvram(0x1005, 1);
    // Read-one and write lines carry the name; read-all, commit and clear lines carry only the
    // request and block.
    EXPECT_EQ(read("/requests"), "0x1003 0 SSID1\n0x1001 0 SSID1\n0x1002 0\n0x1004 0\n0x1005 1\n");
}

TEST_F(SimRoot, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 2, kNames = 100;
    pid_t pids[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        // Two processes each write 100 different names to block 0 at the same time. Each write
        // reads, changes and replaces the whole file, so only the device lock keeps one process
        // from overwriting the other's names.
        pids[w] = fork();
        if (pids[w] == 0) {
            for (int i = 0; i < kNames; ++i) {
                std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
                // The child uses _exit so it never returns into the test runner or runs its exit
                // handlers.
                if (set(0, name.c_str(), "v") != 0)
                    _exit(1);
            }
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int st;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        // Exit status 0 means every set in that child succeeded.
        EXPECT_EQ(WEXITSTATUS(st), 0);
    }
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kNames; ++i)
            EXPECT_EQ(get(0, ("W" + std::to_string(w) + "_" + std::to_string(i)).c_str()), "v");
}

int wifi(unsigned long req, const char *ifname, void *ptr, uint16_t len, uint16_t flags)
{
    // An AF_INET datagram socket is what the seam treats as the Wi-Fi handle.
    int fd = seam_socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    struct iwreq wrq;
    memset(&wrq, 0, sizeof wrq);
    snprintf(wrq.ifr_name, sizeof wrq.ifr_name, "%s", ifname);
    wrq.u.data.pointer = ptr;
    wrq.u.data.length = len;
    wrq.u.data.flags = flags;
    int rc = seam_ioctl(fd, req, &wrq);
    seam_close(fd);
    return rc;
}

TEST_F(SimRoot, PinRequestAnswersFromThePinFile)
{
    mkdirs("/sim/wifi/ra0");
    write("/sim/wifi/ra0/pin", "12345670\n");
    int32_t pin = 0;
    // The pin file's text "12345670" is written to the caller's buffer as a 32-bit integer.
    EXPECT_EQ(wifi(0x8BEE, "ra0", &pin, 4, 0x0752), 0);
    EXPECT_EQ(pin, 12345670);
    EXPECT_EQ(wifi(0x8BEE, "rai0", &pin, 4, 0x0752), -1);  // no such interface
    // A name holding a path part must fail, just like an interface without a folder.
    EXPECT_EQ(wifi(0x8BEE, "../ra0", &pin, 4, 0x0752), -1);
}

TEST_F(SimRoot, StationTableLayout)
{
    mkdirs("/sim/wifi/ra0");
    mkdirs("/sim/wifi/rai0");
    // The table is a 4-byte count followed by 40-byte entries; "broken line" is skipped, so the
    // count is 2.
    write("/sim/wifi/ra0/stations", "AA:bb:0C:dd:EE:0f -47 3600\nbroken line\n02:00:00:00:00:01 -90 5\n");
    unsigned char table[4644];
    memset(table, 0x5a, sizeof table);
    ASSERT_EQ(wifi(0x8BFF, "ra0", table, 0, 0), 0);
    uint32_t count;
    memcpy(&count, table, 4);
    ASSERT_EQ(count, 2u);
    const unsigned char mac0[6] = {0xaa, 0xbb, 0x0c, 0xdd, 0xee, 0x0f};
    // Within an entry, the MAC starts at offset 1, the signal is a signed byte at offset 10, and a
    // 32-bit seconds count is at offset 16.
    EXPECT_EQ(memcmp(table + 4 + 1, mac0, 6), 0);
    EXPECT_EQ(static_cast<int8_t>(table[4 + 10]), -47);
    uint32_t secs;
    memcpy(&secs, table + 4 + 16, 4);
    EXPECT_EQ(secs, 3600u);
    EXPECT_EQ(static_cast<int8_t>(table[44 + 10]), -90);
    // Byte 84, where a third entry would start, was 0x5a before the call, so the device clears the
    // unused part of the table.
    EXPECT_EQ(table[4 + 2 * 40], 0);  // the rest is cleared

    // An interface folder with no stations file answers with a count of 0; an interface with no
    // folder, like ra9, fails.
    ASSERT_EQ(wifi(0x8BFF, "rai0", table, 0, 0), 0);  // interface without stations
    memcpy(&count, table, 4);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(wifi(0x8BFF, "ra9", table, 0, 0), -1);
}

// The driver keeps one table a radio: every interface of the radio answers
// with the stations of all three, in interface order; the other radio's stay
// apart, and an interface the driver does not have still fails.
TEST_F(SimRoot, StationTableHoldsTheWholeRadio)
{
    for (const char *i : {"ra0", "ra1", "ra2", "rai0", "rai1"})
        mkdirs(std::string("/sim/wifi/") + i);
    // The files are written in reverse, so the expected order must come from interface order, not
    // from file order.
    write("/sim/wifi/ra2/stations", "02:00:00:00:00:03 -50 3\n");
    write("/sim/wifi/ra1/stations", "02:00:00:00:00:02 -50 2\n");
    write("/sim/wifi/ra0/stations", "02:00:00:00:00:01 -50 1\n");
    write("/sim/wifi/rai1/stations", "02:00:00:00:00:11 -50 11\n");
    struct Case {
        const char *ifname;
        std::vector<int> last_bytes;
    };
    const Case cases[] = {
        {"ra0", {1, 2, 3}}, {"ra1", {1, 2, 3}}, {"ra2", {1, 2, 3}},
        {"rai0", {0x11}},   {"rai1", {0x11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ifname);
        unsigned char table[4644];
        ASSERT_EQ(wifi(0x8BFF, c.ifname, table, 0, 0), 0);
        uint32_t count;
        memcpy(&count, table, 4);
        ASSERT_EQ(count, c.last_bytes.size());
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ(table[4 + k * 40 + 6], c.last_bytes[k]);
    }
    unsigned char table[4644];
    EXPECT_EQ(wifi(0x8BFF, "rai2", table, 0, 0), -1);  // no folder: no interface

    // Three full interfaces: the table keeps the first 116 stations.
    for (const char *i : {"ra0", "ra1", "ra2"}) {
        std::string lines;
        for (int k = 0; k < 50; ++k)
            lines += "02:00:00:00:0" + std::string(i + 2) + ":" + (k < 10 ? "0" : "") +
                     std::to_string(k) + " -50 1\n";
        write(std::string("/sim/wifi/") + i + "/stations", lines);
    }
    // 3 × 50 = 150 stations, but 4 + 116 × 40 = 4644 holds 116: ra0's 50, ra1's 50, then the first
    // 16 of ra2.
    ASSERT_EQ(wifi(0x8BFF, "ra1", table, 0, 0), 0);
    uint32_t count;
    memcpy(&count, table, 4);
    EXPECT_EQ(count, 116u);
    // Entry 115 is ra2's k = 15, MAC 02:00:00:00:02:15, so byte 5 is 0x02 and byte 6 is 0x15.
    EXPECT_EQ(table[4 + 115 * 40 + 5], 2);  // ra2's 16th
    EXPECT_EQ(table[4 + 115 * 40 + 6], 0x15);
}

TEST_F(SimRoot, StationTableHoldsAtMost116)
{
    mkdirs("/sim/wifi/ra0");
    std::string lines;
    for (int i = 0; i < 130; ++i) {
        char l[64];
        snprintf(l, sizeof l, "02:00:00:00:00:%02x -50 %d\n", i, i);
        lines += l;
    }
    write("/sim/wifi/ra0/stations", lines);
    // One extra entry's worth of 0x5a bytes shows whether anything is written past 4644.
    unsigned char table[4644 + 40];
    memset(table, 0x5a, sizeof table);
    ASSERT_EQ(wifi(0x8BFF, "ra0", table, 0, 0), 0);
    uint32_t count;
    memcpy(&count, table, 4);
    EXPECT_EQ(count, 116u);
    EXPECT_EQ(table[4644], 0x5a);  // nothing written past the table
}

TEST_F(SimRoot, DpiUserListFillsEntriesAndByteCount)
{
    // No sim/dpi/users file exists yet, so the open fails.
    EXPECT_EQ(seam_open("/dev/idpfw", O_RDWR), -1);  // engine not loaded
    mkdirs("/sim/dpi");
    write("/sim/dpi/users", "00:11:22:33:44:55 1 2 3 4 5 6 laptop\n66:77:88:99:aa:bb 7 8 9 10 11 12\n");
    // 155848 = 253 × 616, room for 253 entries; only 2 lines are filled.
    constexpr size_t kSize = 155848;
    std::string buf(kSize, '\0');
    uint32_t bytes = 0;
    unsigned char req[64] = {};
    // Magic 0xBF at offset 0, bytes 2 and 3 at offsets 4 and 5, buffer address at 24, count
    // address at 32, size at 40. Addresses are 64-bit on every build.
    uint32_t magic = 0xBF, size = kSize;
    uint64_t buf_addr = reinterpret_cast<uintptr_t>(buf.data());
    uint64_t count_addr = reinterpret_cast<uintptr_t>(&bytes);
    memcpy(req, &magic, 4);
    req[4] = 2;
    req[5] = 3;
    memcpy(req + 24, &buf_addr, 8);
    memcpy(req + 32, &count_addr, 8);
    memcpy(req + 40, &size, 4);
    int fd = seam_open("/dev/idpfw", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(seam_ioctl(fd, 0xC040BF02, req), 0);
    seam_close(fd);
    // The count is in bytes: 2 entries × 616.
    EXPECT_EQ(bytes, 2u * 616);
    EXPECT_EQ(buf.substr(1, 6), "\x00\x11\x22\x33\x44\x55"s);
    EXPECT_STREQ(buf.data() + 27, "laptop");
    uint16_t id6;
    // ID6 is the sixth 16-bit ID: 60 + 2 × 5 = 70.
    memcpy(&id6, buf.data() + 70, 2);
    EXPECT_EQ(id6, 6);
    EXPECT_EQ(buf[608], 1);
    // A line without a host leaves an empty string at offset 27.
    EXPECT_STREQ(buf.data() + 616 + 27, "");
    memcpy(&id6, buf.data() + 616 + 70, 2);
    EXPECT_EQ(id6, 12);
    // Only two entries were filled, so the third entry's in-use byte keeps the buffer's 0.
    EXPECT_EQ(buf[2 * 616 + 608], 0);
}

}  // namespace
