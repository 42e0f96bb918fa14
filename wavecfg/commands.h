// Handlers of the top-level command table. Each receives the tokens from its
// own command word on (argv[0] is the word it was chosen by) and returns 0.
#pragma once

int cmd_init(int argc, char **argv);
int cmd_basic(int argc, char **argv);
int cmd_security(int argc, char **argv);
int cmd_advance(int argc, char **argv);
int cmd_wps(int argc, char **argv);
int cmd_apclient(int argc, char **argv);
int cmd_stations(int argc, char **argv);  // "stainfo" and "clients"
int cmd_default(int argc, char **argv);
int cmd_qcawifi(int argc, char **argv);
int cmd_mp(int argc, char **argv);
int cmd_wps_profile(int argc, char **argv);
