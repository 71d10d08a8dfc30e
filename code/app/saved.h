// Saved folders and queries, each list in a file next to the executable:
// line 1 is the field's last text, then one active entry per line, CR LF
// between lines and none after the last.
#pragma once

#include "ui/state.h"

// saved_paths is kept in "saved_paths.txt", saved_queries in "saved_queries.txt".

// Appends the file's entries and may restore the field's text.
void load_saved_list(Array *list);
// Rewrites the list's file from its field's text and its active entries.
// The file is replaced as a whole: a failed write leaves the old one. The
// writes go through saved_files_writer: once it runs, on its thread.
void write_saved_list(Array *list);

// The match toggles of the query row, kept in "saved_toggles.txt" once they
// were flipped: loading (after the settings) makes the kept state win over
// the settings; writing replaces the file as a whole.
void load_saved_toggles();
void write_saved_toggles();

// The same with the files in the given folder (ending in "/") instead of
// the executable's.
void load_saved_list_in(Array *list, Str folder);
void write_saved_list_in(Array *list, Str folder);
void load_saved_toggles_in(Str folder);
void write_saved_toggles_in(Str folder);
