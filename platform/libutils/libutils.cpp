// Stand-in of the platform's libutils.
//
// The settings operations reach the program's store only through the names
// it exports (nvram_bufget/nvram_bufset), resolved when the library is loaded.
#include "libutils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// set_nth_value_flash and update_flash_8021x use the text nvram_bufget returns without a null
// check, so the program's nvram_bufget must return a text, "" when the key is unset.
const char *nvram_bufget(int index, const char *name);
int nvram_bufset(int index, const char *name, const char *value);
}

namespace {

// Output of the last get_config_value(); grows as needed, never shrinks.
char *g_output;
size_t g_output_cap;

// Grows g_output to at least need bytes by doubling from 256 (need 700: 256, 512, 1024). On a
// failed realloc the old buffer and capacity stay as they were and false is returned.
bool reserve(size_t need)
{
    if (need <= g_output_cap)
        return true;
    size_t cap = g_output_cap ? g_output_cap : 256;
    while (cap < need)
        cap *= 2;
    char *p = static_cast<char *>(realloc(g_output, cap));
    if (!p)
        return false;
    g_output = p;
    g_output_cap = cap;
    return true;
}

char g_racat[128];
constexpr size_t kListMax = 4096;

}  // namespace

char *get_config_value(const char *cmd)
{
    // Returned when even 256 bytes cannot be had, so get_config_value never returns null.
    static char empty[1];
    if (!reserve(256))
        return empty;
    size_t len = 0;
    g_output[0] = '\0';
    FILE *p = popen(cmd, "r");
    if (!p)
        return g_output;
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) {
        // When the buffer cannot grow, the output read so far is kept and reading stops; the
        // command is still closed with pclose.
        if (!reserve(len + n + 1))
            break;
        memcpy(g_output + len, chunk, n);
        len += n;
    }
    pclose(p);
    // Only one trailing line end is dropped: "a\n\n" becomes "a\n".
    if (len > 0 && g_output[len - 1] == '\n')
        --len;
    g_output[len] = '\0';
    return g_output;
}

int do_system(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The first pass only measures the formatted length. The va_list is used up by it, so it is
    // started again before the second pass writes into cmd.
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0)
        return -1;
    char *cmd = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
    if (!cmd)
        return -1;
    va_start(ap, fmt);
    vsnprintf(cmd, static_cast<size_t>(n) + 1, fmt, ap);
    va_end(ap);
    int status = system(cmd);
    free(cmd);
    return status;
}

int get_nth_value(int index, const char *list, char delim, char *out, int len)
{
    if (index < 0 || !list || !out || len <= 0)
        return -1;
    const char *start = list;
    // Skips index delimiters: index 2 of "a;b;c" starts at "c". A list with fewer fields gives -1.
    for (int i = 0; i < index; ++i) {
        start = strchr(start, delim);
        if (!start)
            return -1;
        ++start;
    }
    const char *end = strchr(start, delim);
    size_t flen = end ? static_cast<size_t>(end - start) : strlen(start);
    // A field longer than out is cut to len-1 bytes, and the call still returns 0.
    if (flen > static_cast<size_t>(len) - 1)
        flen = static_cast<size_t>(len) - 1;
    memcpy(out, start, flen);
    out[flen] = '\0';
    return 0;
}

int set_nth_value_flash(int radio, int index, const char *key, const char *value)
{
    if (index < 0 || !key || !value)
        return -1;
    const char *old = nvram_bufget(radio, key);
    char list[kListMax];
    size_t pos = 0;
    const char *field = old;
    bool more = true;
    // Copies each existing field and pads with empty fields up to index: old "a;b", index 3, value
    // "x" gives "a;b;;x". Old "a;b;c", index 1 gives "a;x;c".
    for (int i = 0; more || i <= index; ++i) {
        const char *end = more ? strchr(field, ';') : nullptr;
        size_t flen = !more ? 0 : end ? static_cast<size_t>(end - field) : strlen(field);
        const char *text = i == index ? value : field;
        size_t tlen = i == index ? strlen(value) : flen;
        // The 2 leaves room for the ';' and the terminator. A list that would not fit returns -1
        // and the store is left unchanged.
        if (pos + tlen + 2 > sizeof list)
            return -1;
        if (i > 0)
            list[pos++] = ';';
        memcpy(list + pos, text, tlen);
        pos += tlen;
        if (more && end)
            field = end + 1;
        else
            more = false;
    }
    list[pos] = '\0';
    return nvram_bufset(radio, key, list);
}

int check_nvram_id(const char *band)
{
    if (!band)
        return -1;
    if (strcmp(band, "2_4G") == 0)
        return 0;
    if (strcmp(band, "5G") == 0)
        return 1;
    return -1;
}

void update_flash_8021x(int radio)
{
    static const char *const keys[] = {"EAPifname", "PreAuthifname"};
    // Only empty keys are set to "br-lan"; existing values are kept.
    for (const char *key : keys)
        if (*nvram_bufget(radio, key) == '\0')
            nvram_bufset(radio, key, "br-lan");
}

char *racat(const char *prefix, int number)
{
    // Names longer than 127 characters are cut short.
    snprintf(g_racat, sizeof g_racat, "%s%d", prefix, number);
    return g_racat;
}

void free_all(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    // free(NULL) does nothing, so null entries are skipped.
    for (int i = 0; i < count; ++i)
        free(va_arg(ap, char *));
    va_end(ap);
}

namespace {

FILE *open_wsc_file(const char *ifname, const char *file)
{
    // A name with '/' could reach outside the interface's folder, so it opens nothing.
    for (const char *c = ifname; *c; ++c)
        if (*c == '/')
            return nullptr;
    // The stand-in keeps the driver's WPS state in the simulated router's
    // state folder (SIM_ROOT in front, as the simulated devices do).
    const char *root = getenv("SIM_ROOT");
    char path[512];
    int n = snprintf(path, sizeof path, "%s/sim/wifi/%s/%s", root ? root : "", ifname, file);
    // A path that was cut short or failed to format opens nothing. With "e", the file is opened
    // close-on-exec.
    return n > 0 && static_cast<size_t>(n) < sizeof path ? fopen(path, "re") : nullptr;
}

}  // namespace

int getWscStatus(const char *ifname)
{
    // A missing file or a file with no number both give 0.
    FILE *f = open_wsc_file(ifname, "wsc_status");
    if (!f)
        return 0;
    int status = 0;
    if (fscanf(f, "%d", &status) != 1)
        status = 0;
    fclose(f);
    return status;
}

void getWscProfile(const char *ifname, void *profile)
{
    constexpr size_t kProfileSize = 936;
    memset(profile, 0, kProfileSize);
    FILE *f = open_wsc_file(ifname, "wsc_profile");
    if (!f)
        return;
    if (fread(profile, 1, kProfileSize, f) != kProfileSize) {
        // a short record leaves the rest zero
    }
    fclose(f);
}
