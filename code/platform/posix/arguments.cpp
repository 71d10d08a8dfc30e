#include "platform/os.h"

// The system passes the bytes of the arguments unchanged: they are UTF-8
// wherever file names are.
char **os_utf8_arguments(int, char **argv) { return argv; }
