// Click commands: a template with placeholders for the clicked match,
// expanded in the scratch text and started as a process.
#pragma once

#include "search/search.h"

// The scratch text holds the template on entry and the command line after;
// the command line is started unless it is empty.
void expand_click_command(const ResultFile *file, const ResultLine *line);

// The expansion alone: rewrites the scratch text into the command line and
// fills literal with one byte per command byte, 1 where the byte was inserted
// for a placeholder and 0 where it comes from the template.
void expand_click_placeholders(const ResultFile *file, const ResultLine *line, StrBuf *literal);
