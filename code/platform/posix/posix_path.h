// The system wants NUL-terminated paths, and a Str is not one in general:
// the same bytes with a NUL after them. Paths with a NUL inside or longer
// than the system allows name nothing.
#pragma once

#include <climits>
#include <cstring>

#include "foundation/base.h"

struct PosixPath {
    char text[PATH_MAX];
};

inline bool to_posix_path(Str path, PosixPath *out) {
    if (path.size == 0 || path.size >= sizeof(out->text)) return false;
    if (memchr(path.data, 0, path.size)) return false;
    memcpy(out->text, path.data, path.size);
    out->text[path.size] = 0;
    return true;
}
