#include "commands.h"

// Not built yet.
int cmd_security(int, char **) { return 0; }
