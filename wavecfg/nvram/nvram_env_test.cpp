// The settings store against the simulated settings device: every case
// checks the exact device requests it makes (SIM_REQUEST_LOG) besides the
// results.
#include "nvram/nvram_env.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The store's copies go through strdup(): this one fails the call that a
// test picks (counted from 0, the next call being 0), and behaves as the C
// library's otherwise.
static int strdup_calls_before_failure = -1;  // -1: none fails

extern "C" char *strdup(const char *text) noexcept
{
    if (strdup_calls_before_failure >= 0 && strdup_calls_before_failure-- == 0)
        return nullptr;
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(size));
    if (copy)
        memcpy(copy, text, size);
    return copy;
}

namespace {

using Lines = std::vector<std::string>;

std::string slurp(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string &file, const std::string &data)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << data;
}

Lines lines_of(const std::string &text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// "n=v\0" per entry.
std::string image(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string img;
    for (const auto &[n, v] : entries)
        img += n + "=" + v + '\0';
    return img;
}

// Debug lines without their "nvram_env.cpp LINE: " prefix; fails on a line
// of another shape.
Lines debug_messages(const std::string &out)
{
    static const std::regex shape(R"(nvram_env\.cpp [1-9][0-9]*: (.*))");
    Lines messages;
    for (const std::string &l : lines_of(out)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(l, m, shape)) << l;
        messages.push_back(m.size() > 1 ? m[1].str() : l);
    }
    return messages;
}

void close_all()
{
    for (int i = 0; i < getNvramNum(); ++i)
        nvram_close(i);
}

class NvramStore : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/nvramtest.XXXXXX";
        root_ = mkdtemp(tmpl);
        mkdir((root_ + "/sim").c_str(), 0755);
        mkdir(nvram_dir().c_str(), 0755);
        setenv("SIM_ROOT", root_.c_str(), 1);
        setenv("SIM_REQUEST_LOG", (root_ + "/requests").c_str(), 1);
        libnvram_debug = 0;
        close_all();  // whatever an earlier test left loaded
        unlink((root_ + "/requests").c_str());
        for (const char *b : {"2860", "rtdev", "wifi3", "cert"}) {
            unlink((nvram_dir() + "/" + b).c_str());
            unlink((nvram_dir() + "/" + b + ".flash").c_str());
        }
    }
    void TearDown() override
    {
        libnvram_debug = 0;
        close_all();
        unsetenv("SIM_REQUEST_LOG");
        unsetenv("SIM_ROOT");
        std::string rm = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(rm.c_str()), 0);
    }

    std::string nvram_dir() const { return root_ + "/sim/nvram"; }
    // Memory and flash of a block, as a test sets a router up.
    void put_block(const std::string &block, const std::string &img) const
    {
        spit(nvram_dir() + "/" + block, img);
        spit(nvram_dir() + "/" + block + ".flash", img);
    }
    // Memory only: what another process changed after our load.
    void put_memory(const std::string &block, const std::string &img) const
    {
        spit(nvram_dir() + "/" + block, img);
    }
    std::string memory(const std::string &block) const { return slurp(nvram_dir() + "/" + block); }
    std::string flash(const std::string &block) const
    {
        return slurp(nvram_dir() + "/" + block + ".flash");
    }
    Lines requests() const { return lines_of(slurp(root_ + "/requests")); }
    void forget_requests() const { unlink((root_ + "/requests").c_str()); }

    std::string root_;
};

TEST_F(NvramStore, BlockTable)
{
    struct Row {
        int index;
        const char *name;
        int offset;
        int size;
    };
    const Row rows[] = {
        {0, "2860", 0x2000, 0x4000},
        {1, "rtdev", 0x6000, 0x2000},
        {2, "wifi3", 0x8000, 0x2000},
        {3, "cert", 0xE000, 0x1000},
        {4, nullptr, 0, 0},
        {-1, nullptr, 0, 0},
    };
    EXPECT_EQ(getNvramNum(), 4);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.index);
        if (r.name) {
            EXPECT_STREQ(getNvramName(r.index), r.name);
            EXPECT_EQ(getNvramIndex(r.name), r.index);
        } else {
            EXPECT_EQ(getNvramName(r.index), nullptr);
        }
        EXPECT_EQ(getNvramOffset(r.index), r.offset);
        EXPECT_EQ(getNvramBlockSize(r.index), r.size);
    }
    EXPECT_EQ(getNvramIndex("RTDEV"), -1);
    EXPECT_EQ(getNvramIndex("rtdev "), -1);
    EXPECT_EQ(getNvramIndex(""), -1);
    EXPECT_TRUE(requests().empty());
}

