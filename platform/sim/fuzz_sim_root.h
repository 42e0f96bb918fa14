// For fuzz targets: a router folder of the process's own that holds only the
// settings device (sim/nvram), made on first use, set as SIM_ROOT, and
// removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string fuzz_sim_root()
{
    // A plain array: no destructor ends it before the atexit handler runs.
    static char root_dir[] = "/tmp/nvram_fuzz.XXXXXX";
    static bool made = false;
    if (!made) {
        if (!mkdtemp(root_dir))
            abort();
        std::filesystem::create_directories(std::string(root_dir) + "/sim/nvram");
        setenv("SIM_ROOT", root_dir, 1);
        unsetenv("SIM_REQUEST_LOG");
        atexit([] { std::filesystem::remove_all(root_dir); });
        made = true;
    }
    return root_dir;
}
