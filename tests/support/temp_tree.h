// A folder tree in the system's temporary folder, removed when the test ends.
// Relative paths and the paths it returns are UTF-8 with "/" separators.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "foundation/base.h"
#include "text.h"

struct TempTree {
    std::string root;       // no trailing "/"
    std::string root_slash; // root and "/", as the program names the folder it keeps files in

    // A new folder of its own: create_directory is false for an existing one.
    TempTree() {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && root.empty(); attempt++) {
            std::filesystem::path candidate = base / ("vorrex-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) root = candidate.generic_u8string();
        }
        if (root.empty()) abort();
        root_slash = root + "/";
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(native(root), ignored);
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    std::string at(const std::string &relative) const { return relative.empty() ? root : root + "/" + relative; }
    // The system's path of a UTF-8 path, for the standard library's file calls.
    static std::filesystem::path native(const std::string &path) { return std::filesystem::u8path(path); }

    std::string file(const std::string &relative, const std::string &contents) const {
        std::string path = at(relative);
        std::filesystem::create_directories(native(path).parent_path());
        std::ofstream(native(path), std::ios::binary) << contents;
        return path;
    }
    std::string folder(const std::string &relative) const {
        std::string path = at(relative);
        std::filesystem::create_directories(native(path));
        return path;
    }
    // A symbolic link at relative whose target text is given as is.
    std::string link(const std::string &relative, const std::string &target) const {
        std::string path = at(relative);
        std::filesystem::create_directories(native(path).parent_path());
        std::error_code error;
        std::filesystem::create_symlink(native(target), native(path), error);
        if (error) abort();
        return path;
    }
    // The bytes of the file at relative; empty when there is none.
    std::string read(const std::string &relative) const {
        std::stringstream bytes;
        bytes << std::ifstream(native(at(relative)), std::ios::binary).rdbuf();
        return bytes.str();
    }
};
