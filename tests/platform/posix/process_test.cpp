#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/temp_tree.h"
#include "app/click.h"
#include "app/main.h"
#include "platform/os.h"
#include "platform/posix/process.h"

namespace fs = std::filesystem;

static std::vector<std::string> split(const std::string &command, const std::string &marks = "") {
    std::vector<u8> literal(command.size() + 1, 0);
    for (size_t i = 0; i < marks.size(); i++) literal[i] = marks[i] == '^';
    std::vector<char> text(2 * command.size() + 1);
    std::vector<char *> argv(command.size() + 2);
    u64 count = split_command_line(str_view(command), marks.empty() ? nullptr : literal.data(),
                                   text.data(), argv.data());
    EXPECT_EQ(argv[count], nullptr);
    return std::vector<std::string>(argv.data(), argv.data() + count);
}

using Args = std::vector<std::string>;

TEST(SplitCommandLine, WindowsRules) {
    struct {
        std::string command;
        Args expected;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {"", {}},
        {" \t ", {}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"a\\b c\\\\d", {"a\\b", "c\\\\d"}},     // backslashes alone are plain
        {"\\\"x", {"\"x"}},                        // \" is a quote
        {"\"a\\\\\" b", {"a\\", "b"}},             // \\" is a backslash, then the quote closes
        {"\\\\\\\"x", {"\\\"x"}},                  // \\\" is a backslash and a quote
        {"a\"b\"\" c d", {"ab\" c d"}},            // "" inside quotes is one quote
        {"\"C:/Program Files/x.exe\" \"D:/a/b.txt\":12:5", {"C:/Program Files/x.exe", "D:/a/b.txt:12:5"}},
        {"explorer /select,\"D:\\a\\x.txt\"", {"explorer", "/select,D:\\a\\x.txt"}},
        {"\"unterminated arg", {"unterminated arg"}},
    };
    for (const auto &c : cases) EXPECT_EQ(split(c.command), c.expected) << c.command;
}

TEST(SplitCommandLine, LiteralBytesNeverSplitQuoteOrEscape) {
    struct {
        std::string command, marks;
        Args expected;
    } cases[] = {
        {"ed a b", "   ^^^", {"ed", "a b"}},
        {"ed \"x\" y\"", "    ^^^^ ", {"ed", "x\" y"}},
        {"ed \"d\\\"", "    ^^ ", {"ed", "d\\"}},        // an inserted \ does not escape the closing quote
        {"ed \\\"", "    ^", {"ed", "\\\""}},             // nor does a template \ escape an inserted quote
        {"ed \\\\\"", "    ^ ", {"ed", "\\\\"}},          // two backslashes, one inserted: both plain, quote groups
        {"ed x\ny", "   ^^^", {"ed", "x\ny"}},
        {"ed \t", "   ^", {"ed", "\t"}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.command.size(), c.marks.size()) << c.command;
        EXPECT_EQ(split(c.command, c.marks), c.expected) << c.command;
    }
}

// A program that stores its arguments, NUL-separated, in "args" beside itself.
static fs::path write_recorder(const fs::path &folder, const char *name) {
    fs::path recorder = folder / name;
    std::string out = (folder / "args").string();
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << out << ".part' && /bin/mv '" << out
                            << ".part' '" << out << "'\n";
    chmod(recorder.c_str(), 0755);
    return recorder;
}

static bool wait_for_file(const fs::path &file) {
    for (int i = 0; i < 1000 && !fs::exists(file); i++) usleep(10000);
    return fs::exists(file);
}

static Args read_recorded(const fs::path &file) {
    std::stringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    Args args;
    std::string all = bytes.str(), arg;
    for (char c : all) {
        if (c) arg += c;
        else args.push_back(arg), arg.clear();
    }
    return args;
}

