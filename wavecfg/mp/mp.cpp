#include "commands.h"

// Not built yet.
int cmd_mp(int, char **) { return 0; }
