// Replays fuzz inputs without libFuzzer: feeds every file of the folders (or
// the files) given to LLVMFuzzerTestOneInput, in name order, so that each
// build runs a fuzz target's corpus as a plain test. A fault aborts the run
// (under the sanitizers, with their report); reading no input at all fails.
//
//   NAME_replay CORPUS_DIR_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; i++) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto &e : fs::directory_iterator(argv[i], ec))
                if (e.is_regular_file())
                    inputs.push_back(e.path());
        } else if (fs::is_regular_file(argv[i], ec)) {
            inputs.push_back(argv[i]);
        } else {
            fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE... (no input found)\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto &p : inputs) {
        std::ifstream in(p, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of its own, so that a read past the end is caught.
        std::vector<uint8_t> buf(data.begin(), data.end());
        fprintf(stderr, "replay %s\n", p.c_str());
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
