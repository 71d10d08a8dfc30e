#include "search/ignore_files.h"

#include <cstring>

#include "platform/os.h"

// git skips ignore files larger than this.
static const u64 IGNORE_FILE_LIMIT = 100000000;
// How many folders above the searched one are looked at for a tree's top.
static const u32 FOLDERS_ABOVE_LIMIT = 256;

u8 ignore_mark_of(Str name) {
    if (str_equal(name, S(".git"))) return IGNORE_MARK_GIT;
    if (str_equal(name, S(".gitignore"))) return IGNORE_MARK_GITIGNORE;
    if (str_equal(name, S(".ignore"))) return IGNORE_MARK_IGNORE;
    return 0;
}

static Str join2(Arena *arena, Str a, Str b) {
    Str parts[] = {a, b, Str{0, nullptr}};
    return str_join(arena, parts);
}

bool ignore_probes_unchanged(const IgnoreProbes &probes) {
    for (u64 i = 0; i < probes.list.count; i++) {
        const IgnoreProbe &probe = *array_at<IgnoreProbe>(probes.list, i);
        OsFileStat now;
        bool found = os_file_stat(probe.path, &now);
        if (found != probe.found || (found && !os_file_stat_same(now, probe.stat))) return false;
    }
    return true;
}

// Taken before the path is read, so that a change during the read shows.
static void probe(IgnoreFiles *files, Str path) {
    if (!files->probes || !path.data) return;
    IgnoreProbe probe = {str_copy(files->probes->arena, path)};
    if (!probe.path.data) return;
    probe.found = os_file_stat(path, &probe.stat);
    array_push(&files->probes->list, sizeof(IgnoreProbe), &probe);
}

// A file's text copied into the arena; empty when it cannot be read.
static Str read_text(IgnoreFiles *files, Str path) {
    if (!path.data) return Str{};
    probe(files, path);
    Str contents = os_read_file_up_to(path, IGNORE_FILE_LIMIT);
    if (!contents.data) return Str{};
    Str copy = str_copy(files->arena, contents);
    os_free_file(&contents);
    return copy;
}

static Str trim(Str text) {
    while (text.size && char_is_white_space(text.data[text.size - 1])) text.size--;
    while (text.size && char_is_white_space(text.data[0])) text = Str{text.size - 1, text.data + 1};
    return text;
}

static bool is_absolute(Str path) {
    return (path.size && (path.data[0] == '/' || path.data[0] == '\\')) || (path.size > 1 && path.data[1] == ':');
}

// A path named in a file of folder: relative ones are taken from folder.
static Str path_from(Arena *arena, Str folder, Str named) {
    if (is_absolute(named)) return str_copy(arena, named);
    Str parts[] = {folder, S("/"), named, Str{0, nullptr}};
    return str_join(arena, parts);
}

// The repository folder of a tree's top: its .git folder, or where the
// .git file of a worktree or submodule points ("gitdir: PATH"), and from a
// worktree's own folder on to the shared one its commondir file names.
static Str git_folder_of(IgnoreFiles *files, Str top) {
    Arena *arena = files->arena;
    Str dot_git = join2(arena, top, S("/.git"));
    if (!dot_git.data) return dot_git;
    probe(files, dot_git);
    OsFileId id;
    if (os_folder_id(dot_git, &id)) return dot_git;
    Str link = trim(read_text(files, dot_git));
    if (link.size < 7 || memcmp(link.data, "gitdir:", 7) != 0) return Str{};
    Str git_folder = path_from(arena, top, trim(Str{link.size - 7, link.data + 7}));
    Str common = trim(read_text(files, join2(arena, git_folder, S("/commondir"))));
    return common.size ? path_from(arena, git_folder, common) : git_folder;
}

static Str global_text(IgnoreFiles *files) {
    if (!files->global_read) {
        files->global_read = true;
        files->global = read_text(files, global_ignore_file_path(files));
    }
    return files->global;
}

