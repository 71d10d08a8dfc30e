// The ignore files a walk reads: a folder's .gitignore (inside a git working
// tree) and .ignore (anywhere), a tree's .git/info/exclude, the user's global
// ignore file, and the files of the folders above the searched folder up to
// the top of its tree. Each folder with rules of its own gets an IgnoreLevel.
#pragma once

#include "platform/os.h"
#include "search/ignore.h"

// Names in a folder's listing that bear on its rules.
enum : u8 {
    IGNORE_MARK_GIT = 1,       // ".git", a folder or a file: the folder is a tree's top
    IGNORE_MARK_GITIGNORE = 2, // ".gitignore"
    IGNORE_MARK_IGNORE = 4,    // ".ignore"
};
u8 ignore_mark_of(Str name);

// The rules in force in one folder.
struct FolderRules {
    const IgnoreLevel *level; // null: none
    bool in_tree;             // the folder lies in a git working tree
};

// What a stat found at a path the rules were read from, or looked for, so
// that a later search can tell whether the same rules would come again.
struct IgnoreProbe {
    Str path;
    bool found;
    OsFileStat stat;
};
struct IgnoreProbes {
    Arena *arena; // their paths
    Array list;   // IgnoreProbe
};
// True when each path is still missing or still has the stat it had.
bool ignore_probes_unchanged(const IgnoreProbes &probes);

// What one walk keeps: its arena (levels and rules live there) and the
// user's global ignore file, read when the first tree is met; probes, when
// set, gets every path the rules came from.
struct IgnoreFiles {
    Arena *arena;
    bool fold_case;
    bool global_read;
    Str global; // its text; empty when there is none
    IgnoreProbes *probes;
};

// The searched folder's rules: those of the folders above it up to the top
// of the tree it lies in, then its own. marks: what its listing showed.
FolderRules ignore_rules_of_top(IgnoreFiles *files, Str folder, u8 marks);
// A folder's rules below one with parent's; path as the walk joined it, so
// that paths tested below it start with path and "/".
FolderRules ignore_rules_of_folder(IgnoreFiles *files, const FolderRules &parent, Str path, u8 marks);

// The value of core.excludesFile in a git configuration file's text (the
// last one set), or null data.
Str git_config_excludes_file(Arena *arena, Str config);
// The user's global ignore file as git finds it: core.excludesFile from
// $XDG_CONFIG_HOME/git/config (or ~/.config/git/config) and ~/.gitconfig,
// else $XDG_CONFIG_HOME/git/ignore (or ~/.config/git/ignore).
Str global_ignore_file_path(IgnoreFiles *files);
