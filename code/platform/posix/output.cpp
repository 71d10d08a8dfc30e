// Standard output: the sink of the program's few diagnostic lines.
#include <cerrno>
#include <unistd.h>

#include "platform/os.h"

void os_write_stdout(Str text) {
    u64 written = 0;
    while (written < text.size) {
        ssize_t result = write(STDOUT_FILENO, text.data + written, text.size - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return;
        written += (u64)result;
    }
}
