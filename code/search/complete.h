// The listing of folder completions: the subfolders of the folder a path
// text leads into, those starting with the typed last segment first.
#pragma once

#include "foundation/base.h"

// Lists the completions of a path text into the completion stores, copying
// the names into the arena; stops early when a new request is raised.
void list_completions(Arena *arena, Str path);

// The entry callback, with a CompletionListing as context.
struct CompletionListing {
    Arena *arena;
    Str prefix; // the typed last segment
};
bool collect_completion(void *listing, Str folder, Str name, u64 size, u8 kind);
