// The client table and the conf files that fill it.
#include <cstdio>
#include <cstring>
#include <glob.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "kids.h"
#include "state.h"
#include "common/number.h"
#include "common/text.h"

ClientRecord client_table[MAX_CLIENTS];
int32_t global_timer_on;
int32_t global_schedule_on;
const char *kids_dir = "/tmp/kidstimer";

namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character of a well-formed MAC in lower case.
char hex_lower(char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

// The lines a conf file holds when its writer has finished it: each key of
// the format, through "Valid=", the last one written.
enum ConfKey : unsigned {
    KEY_NAME = 1u << 0,
    KEY_ID = 1u << 1,
    KEY_SET_TIME = 1u << 2,
    KEY_TIMER_ON = 1u << 3,
    KEY_SCHEDULE_ON = 1u << 4,
    KEY_VALID = 1u << 5,
    KEY_SCHEDULE_0 = 1u << 6,  // then one bit per weekday
    ALL_CONF_KEYS = (KEY_SCHEDULE_0 << WEEKDAYS) - 1,
};

// Applies one trimmed conf line to rec and returns the key it took (0: none).
// `changed` is the change flag of an existing record (null for a new one):
// while it is false, the lines that restart the day compare their new value
// with the old before storing it.
unsigned apply_conf_line(ClientRecord &rec, const char *line, bool *changed)
{
    auto note = [changed](bool differs) {
        if (changed && !*changed && differs)
            *changed = true;
    };
    const char *v;
    if ((v = strstr(line, "Name="))) {
        char name[TEXT_SIZE];
        copy_text(name, v + 5, sizeof name);
        note(strcmp(name, rec.name) != 0);
        memcpy(rec.name, name, sizeof name);
        return KEY_NAME;
    } else if ((v = strstr(line, "ID="))) {
        rec.id = dec(v + 3);
        return KEY_ID;
    } else if ((v = strstr(line, "SetTime="))) {
        int32_t limit = parse_limit(v + 8);
        note(limit != rec.limit_minutes);
        if (limit != rec.limit_minutes) {
            rec.limit_minutes = limit;
            if (limit == 0) {
                rec.online_since = 0;
                rec.used_seconds = 0;
            }
        }
        return KEY_SET_TIME;
    } else if ((v = strstr(line, "TimerOn="))) {
        // The client's own switch restarts the day; the global flag, which
        // masks it, keeps the count, the running period included.
        int32_t own = dec(v + 8);
        note(own != rec.timer_own);
        rec.timer_own = own;
        rec.timer_on = effective_switch(global_timer_on, own);
        if (rec.timer_on == 0 && rec.online_since) {
            rec.used_seconds += mono_seconds() - rec.online_since;
            rec.online_since = 0;
        }
        return KEY_TIMER_ON;
    } else if ((v = strstr(line, "ScheduleOn="))) {
        rec.schedule_on = effective_switch(global_schedule_on, dec(v + 11));
        return KEY_SCHEDULE_ON;
    } else if ((v = strstr(line, "Valid="))) {
        int32_t valid = dec(v + 6);
        note(valid != rec.valid);
        rec.valid = valid;
        return KEY_VALID;
    } else if ((v = strstr(line, "Schedule")) && v[8] >= '0' && v[8] <= '9') {
        // "ScheduleD=" then the values: the row index comes from the file,
        // and only 0 to 6 name a row.
        int day = v[8] - '0';
        if (day >= WEEKDAYS || (v[9] >= '0' && v[9] <= '9'))
            return 0;
        parse_schedule_row(rec.schedule[day], v + 10);
        return KEY_SCHEDULE_0 << day;
    }
    return 0;
}

}  // namespace

int32_t effective_switch(int32_t global_flag, int32_t own)
{
    return global_flag ? (global_flag & own) : 0;
}

int32_t parse_limit(const char *text)
{
    // "H:M", or "H" alone; each number saturates as strtol's on the router,
    // and the sum wraps like the router's 32-bit arithmetic instead of
    // overflowing.
    const char *end;
    int hours = dec(text, &end), minutes = 0;
    if (end != text && *end == ':')
        minutes = dec(end + 1);
    return static_cast<int32_t>(static_cast<uint32_t>(hours) * 60u +
                                static_cast<uint32_t>(minutes));
}

