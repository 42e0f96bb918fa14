// libutils: the router platform's utility library, as wavecfg uses it.
//
// Texts returned by get_config_value() and racat() live in library storage
// that the next call of the same function overwrites: compare, convert or
// copy them at once and never free them.
//
// set_nth_value_flash() and update_flash_8021x() act on the settings store
// of the calling process: they reach it only through the nvram_* names that
// the program exports.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Runs cmd through the shell; its standard output without the trailing line
// end, "" when it printed nothing. Never null.
char *get_config_value(const char *cmd);
// printf-formats a command line and runs it through the shell; returns after
// the command ended (its status, or -1).
int do_system(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Copies field `index` (0-based) of the `delim`-separated `list` into
// out[len] as terminated text; -1 when the list has no such field.
int get_nth_value(int index, const char *list, char delim, char *out, int len);
// Replaces field `index` of the ';'-separated value of `key` in the block of
// `radio`, other fields unchanged; missing fields before it become empty.
int set_nth_value_flash(int radio, int index, const char *key, const char *value);
// 0 for "2_4G", 1 for "5G", -1 otherwise.
int check_nvram_id(const char *band);
// Brings the 802.1X settings of the block of `radio` in line.
void update_flash_8021x(int radio);
// prefix followed by the decimal number, e.g. racat("SSID", 2) -> "SSID2".
char *racat(const char *prefix, int number);
// free()s `count` strdup'ed texts given after it; null entries are skipped.
void free_all(int count, ...);
// WPS state of the interface; 34 = the last exchange succeeded.
int getWscStatus(const char *ifname);
// Copies the 936-byte WSC profile record of the interface into `profile`.
void getWscProfile(const char *ifname, void *profile);

#ifdef __cplusplus
}
#endif
