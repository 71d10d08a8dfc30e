// Click commands: a template with placeholders for the clicked match,
// expanded in the scratch text and started as a process.
#pragma once

#include "search/search.h"

// The scratch text holds the template on entry and the command line after;
// the command line is started unless it is empty. 1 when it names a program
// that cannot be started.
u32 expand_click_command(const ResultFile *file, const ResultLine *line);

// The expansion alone: rewrites the scratch text into the command line and
// fills literal with one byte per command byte, 1 where the byte was inserted
// for a placeholder and 0 where it comes from the template.
void expand_click_placeholders(const ResultFile *file, const ResultLine *line, StrBuf *literal);

// The left click template when settings.txt sets none: the first of the
// templates whose program is_installed (the program being the template's
// first word, quotes around it dropped), else the fallback.
Str first_installed_editor(const Str *templates, u32 count, bool (*is_installed)(Str program), Str fallback);
// The same over this system's editors on PATH and its default template.
Str default_left_click_cmd();
