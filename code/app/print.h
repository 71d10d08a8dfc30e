// The program's formatted lines on standard output.
#pragma once

// printf-style formatting (stb_sprintf) in 1024-byte pieces to os_write_stdout.
void print_line(const char *format, ...);
