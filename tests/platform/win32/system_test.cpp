#include <gtest/gtest.h>

#include <string>

#include "helpers.h"
#include "platform/win32/win32.h"

// Started with VORREX_RECORD_TO set in its environment, this test program
// writes the command line it received, as os_get_command_line gives it, to
// that file and ends before any test runs: the tests below start it to see
// what a started process gets.
static const wchar_t RECORD_VARIABLE[] = L"VORREX_RECORD_TO";

static bool record_command_line_if_asked() {
    wchar_t target[32768];
    DWORD length = GetEnvironmentVariableW(RECORD_VARIABLE, target, 32768);
    if (!length || length >= 32768) return false;
    Str line = os_get_command_line();
    std::wstring temporary = std::wstring(target) + L".part";
    os_write_file(str_view(utf8(temporary)), (u32)line.size, line.data);
    MoveFileExW(temporary.c_str(), target, MOVEFILE_REPLACE_EXISTING);
    ExitProcess(0);
}
static bool recorded = record_command_line_if_asked();

// Starts the line and waits for the started process to record its command line.
static std::string run_and_record(const std::string &line, const TempTree &folder) {
    std::string record = folder.at("record.txt");
    SetEnvironmentVariableW(RECORD_VARIABLE, wide(record).c_str());
    u32 status = os_run_process(str_view(line), nullptr);
    SetEnvironmentVariableW(RECORD_VARIABLE, nullptr);
    EXPECT_NE(status, 1u) << line;
    for (int waited = 0; waited < 1500 && !os_path_exists(str_view(record)); waited++) Sleep(20);
    Str contents = os_read_file(str_view(record));
    std::string result = text_of(contents);
    os_free_file(&contents);
    DeleteFileW(wide(record).c_str());
    return result;
}

TEST(Process, StartedProgramGetsTheLineAsUtf8WithoutTrailingSpaces) {
    TempTree folder;
    std::string program = "\"" + test_program_path() + "\"";
    struct {
        std::string arguments, recorded;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {" \"C:/Grüße/日本 語\" -fünf  Wörter   ", " \"C:/Grüße/日本 語\" -fünf  Wörter"},
        {" -query", " -query"},
    };
    for (auto &c : cases) EXPECT_EQ(run_and_record(program + c.arguments, folder), program + c.recorded) << c.arguments;
}

TEST(Process, MissingProgramIsOne) {
    TempTree folder;
    EXPECT_EQ(os_run_process(str_view("\"" + folder.at("no such program.exe") + "\" x"), nullptr), 1u);
    EXPECT_EQ(os_run_process(S(""), nullptr), 1u);
}

TEST(CommandLine, SameTextOnEveryCall) {
    Str first = os_get_command_line();
    EXPECT_EQ(os_get_command_line().data, first.data);
    EXPECT_NE(text_of(first).find("test_platform_win32"), std::string::npos) << text_of(first);
}

TEST(Clock, MicrosecondsFromTicksWithoutOverflow) {
    os_init_process();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (u64 ticks : {0ull, 1ull, (u64)frequency.QuadPart, 166660ull, 1ull << 60, ~0ull}) {
        unsigned __int128 exact = (unsigned __int128)ticks * 1000000 / (u64)frequency.QuadPart;
        EXPECT_EQ(os_get_microseconds(ticks), (u64)exact) << ticks;
    }
    i64 before = os_get_ticks();
    os_sleep_ms(20);
    i64 slept = os_get_ticks() - before;
    EXPECT_GE(os_get_microseconds((u64)slept), 19000u);
    before = os_get_ticks();
    os_sleep_us(16000);
    EXPECT_GE(os_get_microseconds((u64)(os_get_ticks() - before)), 15000u);
}

TEST(Thread, RoutineGetsItsRecordWithArgumentAndHandle) {
    static HANDLE seen_handle;
    static u64 seen_argument;
    OsThread *thread = os_start_thread(
        [](OsThread *self) {
            seen_argument = self->argument;
            seen_handle = self->handle;
        },
        0x123456789ull);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread->handle, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(seen_argument, 0x123456789ull);
    EXPECT_EQ(seen_handle, thread->handle);
}

TEST(Monitors, TableFilledOnceWithUsableValues) {
    MonitorInfo *first = os_get_monitors();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(os_get_monitors(), first);
    u32 count = os_get_monitor_count();
    ASSERT_GE(count, 1u);
    bool primary = false;
    for (u32 i = 0; i < count; i++) {
        const MonitorInfo &m = first[i];
        EXPECT_GE(m.refresh_rate, 2) << i;
        EXPECT_GT(m.width, 0) << i;
        EXPECT_GT(m.work_w, 0) << i;
        EXPECT_GT(m.work_h, 0) << i;
        EXPECT_LE(m.work_h, m.height) << i;
        ASSERT_NE(m.name.data, nullptr) << i;
        EXPECT_EQ(m.name.data[m.name.size], 0);
        primary |= m.flags & 1;
    }
    EXPECT_TRUE(primary);
}

TEST(ClickTemplates, EditorAtTheMatchAndExplorerAtTheFile) {
    Str left = os_default_click_template(false);
    Str right = os_default_click_template(true);
    EXPECT_EQ(left.size, 111u);
    EXPECT_EQ(right.size, 57u);
    EXPECT_EQ(text_of(left), "\"C:/Program Files/Sublime Text/sublime_text.exe\" "
                          "\"{vorx_file_folder}/{vorx_file_name}\":{vorx_row}:{vorx_column}");
    EXPECT_EQ(text_of(right), "explorer /select,\"{vorx_file_folder_bs}\\{vorx_file_name}\"");
}
