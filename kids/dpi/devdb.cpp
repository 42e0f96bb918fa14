#include "devdb.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/console.h"

namespace {

constexpr char kDbName[] = "bwdpi.devdb.db";
constexpr char kDefaultDir[] = "/tm_pattern/";

char path_buffer[DPI_PATH_SIZE];

// Drops the rest of a line that did not fit the buffer.
void skip_rest_of_line(FILE *f)
{
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
    }
}

// One record and its six texts in a single block: the texts follow the
// record, so the list's release is one free() per record.
DeviceRecord *new_record(const uint32_t ids[DEV_IDS], char texts[DEV_TEXTS][DEV_TEXT_MAX + 1])
{
    size_t len[DEV_TEXTS], total = sizeof(DeviceRecord);
    for (int i = 0; i < DEV_TEXTS; ++i) {
        len[i] = strlen(texts[i]);
        total += len[i] + 1;
    }
    DeviceRecord *rec = static_cast<DeviceRecord *>(malloc(total));
    if (!rec)
        return nullptr;
    memcpy(rec->ids, ids, sizeof rec->ids);
    char *text = reinterpret_cast<char *>(rec + 1);
    for (int i = 0; i < DEV_TEXTS; ++i) {
        memcpy(text, texts[i], len[i] + 1);
        rec->texts[i] = text;
        text += len[i] + 1;
    }
    return rec;
}

// One database line, read as the format
//   %u,%u,%u,%u,%u,%u,"%99[^"]","%99[^"]","%99[^"]","%99[^"]","%99[^"]","%99[^"]"
// would read it, without the cost of a scanf per line (the whole file is
// read in every pass). false when the six numbers are not all there; the
// texts are filled as far as the line matches the format (a text over 99
// characters is cut and ends the match) and left empty after that.
bool parse_line(const char *p, uint32_t ids[DEV_IDS], char texts[DEV_TEXTS][DEV_TEXT_MAX + 1])
{
    for (int i = 0; i < DEV_TEXTS; ++i)
        texts[i][0] = '\0';
    for (int i = 0; i < DEV_IDS; ++i) {
        while (isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char *digits = *p == '+' || *p == '-' ? p + 1 : p;
        if (!isdigit(static_cast<unsigned char>(*digits)))
            return false;
        char *end;
        ids[i] = static_cast<uint32_t>(strtoul(p, &end, 10));
        p = end;
        if (i < DEV_IDS - 1 && *p++ != ',')
            return false;
    }
    for (int i = 0; i < DEV_TEXTS; ++i) {
        if (*p++ != ',' || *p++ != '"')
            return true;
        size_t len = strcspn(p, "\"");
        if (len == 0)
            return true;
        bool cut = len > DEV_TEXT_MAX;
        if (cut)
            len = DEV_TEXT_MAX;
        memcpy(texts[i], p, len);
        texts[i][len] = '\0';
        p += len;
        if (cut || *p++ != '"')
            return true;
    }
    return true;
}

void append(DeviceRecord *head, DeviceRecord *rec)
{
    rec->next = head;
    rec->prev = head->prev;
    head->prev->next = rec;
    head->prev = rec;
}

}  // namespace

void dev_list_init(DeviceRecord *head)
{
    head->next = head;
    head->prev = head;
}

const char *dpi_db_path(const char *name)
{
    const char *dir = getenv("SHN_HOME_DIR");
    path_buffer[0] = '\0';
    int n = 0;
    if (dir) {
        if (strlen(dir) + strlen(name) + 2 < DPI_PATH_SIZE)
            n = snprintf(path_buffer, sizeof path_buffer, "%s/%s", dir, name);
        else
            console_write("[shn_path] path is too long!!!\n");
    } else {
        if (strlen(name) + 3 < DPI_PATH_SIZE)
            n = snprintf(path_buffer, sizeof path_buffer, "%s%s", kDefaultDir, name);
        else
            console_write("[shn_path] path is too long~~~\n");
    }
    if (n < 0)
        path_buffer[0] = '\0';
    return path_buffer;
}

int init_dev_os(DeviceRecord *head)
{
    FILE *f = fopen(dpi_db_path(kDbName), "re");
    if (!f) {
        console_printf("[init_dev_os]get %s error \n", kDbName);
        return -1;
    }
    char line[DEV_LINE_MAX + 2];  // the line, its newline, the terminator
    while (fgets(line, sizeof line, f)) {
        size_t len = strlen(line);
        bool whole = len > 0 && line[len - 1] == '\n';
        if (whole)
            line[--len] = '\0';
        else if (!feof(f)) {
            skip_rest_of_line(f);
            continue;
        }
        if (line[0] == '#' || len > DEV_LINE_MAX)
            continue;
        uint32_t ids[DEV_IDS];
        char texts[DEV_TEXTS][DEV_TEXT_MAX + 1];
        if (!parse_line(line, ids, texts))
            continue;
        DeviceRecord *rec = new_record(ids, texts);
        if (rec)
            append(head, rec);
    }
    fclose(f);
    return 0;
}

const DeviceRecord *search_dev_os(const DeviceRecord *head, uint32_t q0, uint32_t q1, uint32_t q2,
                                  uint32_t q3, uint32_t q4, uint32_t q5)
{
    const uint32_t q[DEV_IDS] = {q0, q1, q2, q3, q4, q5};
    const DeviceRecord *partial = nullptr;
    for (const DeviceRecord *rec = head->next; rec != head; rec = rec->next) {
        if (rec->ids[0] != q[0])
            continue;
        bool full = true;
        for (int k = 1; k < DEV_IDS && full; ++k)
            full = q[k] == 0 || rec->ids[k] == q[k];
        if (full)
            return rec;
        if (q[1] == 0 || rec->ids[1] == q[1])
            partial = rec;
    }
    return partial;
}

void free_dev_os(DeviceRecord *head)
{
    DeviceRecord *rec = head->next;
    while (rec != head) {
        DeviceRecord *next = rec->next;
        free(rec);
        rec = next;
    }
    dev_list_init(head);
}
