#include "commands.h"

// Not built yet.
int cmd_qcawifi(int, char **) { return 0; }
