// Sub-command handlers of `wavecfg apclient`. Each gets the sub-command word
// as token 0 and the band ("2_4G" or "5G") as token 1, and returns 0.
#pragma once

// repeater and converter: the radio becomes a client of an upstream access
// point; converter also hides the radio's own SSIDs. Commits that radio only.
int apclient_link(int argc, char **argv);

// wds: the radio's WDS links on or off from UCI. Commits nothing.
int apclient_wds(int argc, char **argv);

// scan: site survey of the radio's client interface as JSON on stdout.
int apclient_scan(int argc, char **argv);
