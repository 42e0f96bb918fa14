/*
 * Tests for reading the user list from the engine. Each fixture test writes a text users file
 * under a fresh temporary SIM_ROOT, calls get_fw_user_list, and checks the decoded fixed-size
 * entries through find_user_entry, user_id, user_host and user_in_use. The tests show that one
 * buffer is reused across fetches and zeroed before each one, and that a failed fetch leaves both
 * the buffer and the count alone. The plain tests check the entry walk and the byte-count clamp on
 * a hand-built list, and the request block's byte layout.
 */
#include "userlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The simulated engine answers from SIM_ROOT/sim/dpi/users.
class UserList : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/userlist.XXXXXX";
        root_ = mkdtemp(tmpl);
        std::filesystem::create_directories(root_ + "/sim/dpi");
        // Points the simulated engine at this test's own directory, so tests cannot see each
        // other's users files.
        setenv("SIM_ROOT", root_.c_str(), 1);
        unsetenv("SIM_REQUEST_LOG");
    }
    void TearDown() override
    {
        unsetenv("SIM_ROOT");
        std::filesystem::remove_all(root_);
    }
    void users(const std::string &text) { std::ofstream(root_ + "/sim/dpi/users") << text; }

    std::string root_;
    // Starts null; the first fetch sets it, and later fetches must hand back the same pointer.
    unsigned char *buffer_ = nullptr;
};

TEST_F(UserList, FetchDecodesEntriesFromTheEngine)
{
    // Each line is a MAC, six ids and an optional host name; the second line has none, so its host
    // decodes as an empty string.
    users("3c:22:fb:10:20:31 5 7 1 2 3 65535 tablet\n"
          "a4:83:e7:5b:0c:02 6 0 0 0 0 0\n");
    // Preset to a value no result would give, so the check below proves the fetch writes the
    // count.
    uint32_t count = 12345;
    ASSERT_EQ(get_fw_user_list(&buffer_, &count), 0);
    ASSERT_NE(buffer_, nullptr);
    EXPECT_EQ(count, 2 * USER_ENTRY_SIZE);
    ASSERT_EQ(user_entries(count), 2u);

    const unsigned char mac0[6] = {0x3c, 0x22, 0xfb, 0x10, 0x20, 0x31};
    const unsigned char mac1[6] = {0xa4, 0x83, 0xe7, 0x5b, 0x0c, 0x02};
    const unsigned char *e0 = find_user_entry(buffer_, 2, mac0);
    const unsigned char *e1 = find_user_entry(buffer_, 2, mac1);
    // Entries sit in file order, one USER_ENTRY_SIZE apart.
    ASSERT_EQ(e0, buffer_);
    ASSERT_EQ(e1, buffer_ + USER_ENTRY_SIZE);
    const uint16_t ids[6] = {5, 7, 1, 2, 3, 65535};
    // 65535 checks that the largest 16-bit id comes back without being cut or made negative.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(user_id(e0, k), ids[k]) << k;
    char host[100];
    user_host(e0, host, sizeof host);
    EXPECT_STREQ(host, "tablet");
    user_host(e1, host, sizeof host);
    EXPECT_STREQ(host, "");
    EXPECT_EQ(user_id(e1, 0), 6);
    // The rest of the buffer is zero: no third entry in use.
    EXPECT_FALSE(user_in_use(buffer_ + 2 * USER_ENTRY_SIZE));
}