// One load per process, then one request per read, write and commit; values
// may hold "=".
TEST_F(NvramStore, LoadsOnceAndAsksTheDeviceForEveryValue)
{
    put_block("2860", image({{"a", "1"}, {"b", "x=y"}}));
    EXPECT_STREQ(nvram_bufget(0, "a"), "1");
    EXPECT_STREQ(nvram_get(0, "b"), "x=y");
    EXPECT_EQ(nvram_bufset(0, "a", "2"), 0);
    EXPECT_EQ(nvram_bufset(0, "c", "3"), 0);
    EXPECT_STREQ(nvram_bufget(0, "c"), "3");
    EXPECT_EQ(nvram_commit(0), 0);
    EXPECT_EQ(nvram_set(0, "d", "4=4"), 0);
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1001 0 a", "0x1001 0 b", "0x1003 0 a",
                                 "0x1003 0 c", "0x1001 0 c", "0x1004 0", "0x1003 0 d",
                                 "0x1004 0"}));
    const std::string want = image({{"a", "2"}, {"b", "x=y"}, {"c", "3"}, {"d", "4=4"}});
    EXPECT_EQ(memory("2860"), want);
    EXPECT_EQ(flash("2860"), want);
    // Nothing of it went to another block.
    EXPECT_FALSE(std::ifstream(nvram_dir() + "/rtdev").good());
}

TEST_F(NvramStore, CommitLoadsAnUnloadedBlockFirst)
{
    EXPECT_EQ(nvram_commit(1), 0);
    EXPECT_EQ(requests(), (Lines{"0x1002 1", "0x1004 1"}));
}

