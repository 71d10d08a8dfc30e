#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../../support/temp_tree.h"
#include "app/main.h"
#include "app/saved.h"

// A writer killed at any moment of a rewrite leaves the previous or the new
// list, never a missing, empty or cut file.
TEST(SavedListRewrite, KilledWriterLeavesOldOrNewContent) {
    TempTree temp;
    Str folder_str = str_view(temp.root_slash);
    if (!frame_arena.blocks) frame_arena = arena_create(1000000);
    saved_queries = array_create(sizeof(SavedEntry), 128);
    std::string body;
    for (int i = 0; i < 3000; i++) {
        std::string entry = "saved query number " + std::to_string(i) + std::string(60, 'x');
        SavedEntry saved = {1, strbuf_from(entry.size(), entry.data())};
        array_push(&saved_queries, sizeof(SavedEntry), &saved);
        body += "\r\n" + entry;
    }
    const std::string old_content = "old" + body, new_content = "new" + body;
    strbuf_set(&query_field, S("old"));
    write_saved_list_in(&saved_queries, folder_str);
    ASSERT_EQ(temp.read("saved_queries.txt"), old_content);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 4000);
    for (int round = 0; round < 150; round++) {
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (bool fresh = true; std::chrono::steady_clock::now() < give_up; fresh = !fresh) {
                strbuf_set(&query_field, fresh ? S("new") : S("old"));
                write_saved_list_in(&saved_queries, folder_str);
            }
            _exit(0);
        }
        usleep(delay_us(random));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        std::string content = temp.read("saved_queries.txt");
        ASSERT_TRUE(content == old_content || content == new_content)
            << "round " << round << ": " << content.size() << " bytes starting " << content.substr(0, 8);
    }

    // The next start removes the temporary files the killed writers left.
    load_saved_list_in(&saved_queries, folder_str);
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(temp.root)) {
        if (entry.path().filename() != "saved_queries.txt") left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>());
}
