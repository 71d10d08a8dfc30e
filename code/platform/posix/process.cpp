#include "platform/posix/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"

u64 split_command_line(Str command, const u8 *literal, char *text, char **argv) {
    auto is_literal = [&](u64 i) { return literal && literal[i]; };
    auto is_plain = [&](u64 i, char c) { return i < command.size && command.data[i] == c && !is_literal(i); };
    u64 count = 0;
    bool in_argument = false;
    bool quoted = false;
    char *out = text;
    auto begin_argument = [&]() {
        if (in_argument) return;
        argv[count++] = out;
        in_argument = true;
    };

    for (u64 i = 0; i < command.size;) {
        char c = command.data[i];
        if (is_literal(i)) {
            begin_argument();
            *out++ = c;
            i++;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_argument) *out++ = 0;
            in_argument = false;
            i++;
        } else if (c == '\\') {
            begin_argument();
            u64 run_end = i;
            while (is_plain(run_end, '\\')) run_end++;
            u64 run = run_end - i;
            bool before_quote = is_plain(run_end, '"');
            for (u64 k = 0; k < (before_quote ? run / 2 : run); k++) *out++ = '\\';
            i = run_end;
            if (before_quote && run % 2 == 1) {
                *out++ = '"';
                i++;
            }
        } else if (c == '"') {
            begin_argument();
            if (quoted && is_plain(i + 1, '"')) {
                *out++ = '"';
                i += 2;
            } else {
                quoted = !quoted;
                i++;
            }
        } else {
            begin_argument();
            *out++ = c;
            i++;
        }
    }
    if (in_argument) *out++ = 0;
    argv[count] = nullptr;
    return count;
}

static bool is_executable_file(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

// The file that running `name` starts, searched like a shell searches PATH
// (an empty entry is the current folder); false when there is none.
static bool find_program(const char *name, char *found, size_t capacity) {
    if (strchr(name, '/')) {
        if (strlen(name) >= capacity || !is_executable_file(name)) return false;
        strcpy(found, name);
        return true;
    }
    if (name[0] == 0) return false;
    const char *search_path = getenv("PATH");
    if (!search_path) search_path = "/usr/local/bin:/usr/bin:/bin";
    for (const char *entry = search_path;; entry++) {
        const char *entry_end = strchrnul(entry, ':');
        size_t folder_size = (size_t)(entry_end - entry);
        const char *folder = folder_size ? entry : ".";
        if (!folder_size) folder_size = 1;
        if (folder_size + 1 + strlen(name) < capacity) {
            memcpy(found, folder, folder_size);
            found[folder_size] = '/';
            strcpy(found + folder_size + 1, name);
            if (is_executable_file(found)) return true;
        }
        if (*entry_end == 0) return false;
        entry = entry_end;
    }
}

// Runs in the grandchild, after fork: only async-signal-safe calls. A failed
// exec reports its errno through the pipe, which a successful exec closes.
[[noreturn]] static void exec_in_new_session(const char *program, char *const *argv, int report_fd) {
    setsid();
    sigset_t all_signals;
    sigemptyset(&all_signals);
    sigprocmask(SIG_SETMASK, &all_signals, nullptr);
    // The program gets standard input and output but none of our other files.
    close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    execve(program, argv, environ);
    int error = errno;
    ssize_t ignored = write(report_fd, &error, sizeof(error));
    (void)ignored;
    _exit(127);
}

u32 start_detached_process(char *const *argv) {
    char program[PATH_MAX];
    if (!argv[0] || !find_program(argv[0], program, sizeof(program))) return 1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return 1;

    // Fork twice: the middle process exits at once and is reaped here, so the
    // program becomes the init process's child and never a zombie of ours.
    pid_t middle = fork();
    if (middle == 0) {
        pid_t program_pid = fork();
        if (program_pid == 0) exec_in_new_session(program, argv, report[1]);
        if (program_pid < 0) {
            int error = errno;
            ssize_t ignored = write(report[1], &error, sizeof(error));
            (void)ignored;
        }
        _exit(0);
    }
    close(report[1]);
    if (middle < 0) {
        close(report[0]);
        return 1;
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return got == 0 ? 0 : 1;
}

u32 os_run_process(Str command, const u8 *literal) {
    u64 text_bytes = 2 * command.size + 1;
    u64 argv_bytes = (command.size + 2) * sizeof(char *);
    if (text_bytes + argv_bytes > 0xFFFFFFFFull) return 1;
    char *text = (char *)os_alloc((u32)text_bytes);
    char **argv = (char **)os_alloc((u32)argv_bytes);
    u32 status = 1;
    if (text && argv && split_command_line(command, literal, text, argv) > 0) {
        status = start_detached_process(argv);
    }
    os_free(text);
    os_free(argv);
    return status;
}

u32 os_shell_open(Str path) {
    if (path.size >= 0xFFFFFFFFull || (path.size && memchr(path.data, 0, path.size))) return 1;
    char *path_text = (char *)os_alloc((u32)path.size + 1);
    if (!path_text) return 1;
    if (path.size) memcpy(path_text, path.data, path.size);
    path_text[path.size] = 0;
    char opener[] = "xdg-open";
    char *argv[] = {opener, path_text, nullptr};
    u32 status = start_detached_process(argv);
    os_free(path_text);
    return status;
}

// Without an editor of the list the desktop opens the file, at its start.
Str os_default_click_template(bool right_button) {
    if (right_button) return S("xdg-open \"{vorx_file_folder}\"");
    return S("xdg-open \"{vorx_file_folder}/{vorx_file_name}\"");
}

// Each with the way its command line names a line and a column.
static const Str EDITOR_TEMPLATES[] = {
    S("code --goto \"{vorx_file_folder}/{vorx_file_name}:{vorx_row}:{vorx_column}\""),
    S("subl \"{vorx_file_folder}/{vorx_file_name}:{vorx_row}:{vorx_column}\""),
    S("kate --line {vorx_row} --column {vorx_column} \"{vorx_file_folder}/{vorx_file_name}\""),
    S("gedit +{vorx_row}:{vorx_column} \"{vorx_file_folder}/{vorx_file_name}\""),
    S("xed +{vorx_row} \"{vorx_file_folder}/{vorx_file_name}\""),
    S("gvim \"+call cursor({vorx_row},{vorx_column})\" \"{vorx_file_folder}/{vorx_file_name}\""),
};

u32 os_editor_templates(const Str **templates) {
    *templates = EDITOR_TEMPLATES;
    return (u32)(sizeof(EDITOR_TEMPLATES) / sizeof(EDITOR_TEMPLATES[0]));
}

bool os_find_program(Str name) {
    char program[PATH_MAX];
    if (name.size == 0 || name.size >= sizeof(program) || memchr(name.data, 0, name.size)) return false;
    char name_text[PATH_MAX];
    memcpy(name_text, name.data, name.size);
    name_text[name.size] = 0;
    return find_program(name_text, program, sizeof(program));
}

Str os_environment(Arena *arena, Str name) {
    char name_text[256];
    if (name.size == 0 || name.size >= sizeof(name_text) || memchr(name.data, 0, name.size)) return Str{0, nullptr};
    memcpy(name_text, name.data, name.size);
    name_text[name.size] = 0;
    const char *value = getenv(name_text);
    return value ? str_copy(arena, str_from_cstr(value)) : Str{0, nullptr};
}
