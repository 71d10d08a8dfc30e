// A file replaced as a whole or not at all.
#include "platform/win32/win32.h"

u32 os_replace_file(Str path, u32 size, const void *bytes) {
    wchar_t *target = win32_wide(path);
    if (!target) return 1;
    // The temporary name is unique to this process and call, so two copies
    // of the program never write the same temporary file;
    // os_remove_replace_leftovers reads the same form.
    static volatile LONG counter;
    wchar_t suffix[64];
    wsprintfW(suffix, L".%lu.%ld.tmp", GetCurrentProcessId(), InterlockedIncrement(&counter));
    int target_length = lstrlenW(target);
    int suffix_length = lstrlenW(suffix);
    wchar_t *temporary = (wchar_t *)os_alloc((u32)(target_length + suffix_length + 1) * sizeof(wchar_t));
    if (!temporary) {
        os_free(target);
        return 1;
    }
    CopyMemory(temporary, target, target_length * sizeof(wchar_t));
    CopyMemory(temporary + target_length, suffix, (suffix_length + 1) * sizeof(wchar_t));

    u32 result = 1;
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size && FlushFileBuffers(file);
        CloseHandle(file);
        ok = ok && MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!ok) DeleteFileW(temporary);
        result = ok ? 0 : 2;
    }
    os_free(temporary);
    os_free(target);
    return result;
}

// The process id of a name "<base>.<pid>.<n>.tmp" (wide characters, base
// given), or 0 for any other name.
static DWORD leftover_pid(const wchar_t *name, const wchar_t *base, int base_length) {
    if (lstrlenW(name) <= base_length) return 0;
    if (CompareStringOrdinal(name, base_length, base, base_length, TRUE) != CSTR_EQUAL) return 0;
    const wchar_t *at = name + base_length;
    if (*at++ != L'.') return 0;
    DWORD pid = 0;
    int digits = 0;
    for (; *at >= L'0' && *at <= L'9'; at++, digits++) {
        if (digits == 10) return 0;
        pid = pid * 10 + (DWORD)(*at - L'0');
    }
    if (digits == 0 || *at++ != L'.' || *at < L'0' || *at > L'9') return 0;
    while (*at >= L'0' && *at <= L'9') at++;
    return lstrcmpiW(at, L".tmp") == 0 ? pid : 0;
}

// Whether a process with this id still runs; one that cannot be asked runs.
static bool process_runs(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool runs = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

void os_remove_replace_leftovers(Str path) {
    wchar_t *target = win32_wide(path);
    if (!target) return;
    int length = lstrlenW(target);
    int folder_length = length;
    while (folder_length > 0 && target[folder_length - 1] != L'/' && target[folder_length - 1] != L'\\') {
        folder_length--;
    }
    const wchar_t *base = target + folder_length;
    int base_length = length - folder_length;
    wchar_t *pattern = (wchar_t *)os_alloc((u32)(length + 8) * sizeof(wchar_t));
    if (!pattern) {
        os_free(target);
        return;
    }
    CopyMemory(pattern, target, length * sizeof(wchar_t));
    CopyMemory(pattern + length, L".*.tmp", 7 * sizeof(wchar_t));
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern, &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            DWORD pid = leftover_pid(entry.cFileName, base, base_length);
            if (!pid || (pid != GetCurrentProcessId() && process_runs(pid))) continue;
            // The folder part of the pattern, then the found name.
            int name_length = lstrlenW(entry.cFileName);
            wchar_t *full = (wchar_t *)os_alloc((u32)(folder_length + name_length + 1) * sizeof(wchar_t));
            if (!full) continue;
            CopyMemory(full, target, folder_length * sizeof(wchar_t));
            CopyMemory(full + folder_length, entry.cFileName, (name_length + 1) * sizeof(wchar_t));
            DeleteFileW(full);
            os_free(full);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    os_free(pattern);
    os_free(target);
}
