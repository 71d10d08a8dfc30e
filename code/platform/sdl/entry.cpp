// The program's entry on systems where SDL draws the window.
#include "platform/os.h"

int main(int, char **) { return main_init(); }
