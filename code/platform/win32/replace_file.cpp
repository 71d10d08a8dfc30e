// A file replaced as a whole or not at all.
#include "platform/win32/win32.h"

u32 os_replace_file(Str path, u32 size, const void *bytes) {
    wchar_t *target = win32_wide(path);
    if (!target) return 1;
    // The temporary name is unique to this process and call, so two copies
    // of the program never write the same temporary file.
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
