// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "foundation/base.h"

struct TempFolder {
    std::filesystem::path path;
    std::string text; // "/" separators and a trailing "/", as the program writes folders

    TempFolder() {
        std::random_device random;
        do {
            path = std::filesystem::temp_directory_path() / ("vorrex-app-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path));
        text = path.generic_string() + "/";
    }
    ~TempFolder() { std::filesystem::remove_all(path); }

    Str folder() const { return Str{text.size(), (char *)text.data()}; }
    void write(const std::string &name, const std::string &content) const {
        std::ofstream(path / name, std::ios::binary) << content;
    }
    std::string read(const std::string &name) const {
        std::stringstream bytes;
        bytes << std::ifstream(path / name, std::ios::binary).rdbuf();
        return bytes.str();
    }
};
