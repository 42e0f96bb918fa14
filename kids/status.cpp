#include "status.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "files.h"
#include "kids.h"

namespace {

bool cont(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the well-formed UTF-8 sequence at s (non-ASCII lead byte), or 0.
size_t utf8_sequence(const unsigned char *s)
{
    unsigned char c = s[0];
    if (c >= 0xC2 && c <= 0xDF)
        return cont(s[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return s[1] >= lo && s[1] <= hi && cont(s[2]) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return s[1] >= lo && s[1] <= hi && cont(s[2]) && cont(s[3]) ? 4 : 0;
    }
    return 0;
}

// The escape of an ASCII byte, or nullptr when it stands for itself.
const char *short_escape(unsigned char c)
{
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
    }
}

// The next blank-separated word from *p on, or an empty one; *p moves past
// it.
const char *next_word(const char **p, size_t *len)
{
    const char *w = *p + strspn(*p, " \t");
    *len = strcspn(w, " \t\r\n");
    *p = w + *len;
    return w;
}

}  // namespace

size_t json_escape(char *dst, size_t size, const char *text)
{
    if (size == 0)
        return 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t out = 0;
    while (*s) {
        char piece[8];
        size_t take = 1, len;
        if (*s < 0x80) {
            const char *esc = short_escape(*s);
            if (esc) {
                len = strlen(esc);
                memcpy(piece, esc, len);
            } else if (*s < 0x20)
                len = static_cast<size_t>(snprintf(piece, sizeof piece, "\\u%04x", *s));
            else {
                piece[0] = static_cast<char>(*s);
                len = 1;
            }
        } else if ((take = utf8_sequence(s)) != 0) {
            memcpy(piece, s, take);
            len = take;
        } else {
            take = 1;
            len = 6;
            memcpy(piece, "\\ufffd", len);
        }
        if (out + len > size - 1)
            break;
        memcpy(dst + out, piece, len);
        out += len;
        s += take;
    }
    dst[out] = '\0';
    return out;
}

bool lookup_lease(const char *path, const char *mac, char *ip, size_t size)
{
    // The DHCP server's file, in a folder others write to: a FIFO or a
    // device under its name is no lease list and is never waited on.
    FILE *f = open_for_reading(path);
    if (!f)
        return false;
    // Only the first piece of a longer line counts; the rest is passed over.
    char line[LEASE_LINE_MAX + 1];
    bool found = false;
    bool next_blank = false;
    for (LineRead got; (got = read_line(f, line, sizeof line, &next_blank)) != LineRead::end;) {
        // The lease's own MAC is the first word of the line that is a MAC
        // text; a host name or client id after it that holds a MAC is not.
        const char *p = line, *word;
        size_t len;
        do {
            word = next_word(&p, &len);
        } while (len > 0 && !(len == MAC_TEXT_LEN && mac_text_at(word)));
        if (len == 0 || strlen(mac) != MAC_TEXT_LEN || strncasecmp(word, mac, len) != 0)
            continue;
        const char *at = next_word(&p, &len);
        // An address cut by the end of the piece is not the address.
        bool whole = *p != '\0' || got == LineRead::ok || next_blank;
        if (len > 0 && len < size && whole) {
            memcpy(ip, at, len);
            ip[len] = '\0';
            found = true;
        }
        break;
    }
    fclose(f);
    return found;
}

bool status_open(StatusFile &sf, const char *dir)
{
    char tmp_path[STATUS_PATH_SIZE];
    snprintf(tmp_path, sizeof tmp_path, "%s/status.tmp", dir);
    snprintf(sf.next_path, sizeof sf.next_path, "%s/status.new", dir);
    snprintf(sf.path, sizeof sf.path, "%s/status", dir);
    sf.tmp = create_afresh(tmp_path);
    if (!sf.tmp)
        return false;
    sf.next = create_afresh(sf.next_path);
    return true;
}

void status_put(StatusFile &sf, const char *line)
{
    fputs(line, sf.tmp);
    fputc('\n', sf.tmp);
    if (sf.next) {
        fputs(line, sf.next);
        fputc('\n', sf.next);
    }
}

bool status_publish(StatusFile &sf)
{
    fclose(sf.tmp);
    sf.tmp = nullptr;
    if (!sf.next)
        return false;
    bool whole = !ferror(sf.next);
    whole = fclose(sf.next) == 0 && whole;
    sf.next = nullptr;
    if (whole && rename(sf.next_path, sf.path) == 0)
        return true;
    unlink(sf.next_path);
    return false;
}
