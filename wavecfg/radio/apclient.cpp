#include "commands.h"

// Not built yet.
int cmd_apclient(int, char **) { return 0; }