TEST_F(UserList, OneBufferZeroedAgainBeforeEachFetch)
{
    users("3c:22:fb:10:20:31 5 7 1 2 3 4 tablet\n"
          "a4:83:e7:5b:0c:02 6 0 0 0 0 0\n");
    uint32_t count = 0;
    ASSERT_EQ(get_fw_user_list(&buffer_, &count), 0);
    unsigned char *first = buffer_;
    // A shorter list next: nothing of the first one's second entry is left.
    users("a4:83:e7:5b:0c:02 6 0 0 0 0 0\n");
    count = 0;
    ASSERT_EQ(get_fw_user_list(&buffer_, &count), 0);
    // The buffer is not reallocated between fetches.
    EXPECT_EQ(buffer_, first);
    EXPECT_EQ(count, USER_ENTRY_SIZE);
    static const unsigned char zeros[USER_ENTRY_SIZE] = {};
    // Zeroing before the shorter fetch is what clears the old second entry.
    EXPECT_EQ(memcmp(buffer_ + USER_ENTRY_SIZE, zeros, USER_ENTRY_SIZE), 0);
    // The engine gone: the request fails, the buffer is still the same.
    std::filesystem::remove(root_ + "/sim/dpi/users");
    // A value the fetch would not produce, so a failed fetch is shown to leave the count
    // unchanged.
    count = 7;
    EXPECT_EQ(get_fw_user_list(&buffer_, &count), -1);
    EXPECT_EQ(buffer_, first);
    EXPECT_EQ(count, 7u);
}

TEST_F(UserList, CountIsOptional)
{
    users("3c:22:fb:10:20:31 5 7 1 2 3 4 tablet\n");
    EXPECT_EQ(get_fw_user_list(&buffer_, nullptr), 0);
    EXPECT_TRUE(user_in_use(buffer_));
}

TEST(UserEntries, WalkStopsAtCountOrFreeEntryAndComparesAllSixBytes)
{
    static unsigned char list[USER_LIST_SIZE];
    // Writes the MAC and in-use flag of slot i into the static list, which starts all zero.
    auto put = [](size_t i, const unsigned char mac[6], bool in_use) {
        unsigned char *e = list + i * USER_ENTRY_SIZE;
        memcpy(e + USER_MAC, mac, 6);
        e[USER_IN_USE] = in_use;
    };
    const unsigned char a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {1, 2, 3, 4, 5, 7},
                        c[6] = {9, 9, 9, 9, 9, 9}, d[6] = {0xaa, 0, 0, 0, 0, 1};
    put(0, a, true);
    put(1, b, true);
    put(2, c, false);  // end of the list, whatever the count says
    put(3, d, true);
    EXPECT_EQ(find_user_entry(list, 4, b), list + USER_ENTRY_SIZE);
    // With a count of 1 only entry 0 is compared, so b is not reached.
    EXPECT_EQ(find_user_entry(list, 1, b), nullptr);  // beyond the counted entries
    EXPECT_EQ(find_user_entry(list, 4, c), nullptr);
    // d is marked in use but lies after the free entry, and the walk never reaches it.
    EXPECT_EQ(find_user_entry(list, 4, d), nullptr);

    // Byte counts: whole entries only, never beyond the buffer.
    EXPECT_EQ(user_entries(0), 0u);
    EXPECT_EQ(user_entries(USER_ENTRY_SIZE - 1), 0u);
    // Bytes past the last whole entry are dropped.
    EXPECT_EQ(user_entries(2 * USER_ENTRY_SIZE + 615), 2u);
    // An oversized count is clamped to the list's capacity, so a walk cannot run past the buffer.
    EXPECT_EQ(user_entries(0xFFFFFFFF), USER_LIST_MAX);
}

TEST(UserListRequest, BlockLayout)
{
    unsigned char block[USER_REQUEST_SIZE];
    // Any byte the fill leaves untouched stays 0xEE and fails the comparison, so padding must be
    // written as zero.
    memset(block, 0xEE, sizeof block);
    static unsigned char buf[16];
    uint32_t count = 0;
    fill_user_list_request(block, buf, &count, USER_LIST_SIZE);
    unsigned char want[USER_REQUEST_SIZE] = {0xBF, 0, 0, 0, 2, 3};
    uint64_t b = reinterpret_cast<uintptr_t>(buf), c = reinterpret_cast<uintptr_t>(&count);
    uint32_t size = 155848;
    memcpy(want + 24, &b, 8);
    memcpy(want + 32, &c, 8);
    memcpy(want + 40, &size, 4);
    EXPECT_EQ(0, memcmp(block, want, sizeof want));
    EXPECT_EQ(DPI_REQ_USER_LIST, (3ul << 30) | (64ul << 16) | (0xBFul << 8) | 2);
}

}  // namespace
