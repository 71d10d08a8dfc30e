// Files and folders over the wide-character file functions.
#include "platform/win32/win32.h"

static HANDLE open_wide(Str path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
    wchar_t *wide = win32_wide(path);
    if (!wide) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(wide, access, share, nullptr, disposition, attributes, nullptr);
    os_free(wide);
    return file;
}

Str os_read_file(Str path) { return os_read_file_up_to(path, 0); }

Str os_read_file_up_to(Str path, u64 max_size, bool *too_large) {
    if (too_large) *too_large = false;
    HANDLE file = open_wide(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return Str{};
    Str contents = {};
    LARGE_INTEGER size;
    // Devices (a file named after one, a pipe) are not read; nor is a file
    // whose size and terminating NUL do not fit the 32-bit heap sizes.
    bool is_file = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    bool fits = is_file && size.QuadPart < 0xFFFFFFFF && (max_size == 0 || (u64)size.QuadPart <= max_size);
    if (too_large) *too_large = is_file && !fits;
    if (fits) {
        u32 wanted = (u32)size.QuadPart;
        char *block = (char *)os_alloc(wanted + 1);
        DWORD got = 0;
        if (block && ReadFile(file, block, wanted, &got, nullptr)) {
            // A file that shrank while being read yields what was there.
            block[got] = 0;
            contents = Str{got, block};
        } else if (block) {
            os_free(block);
        }
    }
    CloseHandle(file);
    return contents;
}

bool os_open_file(Str path, u64 max_size, OsFile *file, bool *too_large) {
    HANDLE handle = open_wide(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool opened = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) && size.QuadPart >= 0;
    *too_large = opened && max_size && (u64)size.QuadPart > max_size;
    if (!opened || *too_large) {
        CloseHandle(handle);
        return false;
    }
    *file = OsFile{(i64)(intptr_t)handle, (u64)size.QuadPart, 0};
    return true;
}

u64 os_read_block(OsFile *file, void *bytes, u64 size) {
    if (file->size && file->size - file->offset < size) size = file->size - file->offset;
    // ReadFile takes 32-bit sizes: a larger block is read in pieces.
    u64 done = 0;
    while (done < size) {
        DWORD wanted = size - done < 0x40000000 ? (DWORD)(size - done) : 0x40000000, got = 0;
        if (!ReadFile((HANDLE)(intptr_t)file->handle, (char *)bytes + done, wanted, &got, nullptr) || got == 0) break;
        done += got;
    }
    file->offset += done;
    return done;
}

void os_close_file(OsFile *file) {
    CloseHandle((HANDLE)(intptr_t)file->handle);
    file->handle = (i64)(intptr_t)INVALID_HANDLE_VALUE;
}

void os_free_file(Str *contents) {
    if (contents->data) os_free(contents->data);
    *contents = Str{};
}

u32 os_write_file(Str path, u32 size, const void *bytes) {
    HANDLE file = open_wide(path, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok ? 0 : 2;
}

u32 os_delete_file(Str path) {
    wchar_t *wide = win32_wide(path);
    if (!wide) return 1;
    BOOL deleted = DeleteFileW(wide);
    DWORD error = GetLastError();
    os_free(wide);
    if (deleted) return 0;
    return error == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

bool os_path_exists(Str path) {
    wchar_t *wide = win32_wide(path);
    if (!wide) return false;
    bool exists = GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
    os_free(wide);
    return exists;
}

static u8 entry_kind(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OS_ENTRY_FOLDER;
    return attributes & FILE_ATTRIBUTE_DEVICE ? OS_ENTRY_OTHER : OS_ENTRY_FILE;
}

void os_list_folder(Str folder, OsEntryCallback callback, void *context) {
    if (!folder.size) return;
    char last = folder.data[folder.size - 1];
    bool has_separator = last == '/' || last == '\\';
    // folder + "/" + "*" in UTF-16.
    wchar_t *wide = win32_wide(folder);
    if (!wide) return;
    int length = lstrlenW(wide);
    wchar_t *pattern = (wchar_t *)os_alloc((u32)(length + 3) * sizeof(wchar_t));
    if (!pattern) {
        os_free(wide);
        return;
    }
    CopyMemory(pattern, wide, length * sizeof(wchar_t));
    os_free(wide);
    if (!has_separator) pattern[length++] = L'/';
    pattern[length++] = L'*';
    pattern[length] = 0;

    // The basic form leaves out the short 8.3 names, and large fetches ask
    // the file system for many entries per request.
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW(pattern, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    os_free(pattern);
    if (find == INVALID_HANDLE_VALUE) return;
    // An entry name has at most MAX_PATH units, each at most 3 UTF-8 bytes.
    char name[MAX_PATH * 3 + 1];
    do {
        const wchar_t *n = entry.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        int size = WideCharToMultiByte(CP_UTF8, 0, n, -1, name, sizeof(name), nullptr, nullptr);
        if (size <= 1) continue;
        u8 kind = entry_kind(entry.dwFileAttributes);
        u64 bytes = kind == OS_ENTRY_FOLDER ? 0 : ((u64)entry.nFileSizeHigh << 32) | entry.nFileSizeLow;
        if (!callback(context, folder, Str{(u64)size - 1, name}, bytes, kind)) break;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

Str os_full_path(Arena *arena, Str path) {
    wchar_t *wide = win32_wide(path);
    if (!wide) return Str{};
    Str full = {};
    DWORD length = GetFullPathNameW(wide, 0, nullptr, nullptr);
    wchar_t *buffer = length ? (wchar_t *)os_alloc(length * sizeof(wchar_t)) : nullptr;
    if (buffer && GetFullPathNameW(wide, length, buffer, nullptr) < length) {
        Str text = win32_utf8(buffer, -1);
        if (text.data) {
            full = str_copy(arena, text);
            os_free(text.data);
            win32_forward_slashes(full);
        }
    }
    if (buffer) os_free(buffer);
    os_free(wide);
    return full;
}

bool os_file_names_fold_case() { return true; }

bool os_folder_id(Str path, OsFileId *id) {
    // Backup semantics let CreateFileW open a folder (and a file, which has
    // no folder identity); only attributes are asked for, so a folder that
    // may not be read still has an identity.
    HANDLE folder = open_wide(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(folder);
    if (!ok) return false;
    id->volume = info.dwVolumeSerialNumber;
    id->file = ((u64)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return true;
}

// Windows keeps no such views among its folders.
bool os_folder_is_kernel_view(Str path) {
    (void)path;
    return false;
}

Str os_exe_folder() {
    static Str folder;
    if (folder.data) return folder;
    // Room for the longest path the system allows, not just MAX_PATH, so a
    // deep install folder is not cut short.
    const DWORD capacity = 32768;
    wchar_t *wide = (wchar_t *)os_alloc(capacity * sizeof(wchar_t));
    if (!wide) return Str{};
    DWORD length = GetModuleFileNameW(nullptr, wide, capacity);
    Str path = length && length < capacity ? win32_utf8(wide, (int)length) : Str{};
    os_free(wide);
    if (!path.data) return Str{};
    win32_forward_slashes(path);
    u64 kept = str_offset_after_last(path, '/');
    if (kept) {
        path.size = kept;
        path.data[kept] = 0;
    }
    folder = path;
    return folder;
}

Str os_home_folder() {
    static Str home;
    if (home.data) return home;
    wchar_t wide[32768];
    DWORD length = GetEnvironmentVariableW(L"USERPROFILE", wide, 32768);
    if (!length || length >= 32768) return Str{};
    home = win32_utf8(wide, (int)length);
    if (home.data) win32_forward_slashes(home);
    return home;
}