// A level for the folder when it has rules of its own or starts a tree
// below rules that must stop there; otherwise the parent's rules go on.
static FolderRules make_level(IgnoreFiles *files, const FolderRules &parent, Str folder, u64 base, Str above,
                              u8 marks) {
    Arena *arena = files->arena;
    bool tree_top = (marks & IGNORE_MARK_GIT) != 0;
    FolderRules rules = {parent.level, parent.in_tree || tree_top};
    Str git_texts[3];
    u32 git_count = 0;
    if (tree_top) {
        git_texts[git_count++] = global_text(files);
        Str git_folder = git_folder_of(files, folder);
        if (git_folder.data) git_texts[git_count++] = read_text(files, join2(arena, git_folder, S("/info/exclude")));
    }
    if (rules.in_tree && (marks & IGNORE_MARK_GITIGNORE)) {
        git_texts[git_count++] = read_text(files, join2(arena, folder, S("/.gitignore")));
    }
    Str own = marks & IGNORE_MARK_IGNORE ? read_text(files, join2(arena, folder, S("/.ignore"))) : Str{};
    u64 text_bytes = own.size;
    for (u32 i = 0; i < git_count; i++) text_bytes += git_texts[i].size;
    if (text_bytes == 0 && !(tree_top && parent.level)) return rules;
    IgnoreLevel *level = (IgnoreLevel *)arena_alloc_aligned(arena, sizeof(IgnoreLevel), alignof(IgnoreLevel));
    if (!level) return rules;
    level->parent = parent.level;
    level->own = ignore_compile(arena, &own, 1, files->fold_case);
    level->git = ignore_compile(arena, git_texts, git_count, files->fold_case);
    level->base = base;
    level->above = above;
    level->tree_top = tree_top;
    rules.level = level;
    return rules;
}

// The folder that ends at byte end of a full path: a root keeps its "/".
static Str folder_ending_at(Str full, u64 end) {
    bool root = end == 0 || full.data[end - 1] == ':';
    return Str{root ? end + 1 : end, full.data};
}

// The folders above the searched one, from its full path, nearest first, up
// to the first that holds .git: each gets the level a walk from there down
// would have given it. Outside a tree there are none.
static FolderRules rules_above(IgnoreFiles *files, Str folder, u64 base) {
    Arena *arena = files->arena;
    Str full = os_full_path(arena, folder);
    if (!full.data) return FolderRules{};
    while (full.size > 1 && full.data[full.size - 1] == '/') full.size--;
    u64 ends[FOLDERS_ABOVE_LIMIT];
    u32 count = 0;
    bool found = false;
    u64 end = full.size;
    while (!found && count < FOLDERS_ABOVE_LIMIT) {
        const char *slash = str_find_last(Str{end, full.data}, '/');
        if (!slash || (u64)(slash - full.data) + 1 >= full.size) break;
        end = (u64)(slash - full.data);
        ends[count++] = end;
        Str above = folder_ending_at(full, end);
        Str dot_git = join2(arena, above, S("/.git"));
        probe(files, dot_git);
        found = os_path_exists(dot_git);
        if (above.size > end) break; // the root
    }
    if (!found) return FolderRules{};
    FolderRules rules = {};
    for (u32 i = count; i-- > 0;) {
        Str below = {full.size - ends[i] - 1, full.data + ends[i] + 1};
        u8 marks = IGNORE_MARK_GITIGNORE | IGNORE_MARK_IGNORE | (i == count - 1 ? IGNORE_MARK_GIT : 0);
        rules = make_level(files, rules, folder_ending_at(full, ends[i]), base, join2(arena, below, S("/")), marks);
    }
    return rules;
}

FolderRules ignore_rules_of_top(IgnoreFiles *files, Str folder, u8 marks) {
    FolderRules above = marks & IGNORE_MARK_GIT ? FolderRules{} : rules_above(files, folder, folder.size + 1);
    return make_level(files, above, folder, folder.size + 1, Str{}, marks);
}

FolderRules ignore_rules_of_folder(IgnoreFiles *files, const FolderRules &parent, Str path, u8 marks) {
    return make_level(files, parent, path, path.size + 1, Str{}, marks);
}

// git's configuration files ----------------------------------------------------------

static bool is_config_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

