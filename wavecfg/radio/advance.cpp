#include "commands.h"

// Not built yet.
int cmd_advance(int, char **) { return 0; }
