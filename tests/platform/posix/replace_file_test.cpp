#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../support/temp_tree.h"
#include "platform/os.h"

namespace fs = std::filesystem;

struct ReplaceFolder : ::testing::Test {
    TempTree temp;
    fs::path folder = temp.root;

    u32 replace(const fs::path &file, const std::string &content) {
        std::string path = file.string();
        return os_replace_file(str_view(path), (u32)content.size(), content.data());
    }
    static std::string read(const fs::path &file) {
        std::stringstream bytes;
        bytes << std::ifstream(file, std::ios::binary).rdbuf();
        return bytes.str();
    }
    size_t entries() const { return (size_t)std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }
};

TEST_F(ReplaceFolder, NewContentReplacesTheWholeFile) {
    fs::path file = folder / "list.txt";
    EXPECT_EQ(replace(file, "a much longer old content"), 0u);
    EXPECT_EQ(replace(file, "new"), 0u);
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(replace(file, ""), 0u);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(read(file), "");
    EXPECT_EQ(entries(), 1u); // no temporary file left beside it
}

TEST_F(ReplaceFolder, KeepsThePermissionsOfTheOldFile) {
    fs::path file = folder / "private.txt";
    std::ofstream(file) << "old";
    chmod(file.c_str(), 0600);
    EXPECT_EQ(replace(file, "new"), 0u);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ReplaceFolder, FailuresLeaveTheOldStateAndNoTemporaryFile) {
    EXPECT_EQ(replace(folder / "missing folder" / "list.txt", "x"), 1u);
    EXPECT_EQ(os_replace_file(S(""), 1, "x"), 1u);

    // A folder in the file's place cannot be renamed over.
    fs::path occupied = folder / "list.txt";
    fs::create_directory(occupied);
    std::ofstream(occupied / "inside") << "kept";
    EXPECT_EQ(replace(occupied, "x"), 2u);
    EXPECT_EQ(read(occupied / "inside"), "kept");
    EXPECT_EQ(entries(), 1u);
}
