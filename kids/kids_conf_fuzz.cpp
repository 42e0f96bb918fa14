// Fuzz target of the conf file parser: the input is a client's conf file,
// loaded into a fresh table as a new client, then again over the record it
// made (the change detection), then through a scan of the folder; it also
// stands as the global settings file, and the record it gave is written
// back and loaded once more.
#include <cstdint>
#include <fstream>
#include <string>

#include "kids.h"
#include "kids_fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kids_dir = kids_fuzz_dir();
    const std::string conf = std::string(kids_dir) + "/aa:bb:cc:dd:ee:01.conf";
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << input;
    std::ofstream(std::string(kids_dir) + "/global_settings", std::ios::binary | std::ios::trunc)
        << input;

    clear_client_table();
    global_timer_on = 1;
    global_schedule_on = 1;
    read_global_settings();
    int slot = load_conf_file(conf.c_str());
    load_conf_file(conf.c_str());
    scan_conf_files();
    if (slot >= 0) {
        ClientRecord rec = client_table[slot];
        write_conf_file(rec);
        load_conf_file(conf.c_str());
    }
    return 0;
}
