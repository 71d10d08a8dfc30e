#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The id of a process that has ended.
static pid_t ended_pid() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ReplaceFolder, LeftoversOfEndedProcessesAreRemoved) {
    std::string ended = std::to_string(ended_pid()), self = std::to_string(getpid());
    pid_t sleeper = fork();
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    std::string running = std::to_string(sleeper);
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"list.txt." + ended + "-0.tmp", true},
        {"list.txt." + ended + "-17.tmp", true},
        {"list.txt." + self + "-3.tmp", true}, // an earlier process with this id: this one wrote none yet
        {"list.txt." + running + "-0.tmp", false},
        {"list.txt", false},
        {"list.txt.old", false},
        {"list.txt." + ended + ".tmp", false},
        {"list.txt." + ended + "-.tmp", false},
        {"list.txt." + ended + "-0.tmp.bak", false},
        {"list.txt.x" + ended + "-0.tmp", false},
        {"list.txt.9999999999-0.tmp", false},
        {"other.txt." + ended + "-0.tmp", false},
        {"xlist.txt." + ended + "-0.tmp", false},
    };
    for (const auto &c : cases) temp.file(c.name, "x");
    temp.folder("list.txt." + ended + "-5.tmp/inside"); // a folder is never removed
    os_remove_replace_leftovers(str_view(temp.at("list.txt")));
    for (const auto &c : cases) EXPECT_EQ(fs::exists(temp.at(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(temp.at("list.txt." + ended + "-5.tmp/inside")));
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);

    // A path without a folder is taken from the current one.
    std::string left = "list.txt." + ended + "-1.tmp";
    temp.file(left, "x");
    fs::path before = fs::current_path();
    fs::current_path(temp.root);
    os_remove_replace_leftovers(S("list.txt"));
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(temp.at(left)));
}
