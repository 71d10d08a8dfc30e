// Click commands: a template with placeholders for the clicked match,
// expanded in the scratch text and started as a process.
#pragma once

#include "search/search.h"

// The scratch text holds the template on entry and the command line after.
void expand_click_command(const ResultFile *file, const ResultLine *line);
