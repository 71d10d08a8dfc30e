// Change notifications over ReadDirectoryChangesW, one request for the whole
// tree, and the file information that revalidates entries when notifications
// cannot be trusted.
#include "platform/win32/win32.h"

bool os_file_stat(Str path, OsFileStat *out) {
    wchar_t *wide = win32_wide(path);
    if (!wide) return false;
    // Backup semantics open folders too; attributes alone need no read access.
    HANDLE file = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    os_free(wide);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    bool ok = GetFileInformationByHandle(file, &info) &&
              GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic));
    CloseHandle(file);
    if (!ok) return false;
    out->size = ((u64)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    out->modified = basic.LastWriteTime.QuadPart;
    out->changed = basic.ChangeTime.QuadPart;
    out->id = OsFileId{info.dwVolumeSerialNumber, ((u64)info.nFileIndexHigh << 32) | info.nFileIndexLow};
    out->is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

// One outstanding request at a time; the system collects the changes that
// arrive meanwhile and reports an overflow when they outgrow the buffer.
static const DWORD CHANGE_BUFFER_BYTES = 64 * 1024;
static const DWORD CHANGE_FILTER = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                   FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                   FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION |
                                   FILE_NOTIFY_CHANGE_SECURITY;

struct OsWatch {
    HANDLE folder;
    OVERLAPPED overlapped;
    bool pending; // a request is outstanding
    bool broken;  // the folder went away or the requests fail
    DWORD *buffer; // DWORD-aligned, as the records require
};

static bool request_changes(OsWatch *watch) {
    memset(&watch->overlapped, 0, sizeof(watch->overlapped));
    watch->pending = ReadDirectoryChangesW(watch->folder, watch->buffer, CHANGE_BUFFER_BYTES, TRUE, CHANGE_FILTER,
                                           nullptr, &watch->overlapped, nullptr) != 0;
    return watch->pending;
}

OsWatch *os_watch_open(Str folder) {
    wchar_t *wide = win32_wide(folder);
    if (!wide) return nullptr;
    HANDLE handle = CreateFileW(wide, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    os_free(wide);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    OsWatch *watch = (OsWatch *)os_alloc_zeroed(sizeof(OsWatch));
    DWORD *buffer = (DWORD *)os_alloc(CHANGE_BUFFER_BYTES);
    if (!watch || !buffer) {
        if (watch) os_free(watch);
        if (buffer) os_free(buffer);
        CloseHandle(handle);
        return nullptr;
    }
    watch->folder = handle;
    watch->buffer = buffer;
    if (!request_changes(watch)) {
        os_watch_close(watch);
        return nullptr;
    }
    return watch;
}

void os_watch_close(OsWatch *watch) {
    if (!watch) return;
    if (watch->pending) {
        // The system writes into the buffer until the request is over.
        DWORD ignored;
        CancelIoEx(watch->folder, &watch->overlapped);
        GetOverlappedResult(watch->folder, &watch->overlapped, &ignored, TRUE);
    }
    CloseHandle(watch->folder);
    os_free(watch->buffer);
    os_free(watch);
}

// The request covers every folder below the watched one. (Wine takes a
// folder that existed before the watch into it only once the folder is
// opened, which the walk does right after this call: its listing.)
bool os_watch_folder(OsWatch *watch, Str folder) {
    (void)folder;
    return !watch->broken;
}

static void report_records(const OsWatch *watch, DWORD bytes, OsChangeCallback callback, void *context) {
    const u8 *at = (const u8 *)watch->buffer;
    const u8 *end = at + bytes;
    while (at + sizeof(FILE_NOTIFY_INFORMATION) <= end) {
        const FILE_NOTIFY_INFORMATION *record = (const FILE_NOTIFY_INFORMATION *)at;
        Str path = win32_utf8(record->FileName, (int)(record->FileNameLength / sizeof(wchar_t)));
        if (path.data) {
            win32_forward_slashes(path);
            bool contents = record->Action == FILE_ACTION_MODIFIED;
            callback(context, path, contents ? OS_CHANGE_CONTENTS : OS_CHANGE_ENTRY);
            os_free(path.data);
        }
        if (record->NextEntryOffset == 0) break;
        at += record->NextEntryOffset;
    }
}

bool os_watch_drain(OsWatch *watch, OsChangeCallback callback, void *context) {
    bool complete = true;
    while (watch->pending) {
        DWORD bytes = 0;
        if (GetOverlappedResult(watch->folder, &watch->overlapped, &bytes, FALSE)) {
            // No records: more changes came than the buffer holds.
            if (bytes == 0) complete = false;
            else report_records(watch, bytes, callback, context);
        } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
            break;
        } else if (GetLastError() != ERROR_NOTIFY_ENUM_DIR) {
            // The folder itself was deleted or renamed, or the volume went.
            watch->pending = false;
            watch->broken = true;
            callback(context, S(""), OS_CHANGE_ENTRY | OS_CHANGE_FOLDER);
            break;
        } else {
            complete = false;
        }
        if (!request_changes(watch)) watch->broken = true;
    }
    return complete && !watch->broken;
}
