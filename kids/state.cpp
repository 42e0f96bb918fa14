// The day's counts and blocked flags, kept across restarts and reboots.
#include "state.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

#include "files.h"
#include "common/console.h"
#include "common/text.h"

const char *kids_store_dir = "/etc/kidstimer";

namespace {

// Room for a whole file: the date line and 100 records of at most
// "MAC 4294967295 1\n".
constexpr size_t RECORD_TEXT_SIZE = 17 + 1 + 10 + 1 + 1 + 1;
constexpr size_t STATE_TEXT_SIZE = 32 + MAX_CLIENTS * RECORD_TEXT_SIZE;
constexpr char DATE_KEY[] = "Date=";

// What each file holds as far as this process knows: the text it read or
// last wrote, and the monotonic second of that.
struct KeptFile {
    const char *name;
    bool with_blocked;
    uint32_t period;
    char *text;  // STATE_TEXT_SIZE bytes
    uint32_t since;
};
// Apart from the descriptions, so that they take no room in the program
// file.
char state_text[STATE_TEXT_SIZE];
char usage_text[STATE_TEXT_SIZE];
KeptFile state_file{"state", true, STATE_PERIOD, state_text, 0};
KeptFile usage_file{"usage", false, STORE_PERIOD, usage_text, 0};
bool restored;

// MACs the previous run had blocked and no slot stands for now.
char orphans[MAX_CLIENTS][MAC_SIZE];
int orphan_count;

bool path_of(char *path, size_t size, const KeptFile &file)
{
    const char *dir = &file == &state_file ? kids_dir : kids_store_dir;
    int n = snprintf(path, size, "%s/%s", dir, file.name);
    return n > 0 && static_cast<size_t>(n) < size;
}

// The whole file into text (at most size - 1 bytes, the rest left unread);
// false when it cannot be opened. *cut: the text is not all of the file
// (too long, or a NUL byte in it).
bool read_whole(const char *path, char *text, size_t size, bool *cut)
{
    FILE *f = open_for_reading(path);
    if (!f)
        return false;
    size_t n = fread(text, 1, size - 1, f);
    text[n] = '\0';
    *cut = (n == size - 1 && fgetc(f) != EOF) || strlen(text) != n;
    fclose(f);
    // A line cut off by the end of the room is no record.
    char *last = *cut ? strrchr(text, '\n') : nullptr;
    if (*cut)
        *(last ? last + 1 : text) = '\0';
    return true;
}

// The records of one file's text into the table. Counts only when the
// file's date is today; blocked flags whatever the date. The text is taken
// apart in place.
void apply_text(char *text, const char *today, bool with_blocked, bool cut, const char *path)
{
    bool bad = cut;
    bool of_today = false;
    bool first = true;
    for (char *line = text; *line;) {
        char *end = strchr(line, '\n');
        char *next = end ? end + 1 : line + strlen(line);
        if (end)
            *end = '\0';
        trim_line_end(line);
        if (first && strncmp(line, DATE_KEY, sizeof DATE_KEY - 1) == 0) {
            of_today = strcmp(line + sizeof DATE_KEY - 1, today) == 0;
        } else if (*line) {
            char mac[MAC_SIZE];
            uint32_t used = 0;
            int32_t blocked = 0;
            if (!parse_state_record(line, with_blocked, mac, &used, &blocked)) {
                bad = true;
            } else {
                int slot = find_client(mac);
                if (slot >= 0) {
                    ClientRecord &rec = client_table[slot];
                    if (of_today) {
                        rec.used_seconds = used;
                        rec.online_since = 0;
                    }
                    if (blocked)
                        rec.blocked = 1;
                } else if (blocked && orphan_count < MAX_CLIENTS) {
                    copy_text(orphans[orphan_count++], mac, MAC_SIZE);
                }
            }
        }
        first = false;
        line = next;
    }
    if (bad)
        console_printf("kids:restore_state:%d:bad lines of %s ignored!\n", __LINE__, path);
}

// Slots in use, by MAC.
int sorted_slots(int order[MAX_CLIENTS])
{
    int n = 0;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (client_table[i].free)
            continue;
        int j = n++;
        for (; j > 0 && strcmp(client_table[order[j - 1]].mac, client_table[i].mac) > 0; j--)
            order[j] = order[j - 1];
        order[j] = i;
    }
    return n;
}

// The text the file should hold now.
void format_file(char *out, size_t size, const KeptFile &file, const char *today,
                 uint32_t now_mono)
{
    int order[MAX_CLIENTS];
    int n = sorted_slots(order);
    size_t len = 0;
    out[0] = '\0';
    bool any = false;
    for (int k = 0; k < n && len < size; k++) {
        const ClientRecord &rec = client_table[order[k]];
        uint32_t used = used_today(rec, now_mono);
        bool blocked = file.with_blocked && rec.blocked;
        if ((used == 0 && !blocked) || !mac_well_formed(rec.mac))
            continue;
        if (!any) {
            len += static_cast<size_t>(snprintf(out, size, "%s%s\n", DATE_KEY, today));
            any = true;
        }
        if (len >= size)
            break;
        int w = file.with_blocked
                    ? snprintf(out + len, size - len, "%s %lu %d\n", rec.mac,
                               static_cast<unsigned long>(used), blocked ? 1 : 0)
                    : snprintf(out + len, size - len, "%s %lu\n", rec.mac,
                               static_cast<unsigned long>(used));
        if (w < 0)
            break;
        len += static_cast<size_t>(w);
    }
}

