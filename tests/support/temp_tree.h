// A folder tree in the system's temporary folder, removed when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/base.h"

struct TempTree {
    std::string root;

    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorrex-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        root = pattern;
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    std::string at(const std::string &relative) const { return relative.empty() ? root : root + "/" + relative; }

    std::string file(const std::string &relative, const std::string &contents) const {
        std::string path = at(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::string folder(const std::string &relative) const {
        std::string path = at(relative);
        std::filesystem::create_directories(path);
        return path;
    }
    // A symbolic link at relative whose target text is given as is.
    std::string link(const std::string &relative, const std::string &target) const {
        std::string path = at(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (symlink(target.c_str(), path.c_str()) != 0) abort();
        return path;
    }
    std::string fifo(const std::string &relative) const {
        std::string path = at(relative);
        if (mkfifo(path.c_str(), 0600) != 0) abort();
        return path;
    }
};

inline Str str_view(const std::string &text) { return Str{text.size(), (char *)text.c_str()}; }
inline std::string text_of(Str s) { return s.data ? std::string(s.data, s.size) : std::string(); }
