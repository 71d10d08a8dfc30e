// Tree entries only POSIX systems make.
#pragma once

#include <sys/stat.h>

#include <cstdlib>

#include "temp_tree.h"

// A named pipe at relative below the tree.
inline std::string make_fifo(const TempTree &tree, const std::string &relative) {
    std::string path = tree.at(relative);
    if (mkfifo(path.c_str(), 0600) != 0) abort();
    return path;
}
