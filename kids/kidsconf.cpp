// kidsconf: the persistent home of the client settings, moved to and from
// the conf files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "files.h"
#include "firewall.h"
#include "kids.h"
#include "uci_utils.h"
#include "common/number.h"
#include "common/text.h"

namespace {

// uci_safe_get of "kidsconf.N.OPTION".
const char *section_get(int n, const char *option)
{
    char key[64];
    snprintf(key, sizeof key, "kidsconf.%d.%s", n, option);
    return uci_safe_get(key);
}

// Sets "kidsconf.N.OPTION"; a failure is reported and the caller goes on.
void section_set(int n, const char *option, const char *value)
{
    char key[64];
    snprintf(key, sizeof key, "kidsconf.%d.%s", n, option);
    if (uci_set_option(key, value) != 0)
        write_text(2, "uci_set() error!\n");
}

}  // namespace

void load_count_time()
{
    read_count_time(uci_safe_get("kidsconf.global.global_CountTime"));
    uci_free();
}

void load_global_flags()
{
    load_count_time();
    global_timer_on = dec(uci_safe_get("kidsconf.global.global_TimerEnabled"));
    global_schedule_on = dec(uci_safe_get("kidsconf.global.global_ScheduleEnabled"));
    read_new_devices(uci_safe_get("kidsconf.global.global_NewDevices"),
                     uci_safe_get("kidsconf.global.global_NewDeviceLimit"), &global_new_devices,
                     &global_new_device_limit);
    // Whole or not at all: a full /tmp leaves the previous file. The rule's
    // line is there only when the rule is not allow.
    char path[LINE_SIZE], rule[64], text[128];
    snprintf(path, sizeof path, "%s/global_settings", kids_dir);
    format_new_devices_line(rule, sizeof rule, global_new_devices, global_new_device_limit);
    int len = snprintf(text, sizeof text, "TimerOn=%d\nScheduleOn=%d\n%s", global_timer_on,
                       global_schedule_on, rule);
    write_file_whole(path, text, static_cast<size_t>(len));
    uci_free();
}

int count_client_sections()
{
    // The list has no gaps: it ends at the first section without a MAC. No
    // cap below the table's size, so a long list loses no client.
    int n = 0;
    while (n < MAX_CLIENTS && *section_get(n, "MAC"))
        n++;
    uci_free();
    return n;
}

int find_client_section(const char *mac)
{
    int count = count_client_sections();
    int n = 0;
    while (n < count && strncasecmp(section_get(n, "MAC"), mac, static_cast<size_t>(-1)) != 0)
        n++;
    uci_free();
    return n;
}

void read_client_section(ClientRecord &rec, int n)
{
    rec.id = n;
    // A MAC in capitals names the same client as the station scan's lower
    // case; a text that is no MAC is kept as it is (no file is made for it).
    const char *mac = section_get(n, "MAC");
    if (!mac_lower(rec.mac, mac))
        copy_text(rec.mac, *mac ? mac : ZERO_MAC, sizeof rec.mac);
    copy_text(rec.name, section_get(n, "Name"), sizeof rec.name);
    rec.timer_on = effective_switch(global_timer_on, dec(section_get(n, "TimerEnabled")));
    rec.schedule_on = effective_switch(global_schedule_on, dec(section_get(n, "ScheduleEnabled")));
    rec.limit_minutes = parse_limit(section_get(n, "TimerLimit"));
    const char *enabled = section_get(n, "Enabled");
    rec.valid = *enabled ? dec(enabled) : 1;
    for (int d = 0; d < WEEKDAYS; d++) {
        char option[16];
        snprintf(option, sizeof option, "Schedule%d", d);
        parse_schedule_row(rec.schedule[d], section_get(n, option));
    }
    uci_free();
}

void export_all_clients()
{
    int count = count_client_sections();
    for (int n = 0; n < count; n++) {
        ClientRecord rec{};
        read_client_section(rec, n);
        write_conf_file(rec);
    }
}

void save_client(const char *mac, const ClientRecord &rec)
{
    int n = find_client_section(mac);
    char value[LINE_SIZE];
    if (!mac_lower(value, mac))
        copy_text(value, mac, sizeof value);
    section_set(n, "MAC", value);
    section_set(n, "Name", rec.name);
    snprintf(value, sizeof value, "%d", rec.timer_on);
    section_set(n, "TimerEnabled", value);
    snprintf(value, sizeof value, "%d", rec.schedule_on);
    section_set(n, "ScheduleEnabled", value);
    format_limit(value, sizeof value, rec.limit_minutes);
    section_set(n, "TimerLimit", value);
    for (int d = 0; d < WEEKDAYS; d++) {
        format_schedule_row(value, sizeof value, rec.schedule[d]);
        char option[16];
        snprintf(option, sizeof option, "Schedule%d", d);
        section_set(n, option, value);
    }
    snprintf(value, sizeof value, "%d", rec.valid);
    section_set(n, "Enabled", value);
    uci_commit_package("kidsconf");
}

void save_command(const char *mac)
{
    char path[LINE_SIZE];
    if (!conf_path(path, sizeof path, mac))
        return;
    clear_client_table();
    load_global_flags();
    if (find_conf_file(path, sizeof path, mac))
        load_conf_file(path);
    int slot = find_client(mac);
    if (slot >= 0)
        save_client(client_table[slot].mac, client_table[slot]);
}

bool load_command(const char *mac)
{
    // A MAC without a section has nothing to load: no file is written,
    // global_settings included.
    int n = find_client_section(mac);
    if (n == count_client_sections()) {
        fprintf(stderr, "kids: no client %s in kidsconf\n", mac);
        return false;
    }
    clear_client_table();
    load_global_flags();
    ClientRecord rec{};
    read_client_section(rec, n);
    write_conf_file(rec);
    return true;
}
