// Fuzz target of the command file: the input is kids_command, carried out
// over a table of three clients with conf files (none blocked, so that no
// access-list command runs). Checked: the file is gone afterwards, no client
// appears, a client is either as it was, reset (today's use cleared), or
// deleted (a free, zeroed slot whose conf file is gone).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "fuzz_check.h"
#include "daemon.h"
#include "kids.h"
#include "kids_fuzz_dir.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "kids_command_fuzz", what); }

constexpr const char *kMacs[] = {"aa:bb:cc:dd:ee:01", "aa:bb:cc:dd:ee:02", "AA:BB:CC:DD:EE:03"};
constexpr int kClients = 3;

bool same(const ClientRecord &a, const ClientRecord &b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kids_dir = kids_fuzz_dir();
    clear_client_table();
    for (int i = 0; i < kClients; i++) {
        write_default_conf_file(kMacs[i]);
        char path[256];
        check(conf_path(path, sizeof path, kMacs[i]), "conf path");
        int slot = load_conf_file(path);
        check(slot == i, "seed client");
        client_table[i].id = i;
        client_table[i].used_seconds = 600 + i;
        client_table[i].online_since = 7 + i;
    }
    ClientRecord before[MAX_CLIENTS];
    memcpy(before, client_table, sizeof before);

    const std::string command = kids_fuzz_file("kids_command", data, size);
    process_command_file();
    check(access(command.c_str(), F_OK) != 0, "command file left behind");

    for (int i = 0; i < MAX_CLIENTS; i++) {
        const ClientRecord &now = client_table[i];
        if (i >= kClients) {
            check(same(now, before[i]), "a client appeared");
            continue;
        }
        ClientRecord reset = before[i];
        reset.used_seconds = 0;
        reset.online_since = 0;
        char path[256];
        conf_path(path, sizeof path, kMacs[i]);
        if (now.free) {
            ClientRecord gone{};
            gone.free = 1;
            gone.id = -1;
            check(same(now, gone), "deleted slot not cleared");
            check(access(path, F_OK) != 0, "deleted client's conf file left");
        } else {
            check(same(now, before[i]) || same(now, reset), "client changed otherwise than reset");
            check(access(path, F_OK) == 0, "kept client's conf file gone");
        }
    }
    return 0;
}