TEST_F(NvramStore, EmptyImageLoadsNoEntries)
{
    put_block("rtdev", std::string("\0junk=1\0", 8));
    libnvram_debug = 1;
    testing::internal::CaptureStdout();
    nvram_init(1);
    EXPECT_STREQ(nvram_bufget(1, "junk"), "");
    EXPECT_EQ(nvram_bufset(1, "x", "1"), 0);
    EXPECT_STREQ(nvram_bufget(1, "x"), "1");
    libnvram_debug = 0;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(debug_messages(out), (Lines{"--> nvram_init 1", "parsed failed - cannot find '='",
                                          "bufget 1 'junk'->''(empty) Warning!",
                                          "bufset 1 'x'->'1'", "bufget 1 'x'->'1'"}));
    testing::internal::CaptureStdout();
    nvram_buflist(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  'x'='1'\n");
    EXPECT_EQ(requests(), (Lines{"0x1002 1", "0x1001 1 junk", "0x1003 1 x", "0x1001 1 x"}));
}

TEST_F(NvramStore, UnterminatedLastEntryKeepsTheEntriesBeforeIt)
{
    // An image that fills the whole load buffer (size - 4) without a final NUL.
    std::string img = image({{"a", "1"}}) + "b=" + std::string(0x2000 - 4 - 6, 'x');
    put_block("rtdev", img + "tail");
    libnvram_debug = 1;
    testing::internal::CaptureStdout();
    nvram_init(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(debug_messages(out), (Lines{"--> nvram_init 1", "parsed failed - cannot find '\\0'"}));
    libnvram_debug = 0;
    EXPECT_STREQ(nvram_bufget(1, "a"), "1");
    EXPECT_STREQ(nvram_bufget(1, "b"), "");  // known name, but no value was cached
    testing::internal::CaptureStdout();
    nvram_buflist(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  'a'='1'\n  'b'=''\n");
}

// A copy that cannot be made leaves its entry out: no entry without a name
// hides the entries after it, and a write that cannot be cached reports it.
TEST_F(NvramStore, OutOfMemoryLeavesOneEntryOutAndHidesNoOther)
{
    put_block("2860", image({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    strdup_calls_before_failure = 2;  // name of b (a's name and value first)
    nvram_init(0);
    strdup_calls_before_failure = -1;
    EXPECT_STREQ(nvram_bufget(0, "a"), "1");
    EXPECT_STREQ(nvram_bufget(0, "b"), "");
    EXPECT_STREQ(nvram_bufget(0, "c"), "3");

    strdup_calls_before_failure = 1;  // value of the new entry
    EXPECT_EQ(nvram_bufset(0, "d", "4"), -1);
    strdup_calls_before_failure = -1;
    EXPECT_EQ(nvram_bufset(0, "e", "5"), 0);
    testing::internal::CaptureStdout();
    nvram_buflist(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  'a'='1'\n  'c'='3'\n  'e'='5'\n");
    EXPECT_EQ(memory("2860"), image({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}));
}

// The cache knows the names of the load; the device has the values.
TEST_F(NvramStore, NamesAddedByOthersAfterTheLoadReadEmpty)
{
    put_block("2860", image({{"a", "1"}}));
    EXPECT_STREQ(nvram_bufget(0, "a"), "1");
    put_memory("2860", image({{"a", "9"}, {"n", "5"}}));
    EXPECT_STREQ(nvram_bufget(0, "a"), "9");
    EXPECT_STREQ(nvram_bufget(0, "n"), "");
    EXPECT_EQ(nvram_bufset(0, "n", "6"), 0);
    EXPECT_STREQ(nvram_bufget(0, "n"), "6");
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1001 0 a", "0x1001 0 a", "0x1001 0 n",
                                 "0x1003 0 n", "0x1001 0 n"}));
}

// Run under valgrind to see the first text released.
TEST_F(NvramStore, SecondReadHandsOutAFreshText)
{
    put_block("2860", image({{"a", "1"}, {"b", "2"}}));
    const char *first = nvram_bufget(0, "a");
    EXPECT_STREQ(first, "1");
    const char *other = nvram_bufget(0, "b");
    put_memory("2860", image({{"a", std::string(300, 'z')}, {"b", "2"}}));
    const char *second = nvram_bufget(0, "a");
    EXPECT_EQ(std::string(second), std::string(300, 'z'));
    EXPECT_STREQ(other, "2");  // other names are not disturbed
    EXPECT_STREQ(nvram_bufget(0, "b"), "2");
}

TEST_F(NvramStore, FullCache)
{
    for (int count : {MAX_CACHE_ENTRY, MAX_CACHE_ENTRY + 1}) {
        SCOPED_TRACE(count);
        close_all();
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < count; ++i)
            entries.emplace_back("k" + std::to_string(i), std::to_string(i));
        put_block("2860", image(entries));
        forget_requests();

        libnvram_debug = 1;
        testing::internal::CaptureStdout();
        nvram_init(0);
        std::string out = testing::internal::GetCapturedStdout();
        libnvram_debug = 0;
        Lines want_load = {"--> nvram_init 0"};
        if (count > MAX_CACHE_ENTRY)
            want_load.push_back("run out of env cache, please increase MAX_CACHE_ENTRY");
        EXPECT_EQ(debug_messages(out), want_load);

        EXPECT_STREQ(nvram_bufget(0, "k999"), "999");
        if (count > MAX_CACHE_ENTRY) {
            EXPECT_STREQ(nvram_bufget(0, "k1000"), "");  // beyond the cache
        }
        EXPECT_EQ(nvram_bufset(0, "k5", "five"), 0);     // a known name still works

        // A new name: the ERROR line with debugging off, -1, and the device
        // holds the value all the same.
        testing::internal::CaptureStdout();
        EXPECT_EQ(nvram_bufset(0, "fresh", "v"), -1);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(debug_messages(out),
                  (Lines{"ERROR! run out of env cache, please increase MAX_CACHE_ENTRY:1000"}));
        EXPECT_NE(memory("2860").find(std::string("fresh=v\0", 8)), std::string::npos);
        EXPECT_EQ(requests().back(), "0x1003 0 fresh");
        EXPECT_STREQ(nvram_bufget(0, "fresh"), "");
    }
}

TEST_F(NvramStore, OutOfRangeIndexesAreRejectedWithoutRequests)
{
    libnvram_debug = 1;
    testing::internal::CaptureStdout();
    EXPECT_STREQ(nvram_bufget(7, "a"), "");
    EXPECT_STREQ(nvram_get(-1, "a"), "");
    EXPECT_EQ(nvram_bufset(-1, "a", "1"), -1);
    EXPECT_EQ(nvram_set(4, "a", "1"), -1);
    EXPECT_EQ(nvram_commit(4), -1);
    EXPECT_EQ(nvram_clear(4), -1);
    nvram_buflist(4);
    nvram_init(4);
    nvram_close(-2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(debug_messages(out),
              (Lines{"index(7) is out of range", "index(-1) is out of range",
                     "index(-1) is out of range", "index(4) is out of range",
                     "index(4) is out of range", "--> nvram_clear 4", "index(4) is out of range",
                     "index(4) is out of range", "--> nvram_init 4", "index(4) is out of range",
                     "--> nvram_close -2", "index(-2) is out of range"}));
    EXPECT_TRUE(requests().empty());
}

TEST_F(NvramStore, ClearCommitsADirtyBlockFirst)
{
    put_block("2860", image({{"a", "1"}}));
    EXPECT_EQ(nvram_bufset(0, "a", "2"), 0);
    EXPECT_EQ(nvram_clear(0), 0);
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1003 0 a", "0x1004 0", "0x1005 0"}));
    EXPECT_EQ(memory("2860"), "");
    EXPECT_EQ(flash("2860"), "");

    // Unloaded now: the next use loads afresh; a clean block is not committed.
    forget_requests();
    EXPECT_STREQ(nvram_bufget(0, "a"), "");
    EXPECT_EQ(nvram_clear(0), 0);
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1001 0 a", "0x1005 0"}));
}

TEST_F(NvramStore, CloseCommitsOnlyWhenDirty)
{
    put_block("rtdev", image({{"a", "1"}}));
    EXPECT_STREQ(nvram_bufget(1, "a"), "1");
    nvram_close(1);
    EXPECT_EQ(nvram_bufset(1, "a", "2"), 0);
    EXPECT_EQ(nvram_commit(1), 0);
    nvram_close(1);  // committed already
    EXPECT_EQ(nvram_bufset(1, "b", "3"), 0);
    nvram_close(1);
    EXPECT_EQ(requests(), (Lines{"0x1002 1", "0x1001 1 a", "0x1002 1", "0x1003 1 a", "0x1004 1",
                                 "0x1002 1", "0x1003 1 b", "0x1004 1"}));
    EXPECT_EQ(flash("rtdev"), image({{"a", "2"}, {"b", "3"}}));
}

TEST_F(NvramStore, DeviceMissing)
{
    rmdir(nvram_dir().c_str());
    testing::internal::CaptureStderr();
    EXPECT_STREQ(nvram_bufget(0, "a"), "");
    EXPECT_EQ(nvram_bufset(0, "a", "1"), -1);
    std::string err = testing::internal::GetCapturedStderr();
    // Each use tries the failed load again before its own request.
    const std::string line = "/dev/apsoc_nvram: No such file or directory\n";
    EXPECT_EQ(err, line + line + line + line);

    // Once the device is there, the next use loads the block.
    mkdir(nvram_dir().c_str(), 0755);
    put_block("2860", image({{"a", "1"}}));
    EXPECT_STREQ(nvram_bufget(0, "a"), "1");
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1001 0 a"}));
}

TEST_F(NvramStore, RefusedWriteLeavesTheCacheAlone)
{
    put_block("2860", image({{"a", "1"}}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(nvram_bufset(0, "bad=name", "v"), -1);  // the device refuses "=" in names
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ioctl: Invalid argument\n");
    testing::internal::CaptureStdout();
    nvram_buflist(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  'a'='1'\n");
    nvram_close(0);  // not dirty: no commit
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1003 0 bad=name"}));
}

TEST_F(NvramStore, DebugLinesNameTheSourceFileAndLine)
{
    put_block("2860", image({{"a", "1"}}));
    testing::internal::CaptureStdout();
    toggleNvramDebug();
    std::string on = testing::internal::GetCapturedStdout();
    EXPECT_EQ(on, "nvram_env.cpp: turn ON debugging\n");
    ASSERT_EQ(libnvram_debug, 1);

    testing::internal::CaptureStdout();
    nvram_bufget(0, "a");
    nvram_bufset(0, "b", "2");
    nvram_bufget(0, "zz");
    nvram_close(0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(debug_messages(out),
              (Lines{"fb[0] invalid, init again", "--> nvram_init 0", "bufget 0 'a'->'1'",
                     "bufset 0 'b'->'2'", "bufget 0 'zz'->''(empty) Warning!",
                     "--> nvram_close 0"}));
    // The line numbers are the printing statements': different statements,
    // different numbers.
    std::regex number(R"(^nvram_env\.cpp ([0-9]+):)");
    std::vector<int> lines;
    for (const std::string &l : lines_of(out)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, number));
        lines.push_back(std::stoi(m[1]));
    }
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[2], lines[4]);

    testing::internal::CaptureStdout();
    toggleNvramDebug();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nvram_env.cpp: turn off debugging\n");
    EXPECT_EQ(libnvram_debug, 0);

    // Debugging off: silence.
    testing::internal::CaptureStdout();
    nvram_bufget(0, "a");
    nvram_bufget(7, "a");
    nvram_close(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// libutils, loaded into the process, reaches this store through the exported
// names: its write lands in our cache and makes the block dirty.
TEST_F(NvramStore, LoadedLibraryActsOnThisStore)
{
    put_block("2860", image({{"WPAPSK", "a;b;c"}}));
    void *lib = dlopen(BUILD_BIN "/libutils.so", RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    using SetNth = int (*)(int, int, const char *, const char *);
    auto set_nth = reinterpret_cast<SetNth>(dlsym(lib, "set_nth_value_flash"));
    ASSERT_NE(set_nth, nullptr);
    set_nth(0, 1, "WPAPSK", "x");
    EXPECT_STREQ(nvram_bufget(0, "WPAPSK"), "a;x;c");
    EXPECT_EQ(flash("2860"), image({{"WPAPSK", "a;b;c"}}));
    nvram_close(0);  // dirty through the library's write: committed
    EXPECT_EQ(flash("2860"), image({{"WPAPSK", "a;x;c"}}));
    EXPECT_EQ(requests(), (Lines{"0x1002 0", "0x1001 0 WPAPSK", "0x1003 0 WPAPSK",
                                 "0x1001 0 WPAPSK", "0x1004 0"}));
    dlclose(lib);
}

}  // namespace
