#include "commands.h"

// Not built yet.
int cmd_basic(int, char **) { return 0; }
