#include "platform/win32/win32.h"

#include <shellapi.h>

char **os_utf8_arguments(int argc, char **argv) {
    // main's own arguments are in the ANSI code page; take them again from
    // the UTF-16 command line, split by the runtime's rules.
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || count != argc) return argv;
    char **arguments = (char **)os_alloc((u32)(count + 1) * sizeof(char *));
    if (!arguments) return argv;
    for (int i = 0; i < count; i++) {
        Str argument = win32_utf8(wide[i], -1);
        arguments[i] = argument.data ? argument.data : argv[i];
    }
    arguments[count] = nullptr;
    LocalFree(wide);
    return arguments;
}
