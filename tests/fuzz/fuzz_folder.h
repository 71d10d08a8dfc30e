// A folder of the fuzz target's own below the system's temporary folder, for
// the readers that take their input from a file; removed at exit.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

struct FuzzFolder {
    std::string path; // ends in "/", as the program names its own folder

    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorrex-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        path = pattern + "/";
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void write(const char *name, const uint8_t *data, size_t size) const {
        std::ofstream(path + name, std::ios::binary).write((const char *)data, (std::streamsize)size);
    }
};
