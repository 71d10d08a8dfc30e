#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "../../support/text.h"
#include "platform/os.h"
#include "platform/posix/threads.h"

TEST(Clock, TicksToMicrosecondsNeverOverflow) {
    struct { u64 ticks, frequency, microseconds; } cases[] = {
        {166660, 10000000, 16666},
        {1ull << 60, 10000000, 115292150460684697ull},
        {~0ull, 1000000000, 18446744073709551ull},
        {~0ull, 1000000, ~0ull},
        {999, 1000000000, 0},
        {0, 3, 0},
    };
    for (auto c : cases) EXPECT_EQ(posix_ticks_to_microseconds(c.ticks, c.frequency), c.microseconds) << c.ticks;
}

TEST(Clock, TicksGoForwardAndSleepsLastAtLeastTheirTime) {
    os_init_process();
    i64 start = os_get_ticks();
    os_sleep_ms(20);
    i64 middle = os_get_ticks();
    os_sleep_us(16000);
    i64 end = os_get_ticks();
    EXPECT_GE(os_get_microseconds((u64)(middle - start)), 20000u);
    EXPECT_GE(os_get_microseconds((u64)(end - middle)), 16000u);
    os_sleep_us(999); // under a millisecond: only yields
    os_sleep_ms(0);
}

static std::atomic<u64> seen_argument{0};
static std::atomic<OsThread *> seen_record{nullptr};

static void remember_argument(OsThread *thread) {
    seen_record.store(thread);
    seen_argument.store(thread->argument);
}

TEST(Thread, RoutineGetsItsRecord) {
    OsThread *thread = os_start_thread(remember_argument, 0xfeedull);
    ASSERT_NE(thread, nullptr);
    while (seen_argument.load() == 0) os_sleep_ms(1);
    EXPECT_EQ(seen_argument.load(), 0xfeedull);
    EXPECT_EQ(seen_record.load(), thread);
}

static std::string command_line(std::vector<std::string> arguments) {
    std::vector<Str> views;
    for (auto &a : arguments) views.push_back(str_view(a));
    StrBuf line = posix_build_command_line(views.size(), views.data());
    std::string text(line.data, line.size);
    EXPECT_EQ(line.data[line.size], 0);
    strbuf_free(&line);
    return text;
}

TEST(CommandLine, BuiltFromTheArgumentVector) {
    struct { std::vector<std::string> arguments; const char *line; } cases[] = {
        {{"vorrex"}, "vorrex"},
        {{"vorrex", "/home/me/src"}, "vorrex \"/home/me/src\""},
        {{"vorrex", "/home/me/src", "-foo", "bar"}, "vorrex \"/home/me/src\" -foo bar"},
        {{"vorrex", "-needle"}, "vorrex -needle"},
        {{"vorrex", "-needle", "x", "-y"}, "vorrex -needle x -y"},
        {{"vorrex", "/src", "stray", "-q"}, "vorrex \"/src\" -q"},       // only the first is the folder
        {{"vorrex", "/src", "stray"}, "vorrex \"/src\""},
        {{"vorrex", "-"}, "vorrex -"},
        {{"vorrex", "-a", "", "b"}, "vorrex -a  b"},
        {{"vorrex", "-trailing   "}, "vorrex -trailing"},            // trailing spaces dropped
        {{"/opt/my tools/vorrex", "-q"}, "\"/opt/my tools/vorrex\" -q"}, // blanks in the program name
        {{}, ""},
    };
    for (auto &c : cases) EXPECT_EQ(command_line(c.arguments), c.line);
}

TEST(CommandLine, TheProcesssOwnLineOnceForAll) {
    Str line = os_get_command_line();
    ASSERT_NE(line.data, nullptr);
    EXPECT_NE(text_of(line).find("test_platform_posix"), std::string::npos);
    EXPECT_EQ(os_get_command_line().data, line.data);
}