static bool equal_ignoring_case(Str text, const char *lower) {
    u64 size = strlen(lower);
    if (text.size != size) return false;
    for (u64 i = 0; i < size; i++) {
        char c = text.data[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c + ('a' - 'A'));
        if (c != lower[i]) return false;
    }
    return true;
}

// A value from *at to its line's end: quotes group, "\" escapes (\n, \t,
// \b, \\, \") or continues the line, "#" and ";" outside quotes start a
// comment, unquoted spaces around it are dropped. Written to out when given.
static u64 config_value(Str config, u64 *at, char *out) {
    const char *c = config.data;
    u64 i = *at, size = 0, kept = 0;
    bool quoted = false;
    while (i < config.size && is_config_space(c[i])) i++;
    while (i < config.size && c[i] != '\n') {
        char byte = c[i++];
        if (!quoted && (byte == '#' || byte == ';')) {
            while (i < config.size && c[i] != '\n') i++;
            break;
        }
        if (byte == '"') {
            quoted = !quoted;
            continue;
        }
        bool literal = quoted || !is_config_space(byte);
        if (byte == '\\' && i < config.size) {
            char escaped = c[i++];
            if (escaped == '\r' && i < config.size && c[i] == '\n') escaped = c[i++];
            if (escaped == '\n') continue;
            byte = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'b' ? '\b' : escaped;
            literal = true;
        }
        if (out) out[size] = byte;
        size++;
        if (literal) kept = size;
    }
    *at = i;
    return kept;
}

Str git_config_excludes_file(Arena *arena, Str config) {
    const char *c = config.data;
    Str found = {};
    bool in_core = false;
    u64 i = 0;
    while (i < config.size) {
        while (i < config.size && char_is_white_space(c[i])) i++;
        if (i >= config.size) break;
        if (c[i] == '#' || c[i] == ';') {
            while (i < config.size && c[i] != '\n') i++;
            continue;
        }
        if (c[i] == '[') {
            // "[core]" only: "[core \"x\"]" and "[core.x]" are subsections.
            u64 start = ++i;
            while (i < config.size && c[i] != ']' && c[i] != '\n') i++;
            in_core = equal_ignoring_case(trim(Str{i - start, (char *)c + start}), "core");
            if (i < config.size && c[i] == ']') i++;
            continue; // a key may follow on the same line
        }
        u64 key_start = i;
        while (i < config.size && ((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z') ||
                                   (c[i] >= '0' && c[i] <= '9') || c[i] == '-')) {
            i++;
        }
        Str key = {i - key_start, (char *)c + key_start};
        while (i < config.size && is_config_space(c[i])) i++;
        if (key.size == 0 || i >= config.size || c[i] != '=') {
            while (i < config.size && c[i] != '\n') i++;
            continue;
        }
        u64 value_start = ++i;
        if (!in_core || !equal_ignoring_case(key, "excludesfile")) {
            config_value(config, &i, nullptr);
            continue;
        }
        u64 size = config_value(config, &i, nullptr);
        char *value = (char *)arena_alloc(arena, i - value_start + 1);
        if (!value) continue;
        u64 again = value_start;
        config_value(config, &again, value);
        value[size] = 0;
        found = Str{size, value};
    }
    return found;
}

Str global_ignore_file_path(IgnoreFiles *files) {
    Arena *arena = files->arena;
    Str home = os_home_folder();
    Str xdg = os_environment(arena, S("XDG_CONFIG_HOME"));
    Str git_config_folder = xdg.size ? join2(arena, xdg, S("/git"))
                            : home.size ? join2(arena, home, S("/.config/git")) : Str{};
    Str configs[] = {git_config_folder.data ? join2(arena, git_config_folder, S("/config")) : Str{},
                     home.size ? join2(arena, home, S("/.gitconfig")) : Str{}};
    Str named = {};
    for (Str config : configs) {
        Str value = git_config_excludes_file(arena, read_text(files, config));
        if (value.data) named = value;
    }
    if (named.size >= 2 && named.data[0] == '~' && named.data[1] == '/' && home.size) {
        return join2(arena, home, Str{named.size - 1, named.data + 1});
    }
    if (named.size) return named;
    return git_config_folder.data ? join2(arena, git_config_folder, S("/ignore")) : Str{};
}
