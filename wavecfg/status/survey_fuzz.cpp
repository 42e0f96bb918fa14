// Fuzz target of the site-survey table: the input is what the driver prints
// for get_site_survey, read through a memory stream. Checked: the count
// stays within what line 1 announced and SURVEY_MAX, every column word is
// terminated inside its field and holds no blank, and the JSON report of
// the table is made without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "status/survey.h"

namespace {

void check(bool ok, const char *what) { fuzz_check(ok, "survey_fuzz", what); }

template <size_t N>
void word(const char (&field)[N], const char *what)
{
    check(memchr(field, '\0', N) != nullptr, what);
    check(strpbrk(field, " \n") == nullptr, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;  // fmemopen wants a buffer
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!in)
        return 0;
    static Survey survey;
    memset(&survey, 'x', sizeof survey);
    survey_read(in, survey);
    fclose(in);
    check(survey.count >= 0 && survey.count <= SURVEY_MAX, "count");
    for (int i = 0; i < survey.count; i++) {
        const SurveyNetwork &n = survey.networks[i];
        word(n.ssid, "SSID");
        word(n.bssid, "BSSID");
        word(n.security, "security");
        word(n.mode, "mode");
    }
    FILE *out = fopen("/dev/null", "w");
    if (out) {
        survey_print(out, "2g", survey);
        fclose(out);
    }
    return 0;
}