void format_limit(char *out, size_t size, int32_t minutes)
{
    snprintf(out, size, "%d:%02d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

void parse_schedule_row(int8_t row[HOURS], const char *text)
{
    size_t len = strlen(text);
    for (int j = 0; j < HOURS; j++) {
        size_t pos = 2 * static_cast<size_t>(j);
        row[j] = pos < len ? static_cast<int8_t>(text[pos] - '0') : 0;
    }
}

void format_schedule_row(char *out, size_t size, const int8_t row[HOURS])
{
    size_t len = 0;
    if (size > 0)
        out[0] = '\0';
    for (int j = 0; j < HOURS && len < size; j++) {
        int n = snprintf(out + len, size - len, j ? ",%d" : "%d", row[j]);
        if (n < 0)
            break;
        len += static_cast<size_t>(n);
    }
}

bool mac_text_at(const char *text)
{
    for (size_t i = 0; i < MAC_TEXT_LEN; i++) {
        bool ok = (i % 3 == 2) ? text[i] == ':' : is_hex(text[i]);
        if (!ok)
            return false;
    }
    return true;
}

bool mac_well_formed(const char *mac) { return mac_text_at(mac) && mac[MAC_TEXT_LEN] == '\0'; }

bool mac_lower(char out[MAC_TEXT_LEN + 1], const char *mac)
{
    if (!mac_well_formed(mac))
        return false;
    for (size_t i = 0; i <= MAC_TEXT_LEN; i++)
        out[i] = hex_lower(mac[i]);
    return true;
}

void clear_client_table()
{
    memset(client_table, 0, sizeof client_table);
    for (ClientRecord &rec : client_table)
        rec.free = 1;
}

int find_client(const char *mac)
{
    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (strncasecmp(client_table[i].mac, mac, MAC_TEXT_LEN + 1) == 0)
            return i;
    }
    return -1;
}

bool mac_bytes_of(uint8_t out[6], const char *mac)
{
    if (!mac_well_formed(mac))
        return false;
    for (int i = 0; i < 6; i++) {
        int v = 0;
        for (int k = 0; k < 2; k++) {
            char c = static_cast<char>(mac[3 * i + k] | 0x20);  // digits keep, letters lower
            v = v * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        }
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

void mac_text(char out[MAC_TEXT_LEN + 1], const uint8_t mac[6])
{
    static constexpr char HEX[] = "0123456789abcdef";
    for (int b = 0; b < 6; b++) {
        out[3 * b] = HEX[mac[b] >> 4];
        out[3 * b + 1] = HEX[mac[b] & 15];
        out[3 * b + 2] = ':';
    }
    out[MAC_TEXT_LEN] = '\0';
}

void set_client_mac(ClientRecord &rec, const char *mac)
{
    copy_text(rec.mac, mac, MAC_SIZE);
    rec.mac_ok = mac_bytes_of(rec.mac_bytes, rec.mac);
}

int find_station(const uint8_t mac[6])
{
    for (int i = 0; i < MAX_CLIENTS; i++) {
        const ClientRecord &rec = client_table[i];
        if (rec.mac_ok && memcmp(rec.mac_bytes, mac, 6) == 0)
            return i;
    }
    return -1;
}

void trim_line_end(char *line)
{
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\n')
        line[--len] = '\0';
    while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t'))
        line[--len] = '\0';
}

bool conf_path(char *path, size_t size, const char *mac)
{
    char lower[MAC_TEXT_LEN + 1];
    if (!mac_lower(lower, mac))
        return false;
    int n = snprintf(path, size, "%s/%s.conf", kids_dir, lower);
    return n > 0 && static_cast<size_t>(n) < size;
}

namespace {

// The conf files of mac in any letter case ("[aA]a:..."), listed into g.
// false (g empty) when there is none.
bool glob_conf_files(glob_t &g, const char *mac)
{
    g = glob_t{};
    char pattern[LINE_SIZE];
    int n = snprintf(pattern, sizeof pattern, "%s/", kids_dir);
    if (!mac_well_formed(mac) || n < 0 ||
        static_cast<size_t>(n) + 4 * MAC_TEXT_LEN + sizeof ".conf" > sizeof pattern)
        return false;
    size_t len = static_cast<size_t>(n);
    for (size_t i = 0; i < MAC_TEXT_LEN; i++) {
        char c = hex_lower(mac[i]);
        if (c >= 'a') {
            pattern[len++] = '[';
            pattern[len++] = c;
            pattern[len++] = static_cast<char>(c - 'a' + 'A');
            pattern[len++] = ']';
        } else {
            pattern[len++] = c;
        }
    }
    memcpy(pattern + len, ".conf", sizeof ".conf");
    return glob(pattern, 0, nullptr, &g) == 0 && g.gl_pathc > 0;
}

}  // namespace

bool find_conf_file(char *path, size_t size, const char *mac)
{
    struct stat st;
    if (!conf_path(path, size, mac))
        return false;
    if (lstat(path, &st) == 0)
        return true;
    glob_t g;
    bool found = glob_conf_files(g, mac) && copy_text(path, g.gl_pathv[0], size) < size;
    globfree(&g);
    return found;
}

void remove_conf_files(const char *mac)
{
    glob_t g;
    if (glob_conf_files(g, mac))
        for (size_t i = 0; i < g.gl_pathc; i++)
            unlink(g.gl_pathv[i]);
    globfree(&g);
}

int load_conf_file(const char *path)
{
    FILE *f = open_for_reading(path);
    if (!f)
        return -1;
    // A line longer than the buffer is passed over whole: a piece of it is
    // never read as a line of its own.
    char line[LINE_SIZE];
    const char *text = nullptr;
    if (read_line(f, line, sizeof line) == LineRead::ok) {
        trim_line_end(line);
        text = strstr(line, "MAC=");
    }
    // One client whatever the letter case: the table holds lower case.
    char mac[MAC_TEXT_LEN + 1];
    if (!text || !mac_lower(mac, text + 4)) {
        fclose(f);
        return -1;
    }

    int slot = find_client(mac);
    bool existing = slot >= 0;
    if (!existing) {
        for (int i = 0; i < MAX_CLIENTS && slot < 0; i++) {
            if (client_table[i].free)
                slot = i;
        }
        if (slot < 0) {
            fclose(f);
            return -1;
        }
    }

    // Into a copy: a file that lacks a line of the format was caught while
    // being written, and leaves the slot as it was.
    ClientRecord rec = client_table[slot];
    set_client_mac(rec, mac);
    bool changed = false;
    unsigned keys = 0;
    for (LineRead got; (got = read_line(f, line, sizeof line)) != LineRead::end;) {
        if (got == LineRead::too_long)
            continue;
        trim_line_end(line);
        keys |= apply_conf_line(rec, line, existing ? &changed : nullptr);
    }
    fclose(f);
    if (keys != ALL_CONF_KEYS)
        return -1;
    rec.free = 0;
    rec.for_child = 0;  // a child's device given a file keeps it from now on
    if (changed) {
        rec.online_since = 0;
        rec.used_seconds = 0;
    }
    client_table[slot] = rec;
    if (!existing)
        take_waiting_record(client_table[slot]);
    return slot;
}

namespace {

// The client a conf file is named after, or -1. A file caught while it is
// being rewritten in place may not load, yet its client is still there.
int client_of_file(const char *path)
{
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    char mac[MAC_SIZE];
    size_t len = strlen(name);
    constexpr size_t kSuffix = sizeof ".conf" - 1;
    if (len <= kSuffix || len - kSuffix >= sizeof mac)
        return -1;
    memcpy(mac, name, len - kSuffix);
    mac[len - kSuffix] = '\0';
    return mac_well_formed(mac) ? find_client(mac) : -1;
}

}  // namespace

void scan_conf_files()
{
    char pattern[LINE_SIZE];
    snprintf(pattern, sizeof pattern, "%s/*.conf", kids_dir);
    bool seen[MAX_CLIENTS] = {};
    glob_t g{};
    if (glob(pattern, 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; i++) {
            if (strstr(g.gl_pathv[i], ZERO_MAC))
                continue;
            int slot = load_conf_file(g.gl_pathv[i]);
            if (slot < 0)
                slot = client_of_file(g.gl_pathv[i]);
            if (slot >= 0)
                seen[slot] = true;
        }
    }
    globfree(&g);
    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (!seen[i] && !client_table[i].for_child) {
            client_table[i].valid = 0;
            client_table[i].used_seconds = 0;
            client_table[i].online_since = 0;
        }
    }
}

size_t conf_file_text(char *out, size_t size, const char *mac, const ClientRecord &rec,
                 const char *set_time)
{
    char limit[LIMIT_TEXT_SIZE];
    if (!set_time) {
        format_limit(limit, sizeof limit, rec.limit_minutes);
        set_time = limit;
    }
    size_t n = static_cast<size_t>(
        snprintf(out, size, "MAC=%s\nID=%d\nMachineName=%s\nTimerOn=%d\nScheduleOn=%d\nSetTime=%s\n",
                 mac, rec.id, rec.name, rec.timer_on, rec.schedule_on, set_time));
    for (int d = 0; d < WEEKDAYS && n < size; d++) {
        char row[ROW_TEXT_SIZE];
        format_schedule_row(row, sizeof row, rec.schedule[d]);
        n += static_cast<size_t>(snprintf(out + n, size - n, "Schedule%d=%s\n", d, row));
    }
    if (n < size)
        n += static_cast<size_t>(snprintf(out + n, size - n, "Valid=%d\n", rec.valid));
    return n < size ? n : 0;
}

namespace {

// KIDS_DIR/MAC.conf of mac with the conf file of rec (its own MAC aside).
void write_conf(const char *mac, const ClientRecord &rec, const char *set_time)
{
    char path[LINE_SIZE], lower[MAC_TEXT_LEN + 1], text[CONF_TEXT_SIZE];
    if (!conf_path(path, sizeof path, mac) || !mac_lower(lower, mac))
        return;
    size_t len = conf_file_text(text, sizeof text, lower, rec, set_time);
    if (len)
        write_file_whole(path, text, len);
}

}  // namespace

void write_conf_file(const ClientRecord &rec) { write_conf(rec.mac, rec, nullptr); }

void write_default_conf_file(const char *mac)
{
    // Under the parent's rule for new devices.
    ClientRecord rec;
    const char *set_time = default_conf_record(rec, global_new_devices, global_new_device_limit);
    write_conf(mac, rec, set_time);
}

namespace {

// The decimal integer at text into *value; false (value untouched) when
// there is none.
bool parse_flag(const char *text, int32_t *value)
{
    const char *end;
    int v = dec(text, &end);
    if (end == text)
        return false;
    *value = v;
    return true;
}

}  // namespace

void read_global_settings()
{
    char path[LINE_SIZE];
    path_of(path, sizeof path, kids_dir, "global_settings");
    FILE *f = open_for_reading(path);
    if (!f)
        return;
    char line[LINE_SIZE];
    // The rule for new devices is allow unless the file names another.
    int32_t rule = NEW_ALLOW, limit = 0;
    for (LineRead got; (got = read_line(f, line, sizeof line)) != LineRead::end;) {
        if (got == LineRead::too_long)
            continue;
        trim_line_end(line);
        const char *v;
        if ((v = strstr(line, "TimerOn=")))
            parse_flag(v + 8, &global_timer_on);
        else if ((v = strstr(line, "ScheduleOn=")))
            parse_flag(v + 11, &global_schedule_on);
        else if ((v = strstr(line, "NewDevices=")))
            read_new_devices(v + 11, nullptr, &rule, &limit);  // "WORD" or "limit H:MM"
    }
    fclose(f);
    global_new_devices = rule;
    global_new_device_limit = limit;
}
