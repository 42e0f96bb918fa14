// Fuzz target of the state and usage file reader: the input stands as the
// state file of a restarted daemon, then (the state file gone, as after a
// reboot) as the usage file; each time what was read is saved and read back.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "kids_fuzz_dir.h"
#include "state.h"

namespace {

const char *const kMacs[] = {"3c:22:fb:10:20:31", "a4:83:e7:5b:0c:02", "AA:BB:CC:DD:EE:FF"};

void fresh_table()
{
    clear_client_table();
    for (int i = 0; i < 3; i++) {
        client_table[i].free = 0;
        client_table[i].valid = 1;
        strcpy(client_table[i].mac, kMacs[i]);
    }
}

void restore_save_restore()
{
    fresh_table();
    restore_state(100);
    save_state(100, SaveWhen::now);
    fresh_table();
    restore_state(100);
    save_state(200, SaveWhen::due);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kids_dir = kids_fuzz_dir();
    static const std::string store = std::string(kids_dir) + "/store";
    kids_store_dir = store.c_str();
    std::filesystem::create_directories(store);

    kids_fuzz_file("state", data, size);
    restore_save_restore();  // orphans are only listed: releasing them runs iwpriv

    std::filesystem::remove(std::string(kids_dir) + "/state");
    kids_fuzz_file("store/usage", data, size);
    restore_save_restore();
    return 0;
}
