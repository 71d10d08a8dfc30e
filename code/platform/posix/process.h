// Starting programs on POSIX systems: the command line of a click command is
// split into arguments here, and the program is started with them directly,
// never through a shell.
#pragma once

#include "foundation/base.h"

// Splits a command line by the usual Windows rules: spaces and tabs separate
// arguments, double quotes group (two double quotes inside a quoted part give
// one), and backslashes escape only before a double quote (2n backslashes
// give n and the quote groups, 2n+1 give n and a literal quote). A byte marked
// in literal (non-zero, one mark per command byte; null marks nothing) is
// plain text of the argument it stands in, never a blank, quote or escape.
// text needs room for 2 * command.size + 1 bytes and argv for
// command.size + 2 pointers; the arguments are NUL-terminated in text and
// argv ends with a null. Returns the number of arguments.
u64 split_command_line(Str command, const u8 *literal, char *text, char **argv);

// Starts argv[0] (searched in PATH when it has no "/") with those arguments,
// detached: nothing waits for it and no zombie stays behind. 0 when the
// program started, 1 when it could not be found or run.
u32 start_detached_process(char *const *argv);
