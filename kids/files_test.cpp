#include "files.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kids_fixture.h"

using FilesTest = KidsDir;

// read_whole(): what fits of the file, and whether it was all of it; a
// file cut short keeps its whole lines only.
TEST_F(FilesTest, ReadWholeTakesWhatFitsAndTellsACut)
{
    const struct {
        std::string data;
        size_t size;
        const char *text;
        bool cut;
    } cases[] = {
        {"", 8, "", false},
        {"a=1\nb=2\n", 16, "a=1\nb=2\n", false},
        {"a=1\nb=2\n", 9, "a=1\nb=2\n", false},     // exactly the room
        {"a=1\nb=2\nc", 9, "a=1\nb=2\n", true},     // one byte more
        {"a=1\nb=22\n", 9, "a=1\n", true},          // the last line cut off
        {"abcdefgh\n", 4, "", true},                // no whole line fits
        {std::string("a=1\nb\0=2\n", 9), 16, "a=1\n", true},  // a NUL in it
    };
    std::string path = std::string(kids_dir) + "/f";
    for (const auto &c : cases) {
        spew(path, c.data);
        char text[32];
        bool cut = !c.cut;
        ASSERT_TRUE(read_whole(path.c_str(), text, c.size, &cut)) << c.data;
        EXPECT_STREQ(text, c.text) << c.data;
        EXPECT_EQ(cut, c.cut) << c.data;
    }
    bool cut;
    char text[8];
    EXPECT_FALSE(read_whole((path + "-missing").c_str(), text, sizeof text, &cut));
    ASSERT_EQ(mkfifo((path + "-fifo").c_str(), 0600), 0);
    EXPECT_FALSE(read_whole((path + "-fifo").c_str(), text, sizeof text, &cut));
}

// write_all() and write_text(): every byte, in order; false on a write
// that fails.
TEST_F(FilesTest, WriteAllWritesEveryByteOrFails)
{
    std::string path = std::string(kids_dir) + "/w";
    int fd = create_fd_afresh(path.c_str());
    ASSERT_GE(fd, 0);
    std::string big(70000, 'x');  // more than a pipe or a short write takes at once
    EXPECT_TRUE(write_all(fd, big.data(), big.size()));
    write_text(fd, "end\n");
    EXPECT_TRUE(write_all(fd, "", 0));
    close(fd);
    EXPECT_EQ(slurp(path), big + "end\n");

    int ro = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ro, 0);
    EXPECT_FALSE(write_all(ro, "x", 1));
    close(ro);
}
