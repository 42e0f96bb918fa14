#include "status/report_text.h"

#include <cstring>

namespace {

// Characters shown as entities, beside the control characters.
constexpr char kSsidEntities[] = " \"&'\\<>/";

// DEL (0x7F) is treated like the C0 controls below 0x20.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void put_ssid(FILE *out, const char *ssid)
{
    for (const char *p = ssid; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // *p is never NUL inside the loop, so strchr cannot match the terminator of kSsidEntities.
        if (is_control(c) || strchr(kSsidEntities, *p))
            fprintf(out, "&#%u;", c);
        else
            fputc(c, out);
    }
}

void put_json_text(FILE *out, const char *text)
{
    for (const char *p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
            fprintf(out, "\\%c", c);
        else if (is_control(c))
            fprintf(out, "\\u%04x", c);
        else
            fputc(c, out);
    }
}
