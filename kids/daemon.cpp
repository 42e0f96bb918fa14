// The update pass, the command file, and the daemon's start-up and loop.
#include "daemon.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "children.h"
#include "files.h"
#include "firewall.h"
#include "kids_lock.h"
#include "layers.h"
#include "state.h"
#include "status.h"
#include "uci_utils.h"
#include "wifi_watch.h"

int32_t lan_dhcp_on = 1;

namespace {

volatile sig_atomic_t reload_requested;
volatile sig_atomic_t stop_requested;
// A command cleared a count: the saved counts follow at once.
bool counts_cleared;

void on_reload(int) { reload_requested = 1; }
void on_stop(int) { stop_requested = 1; }
void on_ignored(int) {}

// Per-client steps 6 and 7 of the pass.
void report_client(ClientRecord &rec, int connected, uint32_t remaining, void *ctx)
{
    lookup_lease_ip(rec, connected);
    status_put(*static_cast<StatusFile *>(ctx), static_cast<int>(&rec - client_table), rec,
               connected, remaining);
}

// The MACs of a command line, from one character after its word; blanks
// separate them, runs of blanks count once.
template <typename Fn>
void for_each_mac(char *line, size_t word_len, Fn fn)
{
    if (strlen(line) <= word_len)
        return;
    for (char *p = line + word_len + 1;;) {
        while (*p == ' ')
            p++;
        if (!*p)
            return;
        char *mac = p;
        while (*p && *p != ' ')
            p++;
        if (*p)
            *p++ = '\0';
        fn(mac);
    }
}

void reset_timer(const char *mac)
{
    int slot = find_client(mac);
    if (slot < 0)
        return;
    ClientRecord &rec = client_table[slot];
    rec.used_seconds = 0;
    rec.online_since = 0;
    counts_cleared = true;
    if (rec.blocked)
        set_acl(rec, 1);
}

void del_client(const char *mac)
{
    int slot = find_client(mac);
    if (slot < 0)
        return;
    release_slot(client_table[slot]);
    counts_cleared = true;
    // Whatever the letter case of its name: a file left would bring the
    // client back at the next scan.
    remove_conf_files(mac);
}

// A relative sleep that only a stop request cuts short.
void sleep_seconds(time_t seconds)
{
    struct timespec left = {seconds, 0};
    while (nanosleep(&left, &left) < 0 && errno == EINTR && !stop_requested) {
    }
}

// Saves what the day has counted, as `when` says.
void save_counts(SaveWhen when)
{
    uint32_t now = mono_seconds();
    save_state(now, when);
    save_children(now, when == SaveWhen::stop);
}

// SIGTERM: the counts are saved, and the daemon ends (true).
bool stopped()
{
    if (!stop_requested)
        return false;
    save_counts(SaveWhen::stop);
    return true;
}

void install_handlers()
{
    // signal() installs them as sigaction() with SA_RESTART would.
    signal(SIGUSR1, on_reload);
    signal(SIGUSR2, on_ignored);
    signal(SIGTERM, on_stop);
}

}  // namespace

void lookup_lease_ip(ClientRecord &rec, int connected)
{
    if (lan_dhcp_on != 1 || !connected || rec.ip[0])
        return;
    lookup_lease(LEASE_FILE, rec.mac, rec.ip, sizeof rec.ip);
}

int get_client_list(uint32_t now_mono)
{
    int connected[MAX_CLIENTS];
    scan_stations(connected, now_mono);
    count_traffic(connected);
    static StatusFile sf;
    status_begin(sf, kids_dir);
    PassClock clock = pass_clock(now_mono);
    take_levers();
    update_clients(connected, clock, report_client, &sf);
    status_publish(sf);
    publish_children(clock);
    return 0;
}

void process_command_file()
{
    char path[256];
    path_of(path, sizeof path, kids_dir, "kids_command");
    FILE *f = open_for_reading(path);
    if (!f)
        return;
    char line[512];
    if (!fgets(line, sizeof line, f))
        line[0] = '\0';
    fclose(f);
    unlink(path);
    trim_line_end(line);
    counts_cleared = false;
    if (strncmp(line, "reset_timer", 11) == 0)
        for_each_mac(line, 11, reset_timer);
    else if (strncmp(line, "del_client", 10) == 0)
        for_each_mac(line, 10, del_client);
    if (counts_cleared)
        save_counts(SaveWhen::now);
}

int run_daemon(int argc, char **argv, bool detach)
{
    if (!hold_daemon_lock())
        return 1;
    if (detach ? daemon(0, 1) != 0 : chdir("/") != 0) {
        perror(detach ? "daemon" : "chdir");
        return 1;
    }
    record_daemon_pid();
    install_handlers();
    open_link_watch();
    clear_client_table();
    bool loop = true;
    if (argc > 1 && strcmp(argv[1], "no_timer") == 0) {
        write_text(2, "no timer\n");
        loop = false;
    }
    // Without its folder the daemon could neither publish nor enforce.
    make_folder(kids_dir);
    load_global_flags();
    export_all_clients();
    read_global_settings();
    read_children();
    scan_conf_files();
    take_in_members();
    restore_state(mono_seconds());
    restore_children();
    acl_changed = save_state_now;
    lan_dhcp_on = strcmp(uci_safe_get("dhcp.lan.ignore"), "1") == 0 ? 0 : 1;
    uci_free();
    build_interface_names();

    // The firmware's mark that its start-up is over (the init script makes
    // it); said once when it is still missing after a minute.
    struct stat done;
    for (int naps = 0; stat("/tmp/done", &done) != 0; ++naps) {
        if (naps == 30)
            console_printf("kids:main:%d:waiting for /tmp/done!\n", __LINE__);
        sleep_seconds(2);
        if (stopped())
            return 0;
    }
    for (;;) {
        if (!loop) {
            sleep_seconds(1);
            if (stopped())
                return 0;
            continue;
        }
        if (reload_requested) {
            // Cleared first: a signal during the reload asks for another.
            reload_requested = 0;
            read_global_settings();
            load_count_time();
            read_children();
            take_levers(true);
            scan_conf_files();
            take_in_members();
            process_command_file();
        }
        settle_lists();
        // The pass's one reading of the monotonic clock.
        uint32_t now_mono = mono_seconds();
        restore_layers(now_mono);
        get_client_list(now_mono);
        save_state(now_mono, SaveWhen::due);
        save_children(now_mono, false);
        if (stopped())
            return 0;
        sleep_seconds(1);
        if (stopped())
            return 0;
    }
}
