// Fuzz target of the settings store's image parse: the input is the image of
// a settings block as the device holds it, which the store loads through the
// simulated device (nvram_init), reads from, lists and closes again. Blocks
// 2860 (the largest) and cert (the smallest) both get it.
//
// Each line end of the input stands for the NUL byte that ends an entry
// ("a=1\nb=2\n" is the image "a=1\0b=2\0"), so that seeds stay text; a
// line end means nothing else to the parse.
#include "nvram/nvram_env.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_sim_root.h"

namespace {

void put_memory(const char *block, const std::string &image)
{
    std::ofstream(fuzz_sim_root() + "/sim/nvram/" + block, std::ios::binary | std::ios::trunc) << image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string image(reinterpret_cast<const char *>(data), size);
    for (char &c : image)
        if (c == '\n')
            c = '\0';
    // A name the image holds, if its first entry has one.
    std::string name = image.substr(0, strnlen(image.c_str(), image.size()));
    name = name.substr(0, name.find('='));

    const struct {
        int index;
        const char *block;
    } blocks[] = {{0, "2860"}, {3, "cert"}};
    for (const auto &b : blocks) {
        put_memory(b.block, image);
        nvram_init(b.index);
        nvram_bufget(b.index, name.c_str());
        nvram_bufget(b.index, "SSID1");
        nvram_buflist(b.index);
        nvram_close(b.index);
    }
    return 0;
}
