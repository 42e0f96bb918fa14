#include "commands.h"

// Not built yet.
int cmd_stations(int, char **) { return 0; }
