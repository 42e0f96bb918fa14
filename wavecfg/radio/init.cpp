#include "commands.h"

// Not built yet.
int cmd_init(int, char **) { return 0; }
int cmd_default(int, char **) { return 0; }
