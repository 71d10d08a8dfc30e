// Files the interface rewrites as the user types (the saved lists and
// toggles), written on a thread of their own: a replace that flushes to a
// busy disk can take a second, and the frame loop must not wait for it.
// Only the latest contents of each file count: a write still waiting is
// replaced by a newer one of the same file.
#pragma once

#include <atomic>

#include "foundation/base.h"
#include "search/signal.h"

struct FileWrite; // a path and its contents, in one heap block

struct FileWriter {
    ShortLock lock;
    FileWrite *queue = nullptr;    // under lock: oldest first, one per path
    std::atomic<u32> queued{0};    // writes in the queue
    std::atomic<u32> unwritten{0}; // queued or being written
    Signal put;                    // a write was queued
    Signal written;                // a write ended
    bool started = false;          // else writes are made at once
};

// Starts the writing thread; without it, writes are made by the caller.
void file_writer_start(FileWriter *writer);
// Copies path and bytes; the file is replaced as a whole (os_replace_file).
void file_writer_put(FileWriter *writer, Str path, Str bytes);
// Returns once every write put so far has been made.
void file_writer_flush(FileWriter *writer);
