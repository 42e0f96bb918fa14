// apclient scan: starts a scan on the radio's client interface, waits for
// the driver to fill its table, and prints the networks found as JSON.
//   wavecfg apclient scan <2_4G|5G>
#include "status/survey.h"

#include <cstring>
#include <ctime>

#include "libutils.h"
#include "radio/apclient.h"
#include "status/report_text.h"
#include "uci/uci_read.h"
#include "util.h"

namespace {

// The 2.4 GHz radio reports as wifi1, the 5 GHz radio as wifi0.
constexpr const char *kSurveyLabels[2] = {"wifi1", "wifi0"};

struct LabelMode {
    const char *label_prefix;
    const char *mode;
};
constexpr LabelMode kLabelModes[] = {
    {"wifi0", "5G"},
    {"wifi1", "2.4G"},
};

const char *mode_of(const char *label)
{
    for (const LabelMode &row : kLabelModes)
        if (strncmp(label, row.label_prefix, strlen(row.label_prefix)) == 0)
            return row.mode;
    return "";
}

constexpr int kScanWaitSeconds = 5;

// Columns of a network line (0-based).
constexpr size_t kColChannel = 4;
constexpr size_t kColSsid = 8;
constexpr size_t kColBssid = 41;
constexpr size_t kColSecurity = 61;
constexpr size_t kColSignal = 84;
constexpr size_t kColMode = 93;

// The word at `col`: blanks skipped, then up to the next blank or the line
// end, cut to size - 1 bytes.
void column_word(const char *line, size_t col, char *out, size_t size)
{
    const char *p = line + col;
    while (*p == ' ')
        ++p;
    size_t len = strcspn(p, " \n");
    if (len >= size)
        len = size - 1;
    memcpy(out, p, len);
    out[len] = '\0';
}

void read_network(const char *line, SurveyNetwork &n)
{
    n.channel = dec(line + kColChannel);
    column_word(line, kColSsid, n.ssid, sizeof n.ssid);
    column_word(line, kColBssid, n.bssid, sizeof n.bssid);
    column_word(line, kColSecurity, n.security, sizeof n.security);
    n.signal = dec(line + kColSignal);
    column_word(line, kColMode, n.mode, sizeof n.mode);
}

// One line of at most size - 1 bytes; the rest of a longer line is read
// and dropped, so that it cannot pass for a line of its own.
bool read_line(FILE *in, char *line, size_t size)
{
    if (!fgets(line, static_cast<int>(size), in))
        return false;
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] != '\n') {
        int c;
        while ((c = fgetc(in)) != EOF && c != '\n') {
        }
    }
    return true;
}

// Sleeps until `seconds` have passed on the monotonic clock, in short
// steps, so that a sped-up clock (libfaketime in the tests) ends the wait
// early whether or not the sleeps themselves are sped up.
void wait_seconds(int seconds)
{
    constexpr long kStepNs = 100 * 1000 * 1000;
    constexpr long long kNs = 1000LL * 1000 * 1000;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long passed = (now.tv_sec - start.tv_sec) * kNs + (now.tv_nsec - start.tv_nsec);
        long long left = seconds * kNs - passed;
        if (left <= 0)
            return;
        struct timespec step = {0, left < kStepNs ? static_cast<long>(left) : kStepNs};
        nanosleep(&step, nullptr);
    }
}

}  // namespace

void survey_read(FILE *in, Survey &survey)
{
    survey.count = 0;
    int expected = 0;
    char line[1024];
    for (int number = 0; read_line(in, line, sizeof line); ++number) {
        if (number == 1) {
            const char *eq = strchr(line, '=');
            expected = eq ? dec(eq + 1) : 0;
            continue;
        }
        if (number < 3)
            continue;
        if (survey.count < expected && survey.count < SURVEY_MAX &&
            strlen(line) >= static_cast<size_t>(SURVEY_LINE_MIN))
            read_network(line, survey.networks[survey.count++]);
    }
}

void survey_print(FILE *out, const char *label, const Survey &survey)
{
    fprintf(out, "{\"%s_scan\":[", label);
    for (int i = 0; i < survey.count; ++i) {
        const SurveyNetwork &n = survey.networks[i];
        fputs(i ? ",{" : "{", out);
        fputs("\"bssid\":\"", out);
        put_json_text(out, n.bssid);
        fputs("\",\"ssid\":\"", out);
        put_ssid(out, strcmp(n.ssid, n.bssid) == 0 ? " " : n.ssid);
        fprintf(out, "\",\"channel\":\"%d\",\"signal\":\"%d dbm\",\"mode\":\"%s\",\"enc\":\"",
                n.channel, n.signal, mode_of(label));
        put_json_text(out, n.security);
        fputs("\",\"phymode\":\"", out);
        put_json_text(out, n.mode);
        fputs("\"}", out);
    }
    fputs("]}", out);
}

int apclient_scan(int, char **argv)
{
    int radio = check_nvram_id(argv[1]);
    if (radio != 0 && radio != 1)
        return 0;
    char ifname[IFNAME_MAX + 1] = "";
    const char *name = uci_read("uci get qcawifi.wlan%d.sta_ifname", radio);
    if (ifname_ok(name))
        copy_text(ifname, name, sizeof ifname);

    do_system("iwpriv %s set SiteSurvey=1", ifname);
    wait_seconds(kScanWaitSeconds);

    static Survey survey;
    survey.count = 0;
    char cmd[64];
    snprintf(cmd, sizeof cmd, "iwpriv %s get_site_survey", ifname);
    fflush(stdout);
    FILE *table = popen(cmd, "r");
    if (table) {
        survey_read(table, survey);
        pclose(table);
    }
    survey_print(stdout, kSurveyLabels[radio], survey);
    fflush(stdout);
    return 0;
}
