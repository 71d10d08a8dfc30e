#include "app/file_writer.h"

#include <cstring>

#include "platform/os.h"

struct FileWrite {
    FileWrite *next;
    Str path;
    Str bytes;
};

static FileWrite *file_write_create(Str path, Str bytes) {
    u64 size = sizeof(FileWrite) + path.size + bytes.size;
    FileWrite *write = size <= 0xFFFFFFFFull ? (FileWrite *)os_alloc((u32)size) : nullptr;
    if (!write) return nullptr;
    char *text = (char *)(write + 1);
    if (path.size) memcpy(text, path.data, path.size);
    if (bytes.size) memcpy(text + path.size, bytes.data, bytes.size);
    *write = FileWrite{nullptr, Str{path.size, text}, Str{bytes.size, text + path.size}};
    return write;
}

static void make_write(const FileWrite &write) {
    os_replace_file(write.path, (u32)write.bytes.size, write.bytes.data);
}

static void writing_thread(OsThread *thread) {
    FileWriter *writer = (FileWriter *)thread->argument;
    for (;;) {
        signal_wait(&writer->put, [&] { return writer->queued.load(std::memory_order_acquire) != 0; });
        short_lock(&writer->lock);
        FileWrite *write = writer->queue;
        writer->queue = write->next;
        writer->queued.fetch_sub(1, std::memory_order_relaxed);
        short_unlock(&writer->lock);
        make_write(*write);
        os_free(write);
        writer->unwritten.fetch_sub(1, std::memory_order_release);
        signal_notify(&writer->written);
    }
}

void file_writer_start(FileWriter *writer) {
    writer->started = os_start_thread(writing_thread, (u64)writer) != nullptr;
}

void file_writer_put(FileWriter *writer, Str path, Str bytes) {
    FileWrite *write = file_write_create(path, bytes);
    if (!write) return;
    if (!writer->started) {
        make_write(*write);
        os_free(write);
        return;
    }
    FileWrite *replaced = nullptr;
    short_lock(&writer->lock);
    FileWrite **at = &writer->queue;
    while (*at && !str_equal((*at)->path, path)) at = &(*at)->next;
    if (*at) {
        replaced = *at;
        write->next = replaced->next;
    } else {
        writer->queued.fetch_add(1, std::memory_order_relaxed);
        writer->unwritten.fetch_add(1, std::memory_order_relaxed);
    }
    *at = write;
    short_unlock(&writer->lock);
    if (replaced) os_free(replaced);
    signal_notify(&writer->put);
}

void file_writer_flush(FileWriter *writer) {
    signal_wait(&writer->written, [&] { return writer->unwritten.load(std::memory_order_acquire) == 0; });
}
