// Formatted lines on standard output, the same on every system: stb_sprintf
// in 1024-byte pieces to os_write_stdout.
#include <cstdarg>

#define STB_SPRINTF_IMPLEMENTATION
#define STB_SPRINTF_MIN 1024
// Unaligned word copies are undefined behaviour, and the sanitizer builds stop on them.
#define STB_SPRINTF_NOUNALIGNED
#include <stb_sprintf.h>

#include "platform/os.h"

static char *write_piece(const char *bytes, void *user, int length) {
    os_write_stdout(Str{(u64)length, (char *)bytes});
    return (char *)user;
}

void os_print(const char *format, ...) {
    char buffer[STB_SPRINTF_MIN];
    va_list arguments;
    va_start(arguments, format);
    stbsp_vsprintfcb(write_piece, buffer, buffer, format, arguments);
    va_end(arguments);
}
