// Site survey: the driver's survey table (what "iwpriv IF get_site_survey"
// prints) read by its fixed columns, and the JSON report made of it.
#pragma once

#include <cstdio>

constexpr int SURVEY_MAX = 32;       // networks held; the rest are dropped
constexpr int SURVEY_LINE_MIN = 101;  // a network line, its line feed included

struct SurveyNetwork {
    int channel;
    int signal;
    char ssid[33];      // first word of the SSID column
    char bssid[18];
    char security[25];
    char mode[12];      // wireless mode, e.g. "11b/g/n"
};

struct Survey {
    SurveyNetwork networks[SURVEY_MAX];
    int count;
};

// Reads the whole table. Line 1 gives the number of networks after its
// first '=' (none: no networks); lines 0 and 2 are headings; each later line
// of at least SURVEY_LINE_MIN bytes is a network until that number or
// SURVEY_MAX is reached. Lines are read up to 1023 bytes; the rest of a
// longer line is dropped.
void survey_read(FILE *in, Survey &survey);

// {"<label>_scan":[{...},...]} without a line feed. The SSID is shown with
// entities (a hidden network, whose SSID word is its BSSID, as a blank).
void survey_print(FILE *out, const char *label, const Survey &survey);