static void expect_no_children_left() {
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(RunProcess, HostileNamesArriveAsExactArguments) {
    TempTree temp;
    fs::path recorder = write_recorder(temp.root, "record");
    std::string t = temp.root;
    std::string folder = t + "/sp ace/\"q'uo\"te/$(touch " + t + "/inj1)";
    std::string name = "`touch " + t + "/inj2`; touch " + t + "/inj3 \\\"\nline $HOME";

    std::string command_template = "\"" + recorder.string() +
                                   "\" \"{vorx_file_folder}/{vorx_file_name}\" {vorx_file_name} x{vorx_row}y"
                                   " \"{vorx_file_folder_bs}\" {vorx_column}";
    strbuf_set(&scratch_text, str_view(command_template));
    ResultFile file = {str_view(folder), str_view(name)};
    ResultLine line = {0, 0, 12, 3, 99, S("")};
    expand_click_command(&file, &line);

    ASSERT_TRUE(wait_for_file(temp.at("args")));
    std::string folder_bs = folder;
    for (char &c : folder_bs) c = c == '/' ? '\\' : c;
    EXPECT_EQ(read_recorded(temp.at("args")), (Args{folder + "/" + name, name, "x12y", folder_bs, "3"}));
    for (const char *injected : {"inj1", "inj2", "inj3"}) EXPECT_FALSE(fs::exists(temp.at(injected))) << injected;
    expect_no_children_left();
}

TEST(RunProcess, ProgramThatCannotStartGivesOne) {
    TempTree temp;
    fs::path not_executable = temp.at("plain");
    std::ofstream(not_executable) << "#!/bin/sh\ntouch " << temp.at("ran") << "\n";
    fs::path no_interpreter_line = temp.at("bare");
    std::ofstream(no_interpreter_line) << "touch " << temp.at("ran") << "\n";
    chmod(no_interpreter_line.c_str(), 0755);

    for (std::string command : {std::string("vorrex-no-such-program-anywhere x"), temp.at("missing"),
                                not_executable.string(), no_interpreter_line.string(), temp.root,
                                std::string("  "), std::string("\"\"")}) {
        EXPECT_EQ(os_run_process(str_view(command), nullptr), 1u) << command;
    }
    usleep(100000);
    EXPECT_FALSE(fs::exists(temp.at("ran"))); // no shell stepped in for the bare script
    expect_no_children_left();
}

TEST(RunProcess, FindsProgramsInPathAndLeavesNoZombie) {
    TempTree temp;
    write_recorder(temp.root, "vorrex-test-recorder");
    std::string old_path = getenv("PATH");
    setenv("PATH", ("/nonexistent::" + temp.root + ":" + old_path).c_str(), 1);
    Str command = S("vorrex-test-recorder one \"two three\"");
    u32 status = os_run_process(command, nullptr);
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(status, 0u);
    ASSERT_TRUE(wait_for_file(temp.at("args")));
    EXPECT_EQ(read_recorded(temp.at("args")), (Args{"one", "two three"}));
    expect_no_children_left();
}

TEST(ShellOpen, HandsThePathToTheDesktopOpenerAsOneArgument) {
    TempTree temp;
    write_recorder(temp.root, "xdg-open");
    std::string old_path = getenv("PATH");
    setenv("PATH", temp.root.c_str(), 1);
    std::string target = "/some folder/\"x\" $(y);z";
    u32 status = os_shell_open(str_view(target));
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(status, 0u);
    ASSERT_TRUE(wait_for_file(temp.at("args")));
    EXPECT_EQ(read_recorded(temp.at("args")), (Args{target}));
}

// With only that program on PATH, the default left command is its template,
// and a click on row 12, column 5 hands it the file and the position its way.
TEST(ClickTemplates, FirstEditorOnPathOpensTheMatch) {
    struct {
        std::vector<const char *> installed;
        const char *started;
        Args expected;
    } cases[] = {
        {{"code"}, "code", {"--goto", "/a b/x.txt:12:5"}},
        {{"subl"}, "subl", {"/a b/x.txt:12:5"}},
        {{"kate"}, "kate", {"--line", "12", "--column", "5", "/a b/x.txt"}},
        {{"gedit"}, "gedit", {"+12:5", "/a b/x.txt"}},
        {{"xed"}, "xed", {"+12", "/a b/x.txt"}},
        {{"gvim"}, "gvim", {"+call cursor(12,5)", "/a b/x.txt"}},
        {{"gedit", "code"}, "code", {"--goto", "/a b/x.txt:12:5"}}, // the list's order, not PATH's
        {{}, "xdg-open", {"/a b/x.txt"}},                           // the desktop opens the file
    };
    for (const auto &c : cases) {
        TempTree temp;
        std::string path;
        for (const char *program : c.installed) {
            write_recorder(temp.folder(program), program);
            path += temp.at(program) + ":";
        }
        write_recorder(temp.folder("xdg-open"), "xdg-open");
        path += temp.at("xdg-open");
        std::string old_path = getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        Str chosen = default_left_click_cmd();
        strbuf_set(&scratch_text, chosen);
        ResultFile file = {S("/a b"), S("x.txt")};
        ResultLine line = {0, 0, 12, 5, 40, S("")};
        expand_click_command(&file, &line);
        setenv("PATH", old_path.c_str(), 1);
        fs::path args = fs::path(temp.at(c.started)) / "args";
        ASSERT_TRUE(wait_for_file(args)) << c.started;
        EXPECT_EQ(read_recorded(args), c.expected) << text_of(chosen);
    }
    expect_no_children_left();
}

TEST(ClickTemplates, RightButtonOpensTheFolder) {
    EXPECT_EQ(text_of(os_default_click_template(true)), "xdg-open \"{vorx_file_folder}\"");
}

TEST(FindProgram, OnlyExecutableFilesCount) {
    TempTree temp;
    write_recorder(temp.root, "tool");
    temp.file("plain", "x\n");
    chmod(temp.folder("folder").c_str(), 0755);
    std::string old_path = getenv("PATH");
    setenv("PATH", ("/nonexistent:" + temp.root).c_str(), 1);
    EXPECT_TRUE(os_find_program(S("tool")));
    EXPECT_TRUE(os_find_program(str_view(temp.at("tool"))));
    for (const char *name : {"plain", "folder", "missing", ""}) EXPECT_FALSE(os_find_program(str_view(name))) << name;
    setenv("PATH", old_path.c_str(), 1);
}
