#include "commands.h"

// Not built yet.
int cmd_wps(int, char **) { return 0; }
