#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/temp_tree.h"
#include "app/file_writer.h"
#include "platform/os.h"

static std::string contents_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static Str str_of(const std::string &text) { return Str{text.size(), (char *)text.data()}; }

// The writing thread lives as long as the process, as in the program.
static FileWriter started_writer;

TEST(FileWriter, EachFileEndsWithItsLatestContents) {
    if (!started_writer.started) file_writer_start(&started_writer);
    ASSERT_TRUE(started_writer.started);
    TempTree temp;
    std::string first = temp.root + "/first.txt", second = temp.root + "/second.txt";
    for (int round = 0; round < 3; round++) {
        // Puts far faster than the disk: most wait and are replaced.
        for (int i = 0; i < 500; i++) {
            file_writer_put(&started_writer, str_of(first), str_of("first " + std::to_string(round * 1000 + i)));
            file_writer_put(&started_writer, str_of(second), str_of(std::string(i, 's')));
        }
        file_writer_flush(&started_writer);
        EXPECT_EQ(contents_of(first), "first " + std::to_string(round * 1000 + 499));
        EXPECT_EQ(contents_of(second), std::string(499, 's'));
    }
    file_writer_put(&started_writer, str_of(first), str_of(""));
    file_writer_flush(&started_writer);
    EXPECT_EQ(contents_of(first), "");
}

TEST(FileWriter, WithoutItsThreadWritesAtOnce) {
    FileWriter writer;
    TempTree temp;
    std::string path = temp.root + "/now.txt";
    file_writer_put(&writer, str_of(path), str_of("now"));
    EXPECT_EQ(contents_of(path), "now");
    file_writer_flush(&writer);
}