// true when the file was written.
bool save_file(KeptFile &file, const char *today, uint32_t now_mono, bool now)
{
    if (!now && now_mono - file.since < file.period)
        return false;
    char text[STATE_TEXT_SIZE];
    format_file(text, sizeof text, file, today, now_mono);
    if (strcmp(text, file.text) == 0)
        return false;
    char path[256];
    if (!path_of(path, sizeof path, file))
        return false;
    if (&file == &usage_file)
        mkdir(kids_store_dir, 0755);  // the first save makes the folder
    if (!write_file_whole(path, [&text](FILE *f) { fputs(text, f); }))
        return false;
    memcpy(file.text, text, STATE_TEXT_SIZE);
    file.since = now_mono;
    return true;
}

}  // namespace

void format_date(char *out, size_t size, const struct tm &tm)
{
    snprintf(out, size, "%04d-%02d-%02d", (tm.tm_year + 1900) % 10000, (tm.tm_mon + 1) % 100,
             tm.tm_mday % 100);
}

bool parse_state_record(const char *line, bool with_blocked, char mac[MAC_SIZE],
                        uint32_t *used, int32_t *blocked)
{
    // MAC, one blank, 1 to 10 digits that fit 32 bits, then " 0" or " 1"
    // when with_blocked, then the end.
    constexpr size_t kMacLen = 17;
    if (strlen(line) < kMacLen + 2 || line[kMacLen] != ' ')
        return false;
    char m[MAC_SIZE];
    memcpy(m, line, kMacLen);
    m[kMacLen] = '\0';
    if (!mac_well_formed(m))
        return false;
    const char *num = line + kMacLen + 1;
    size_t digits = strspn(num, "0123456789");
    if (digits == 0 || digits > 10)
        return false;
    unsigned long long v = 0;
    for (size_t i = 0; i < digits; i++)
        v = v * 10 + static_cast<unsigned>(num[i] - '0');
    if (v > 0xFFFFFFFFull)
        return false;
    const char *rest = num + digits;
    int32_t b = 0;
    if (with_blocked) {
        if (rest[0] != ' ' || (rest[1] != '0' && rest[1] != '1'))
            return false;
        b = rest[1] - '0';
        rest += 2;
    }
    if (*rest)
        return false;
    memcpy(mac, m, kMacLen + 1);
    *used = static_cast<uint32_t>(v);
    if (with_blocked)
        *blocked = b;
    return true;
}

uint32_t used_today(const ClientRecord &rec, uint32_t now_mono)
{
    return rec.used_seconds + (rec.online_since ? now_mono - rec.online_since : 0);
}

void restore_state(const char *today, uint32_t now_mono)
{
    orphan_count = 0;
    bool have_state = false;
    for (KeptFile *file : {&state_file, &usage_file}) {
        file->text[0] = '\0';
        file->since = now_mono;
        char path[256];
        bool cut = false;
        if (!path_of(path, sizeof path, *file) ||
            !read_whole(path, file->text, STATE_TEXT_SIZE, &cut))
            continue;
        // The usage file's counts are older than the state file's: taken
        // only when there is no state file (after a reboot).
        if (file == &state_file || !have_state) {
            char work[STATE_TEXT_SIZE];
            memcpy(work, file->text, STATE_TEXT_SIZE);
            apply_text(work, today, file->with_blocked, cut, path);
        }
        if (cut)
            file->text[0] = '\1';  // matches no text of ours: rewritten when due
        have_state = have_state || file == &state_file;
    }
    restored = true;
}

void release_orphans()
{
    for (int i = 0; i < orphan_count; i++) {
        ClientRecord rec{};
        copy_text(rec.mac, orphans[i], MAC_SIZE);
        rec.blocked = 1;
        set_acl(rec, 1);
    }
    orphan_count = 0;
}

void save_state(const char *today, uint32_t now_mono, SaveWhen when)
{
    if (!restored)
        return;
    // The usage file is never newer than the state file: whenever it is
    // written, the state file is brought up to date too.
    bool usage_written = save_file(usage_file, today, now_mono, when == SaveWhen::all_now);
    save_file(state_file, today, now_mono, when != SaveWhen::due || usage_written);
}

void save_state_now()
{
    char today[DATE_SIZE];
    format_date(today, sizeof today, now_local());
    save_state(today, mono_seconds(), SaveWhen::state_now);
}
