// Starting other programs and the shell's "open".
#include "platform/win32/win32.h"

#include <shellapi.h>

u32 os_run_process(Str command, const u8 *) {
    // The line goes to the system whole, which splits it by its own rules.
    // No literal marks are needed: Windows names cannot hold a double quote,
    // so an inserted file name or folder cannot end a quoted argument.
    wchar_t *line = win32_wide(command);
    if (!line) return 1;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL created = CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS,
                                  nullptr, nullptr, &startup, &process);
    os_free(line);
    if (!created) return 1;
    DWORD status = 1;
    if (!GetExitCodeProcess(process.hProcess, &status)) status = 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

Str os_default_click_template(bool right_button) {
    if (right_button) return S("explorer /select,\"{vorx_file_folder_bs}\\{vorx_file_name}\"");
    return S("\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{vorx_file_folder}/{vorx_file_name}\""
             ":{vorx_row}:{vorx_column}");
}

// Windows keeps its one default editor.
u32 os_editor_templates(const Str **templates) {
    *templates = nullptr;
    return 0;
}

bool os_find_program(Str name) {
    if (name.size == 0) return false;
    wchar_t *wide = win32_wide(name);
    if (!wide) return false;
    wchar_t found[MAX_PATH];
    DWORD length = SearchPathW(nullptr, wide, L".exe", MAX_PATH, found, nullptr);
    os_free(wide);
    return length > 0 && length < MAX_PATH;
}

u32 os_shell_open(Str path) {
    wchar_t *wide = win32_wide(path);
    if (!wide) return 1;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.lpVerb = L"open";
    info.lpFile = wide;
    info.nShow = SW_SHOWDEFAULT;
    BOOL ok = ShellExecuteExW(&info);
    os_free(wide);
    return ok ? 0 : 1;
}

Str os_environment(Arena *arena, Str name) {
    wchar_t *wide = win32_wide(name);
    if (!wide) return Str{};
    Str value = {};
    DWORD length = GetEnvironmentVariableW(wide, nullptr, 0);
    wchar_t *buffer = length ? (wchar_t *)os_alloc(length * sizeof(wchar_t)) : nullptr;
    if (buffer && GetEnvironmentVariableW(wide, buffer, length) < length) {
        Str text = win32_utf8(buffer, -1);
        if (text.data) {
            value = str_copy(arena, text);
            os_free(text.data);
        }
    }
    if (buffer) os_free(buffer);
    os_free(wide);
    return value;
}
