#include "commands.h"

// Not built yet.
int cmd_wps_profile(int, char **) { return 0; }
