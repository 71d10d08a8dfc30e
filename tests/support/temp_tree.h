// A folder tree in the system's temporary folder, removed when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/base.h"
#include "text.h"

struct TempTree {
    std::string root;

    // A new folder of its own: create_directory is false for an existing one.
    TempTree() {
        std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && root.empty(); attempt++) {
            std::filesystem::path candidate = base / ("vorrex-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) root = candidate.generic_string();
        }
        if (root.empty()) abort();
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
        std::error_code error;
        std::filesystem::create_symlink(target, path, error);
        if (error) abort();
        return path;
    }
};
