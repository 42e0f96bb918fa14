// Fuzz target of the simulated settings device: requests against whatever
// image the block's memory file holds, made through the seam with the
// caller's request record and buffers of the caller's sizes.
//
// Input: the image, one entry a line (each line end stands for the NUL that
// ends an entry, so seeds stay text), up to a line "%%"; then one request a
// line, each made on block 2860 (the largest) and on cert (the smallest):
//   NAME=VALUE   write          ?NAME   read one
//   *            read the block !       commit       -   clear
// A write that succeeds must read back as written.
#include "seam.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_sim_root.h"
#include <vector>

namespace {

constexpr size_t kValueBuffer = 20480;  // what the store passes for a read

// The record as the store lays it out.
struct Record {
    int32_t index;
    int32_t unused;
    const char *name;
    char *value;
};

int request(unsigned long req, int index, const char *name, char *value)
{
    int fd = seam_open("/dev/apsoc_nvram", O_RDONLY);
    if (fd < 0)
        abort();
    Record rec{index, 0, name, value};
    int rc = seam_ioctl(fd, req, &rec);
    seam_close(fd);
    return rc;
}

void one_request(int index, size_t block_size, const std::string &line)
{
    if (line == "*") {
        std::vector<char> buf(block_size - 4);  // exactly what the store provides
        request(0x1002, index, nullptr, buf.data());
    } else if (line == "!") {
        request(0x1004, index, nullptr, nullptr);
    } else if (line == "-") {
        request(0x1005, index, nullptr, nullptr);
    } else if (!line.empty() && line[0] == '?') {
        std::vector<char> buf(kValueBuffer);
        request(0x1001, index, line.c_str() + 1, buf.data());
    } else {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (request(0x1003, index, name.c_str(), value.data()) != 0)
            return;
        std::vector<char> buf(kValueBuffer);
        if (request(0x1001, index, name.c_str(), buf.data()) != 0 ||
            strcmp(value.c_str(), buf.data()) != 0) {
            fprintf(stderr, "nvram_device_fuzz: '%s' does not read back as written\n", name.c_str());
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string image = input, requests;
    size_t sep = input.find("\n%%\n");
    if (sep != std::string::npos) {
        image = input.substr(0, sep + 1);
        requests = input.substr(sep + 4);
    }
    for (char &c : image)
        if (c == '\n')
            c = '\0';

    const struct {
        int index;
        const char *block;
        size_t size;
    } blocks[] = {{0, "2860", 0x4000}, {3, "cert", 0x1000}};
    for (const auto &b : blocks) {
        std::string memory = fuzz_sim_root() + "/sim/nvram/" + b.block;
        std::ofstream(memory, std::ios::binary | std::ios::trunc) << image;
        size_t pos = 0;
        while (pos < requests.size()) {
            size_t end = requests.find('\n', pos);
            if (end == std::string::npos)
                end = requests.size();
            one_request(b.index, b.size, requests.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    return 0;
}
