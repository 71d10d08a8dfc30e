#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../support/temp_tree.h"
#include "app/click.h"
#include "app/main.h"
#include "app/settings.h"
#include "platform/os.h"
#include "render/font.h"

static const std::filesystem::path BUILT_FONT = std::filesystem::path(VORREX_BUILD_DIR) / "source_code_pro.otf";

struct Settings {
    i32 font_size = 14, line_height = 15, text_y_offset = 12;
    bool show_full_paths = false, remember_last_path = true, remember_last_query = true;
    i64 max_file_size = 10000000;
    u32 search_threads = 0;
    i64 memory_cache_mb = -1;
    std::string left_click_cmd = text_of(default_left_click_cmd());
    std::string right_click_cmd = text_of(os_default_click_template(true));

    // A size with the row metrics its rules give.
    void sized(i32 size, TextMetricRules rules = {}) {
        TextMetrics metrics = text_metrics_at(size, rules);
        font_size = size, line_height = metrics.line_height, text_y_offset = metrics.text_y_offset;
    }
    static Settings loaded() {
        Settings s;
        s.font_size = ::font_size, s.line_height = ::line_height, s.text_y_offset = ::text_y_offset;
        s.show_full_paths = ::show_full_paths, s.remember_last_path = ::remember_last_path;
        s.remember_last_query = ::remember_last_query, s.max_file_size = ::max_file_size;
        s.search_threads = ::search_threads, s.memory_cache_mb = ::memory_cache_mb;
        s.left_click_cmd = text_of(::left_click_cmd), s.right_click_cmd = text_of(::right_click_cmd);
        return s;
    }
    bool operator==(const Settings &o) const {
        return font_size == o.font_size && line_height == o.line_height && text_y_offset == o.text_y_offset &&
               show_full_paths == o.show_full_paths && remember_last_path == o.remember_last_path &&
               remember_last_query == o.remember_last_query && max_file_size == o.max_file_size && search_threads == o.search_threads &&
               memory_cache_mb == o.memory_cache_mb &&
               left_click_cmd == o.left_click_cmd && right_click_cmd == o.right_click_cmd;
    }
};

static void PrintTo(const Settings &s, std::ostream *out) {
    *out << "font_size " << s.font_size << " line_height " << s.line_height << " text_y_offset " << s.text_y_offset
         << " show_full_paths " << s.show_full_paths << " remember " << s.remember_last_path
         << s.remember_last_query << " max_file_size " << s.max_file_size << " search_threads " << s.search_threads << " memory_cache_mb " << s.memory_cache_mb << " left [" << s.left_click_cmd
         << "] right [" << s.right_click_cmd << "]";
}

struct SettingsFile : ::testing::Test {
    TempTree temp;
    void SetUp() override {
        if (!frame_arena.blocks) frame_arena = arena_create(1000000);
    }
    Settings load(const std::string &content) {
        temp.file("settings.txt", content);
        load_settings_in(str_view(temp.root_slash));
        return Settings::loaded();
    }
};

TEST_F(SettingsFile, EntriesAndValues) {
    using Change = std::function<void(Settings &)>;
    struct {
        std::string file;
        Change change;
    } cases[] = {
        {"", [](Settings &) {}},
        {"\n\n  \t\n", [](Settings &) {}},
        // Without line_height and text_y_offset the row metrics follow the
        // size by the default rules (checked with the renderer's metrics).
        {"font_size 20", [](Settings &s) { s.sized(20); }},
        // Multiples of the size, wherever the size is given.
        {"line_height 1.5\nfont_size 20", [](Settings &s) { s.sized(20, {true, 1.5, false, 0}); }},
        {"font_size 16\nline_height 1.25\ntext_y_offset 0.75",
         [](Settings &s) { s.font_size = 16, s.line_height = 20, s.text_y_offset = 12; }},
        {"font_size 10\nline_height -1\ntext_y_offset -0.5",
         [](Settings &s) { s.font_size = 10, s.line_height = 10, s.text_y_offset = -5; }},
        {"font_size -3\nline_height 2\ntext_y_offset 1", [](Settings &) {}},
        {"font_size abc\nline_height 2", [](Settings &) {}},
        {"font_size 1x4", [](Settings &) {}},
        // Sizes below 6 become 6, above 200 become 200; 0 keeps the defaults.
        {"font_size 0\nline_height 2", [](Settings &) {}},
        {"font_size 1", [](Settings &s) { s.sized(6); }},
        {"font_size 5\nline_height 2", [](Settings &s) { s.sized(6, {true, 2, false, 0}); }},
        {"font_size 6", [](Settings &s) { s.sized(6); }},
        {"font_size 200", [](Settings &s) { s.sized(200); }},
        {"font_size 201\nline_height 1.5", [](Settings &s) { s.sized(200, {true, 1.5, false, 0}); }},
        {"font_size 100000", [](Settings &s) { s.sized(200); }},
        {"font_size 99999999999", [](Settings &s) { s.sized(200); }},
        {"font_size -99999999999", [](Settings &) {}},
        // Row heights and text offsets stay within 1000 pixels either way.
        {"font_size 100\nline_height 10\ntext_y_offset 10.01", [](Settings &s) { s.font_size = 100, s.line_height = s.text_y_offset = 1000; }},
        {"font_size 100\nline_height 99999999\ntext_y_offset -99999999",
         [](Settings &s) { s.font_size = 100, s.line_height = 1000, s.text_y_offset = -1000; }},
        // A key alone takes the next line as its value.
        {"show_full_paths\nfont_size 20", [](Settings &) {}},
        {"show_full_paths\n\n\n   yes\nfont_size 20", [](Settings &s) { s.show_full_paths = true, s.sized(20); }},
        {"# font_size 30\nfont_size 30 # big", [](Settings &s) { s.sized(30); }},
        {"  # only a comment without a line feed", [](Settings &) {}},
        {"left_click_cmd notepad # x", [](Settings &s) { s.left_click_cmd = "notepad # x"; }},
        {"left_click_cmd\nright_click_cmd", [](Settings &s) { s.left_click_cmd = "right_click_cmd"; }},
        {"left_click_cmd  ", [](Settings &s) { s.left_click_cmd = ""; }},
        {"right_click_cmd \"C:\\x y\\e.exe\" \\n {vorx_row}  \t",
         [](Settings &s) { s.right_click_cmd = "\"C:\\x y\\e.exe\" \\n {vorx_row}"; }},
        {"show_full_paths YES\nremember_last_path no\nremember_last_query on",
         [](Settings &s) { s.show_full_paths = true, s.remember_last_path = false, s.remember_last_query = false; }},
        {"show_full_paths tRuE\nshow_full_paths 0", [](Settings &) {}}, // the last occurrence wins
        {"remember_last_path 1\nremember_last_query ok", [](Settings &) {}},
        {"Font_Size 20\nfont_size: 20\nunknown 5", [](Settings &) {}},
        {"max_file_size -1", [](Settings &s) { s.max_file_size = 0; }},
        {"search_threads 4", [](Settings &s) { s.search_threads = 4; }},
        {"search_threads 1", [](Settings &s) { s.search_threads = 1; }},
        {"search_threads 0", [](Settings &) {}},
        {"search_threads -3", [](Settings &) {}},
        {"search_threads many", [](Settings &) {}},
        {"search_threads 99999999999999999999", [](Settings &s) { s.search_threads = 256; }},
        {"memory_cache_mb 512", [](Settings &s) { s.memory_cache_mb = 512; }},
        {"memory_cache_mb 0", [](Settings &s) { s.memory_cache_mb = 0; }},
        {"memory_cache_mb -5", [](Settings &) {}},
        {"memory_cache_mb lots", [](Settings &) {}},
        {"memory_cache_mb 99999999999999999999", [](Settings &s) { s.memory_cache_mb = INT64_MAX; }},
        {"max_file_size 2 G", [](Settings &s) { s.max_file_size = 2000000000; }},
        {"max_file_size 1T", [](Settings &s) { s.max_file_size = 1000000000000; }},
        {"max_file_size 10MB", [](Settings &s) { s.max_file_size = 10000000; }},
        {"max_file_size 10 mb", [](Settings &s) { s.max_file_size = 10000000; }},
        {"max_file_size 512k", [](Settings &s) { s.max_file_size = 512000; }},
        {"max_file_size 1G - 500M 7x", [](Settings &s) { s.max_file_size = 500000007; }},
        {"max_file_size 3 kb 5", [](Settings &s) { s.max_file_size = 3005; }},
        {"max_file_size", [](Settings &s) { s.max_file_size = 0; }},
        {"max_file_size none", [](Settings &s) { s.max_file_size = 0; }},
        {"max_file_size 5 M x 9", [](Settings &s) { s.max_file_size = 5000000; }},
        // Digits, units and sums stop at the end of the 64-bit range.
        {"max_file_size 99999999999999999999", [](Settings &s) { s.max_file_size = INT64_MAX; }},
        {"max_file_size 9999999T", [](Settings &s) { s.max_file_size = INT64_MAX; }},
        {"max_file_size 9000000T 9000000T -1", [](Settings &s) { s.max_file_size = INT64_MAX - 1; }},
        {"max_file_size -99999999999999999999k 5k", [](Settings &s) { s.max_file_size = 0; }},
    };
    for (const auto &c : cases) {
        Settings expected;
        c.change(expected);
        std::string crlf;
        for (char ch : c.file) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(load(c.file), expected) << c.file;
        EXPECT_EQ(load(crlf), expected) << "CR LF: " << c.file;
    }
}

TEST_F(SettingsFile, NumbersTooLargeForTheirTypesSaturate) {
    Settings s = load("font_size 99999999999999\nline_height 9999999999.999999999999999999999999999999999999999999999\n"
                      "text_y_offset -99999999\nmax_file_size 99999999999999999999999T + 9999999999999999T");
    EXPECT_EQ(s.font_size, 200);
    EXPECT_EQ(s.line_height, 1000);
    EXPECT_EQ(s.text_y_offset, -1000);
    EXPECT_EQ(s.max_file_size, INT64_MAX);
}

// Without font_size the size follows the display's density.
TEST(DefaultFontSize, FollowsTheDpiNeverBelow14) {
    struct { i32 dpi, size; } cases[] = {{0, 14}, {72, 14}, {96, 14}, {120, 18}, {144, 21}, {192, 28}, {288, 42}};
    for (auto c : cases) EXPECT_EQ(default_font_size(c.dpi), c.size) << c.dpi;
}

TEST_F(SettingsFile, WhichFilesAreSearched) {
    struct { std::string file; bool ignore_files, binary_skipped; std::string filter; } cases[] = {
        {"", true, true, ""},
        {"use_ignore_files no\nskip_binary_files 0", false, false, ""},
        {"use_ignore_files yes\nskip_binary_files TRUE", true, true, ""},
        {"file_filter *.cpp !build/  \r\n", true, true, "*.cpp !build/"},
    };
    for (auto &c : cases) {
        load(c.file);
        EXPECT_EQ(ui_settings.search.use_ignore_files, c.ignore_files) << c.file;
        EXPECT_EQ(ui_settings.search.skip_binary_files, c.binary_skipped) << c.file;
        EXPECT_EQ(text_of(file_filter), c.filter) << c.file;
    }
}

TEST_F(SettingsFile, MissingFileKeepsEveryDefault) {
    load_settings_in(str_view(temp.root_slash));
    EXPECT_EQ(Settings::loaded(), Settings());
}

TEST_F(SettingsFile, FontFileQuotedRelativeOrAbsolute) {
    temp.folder("fonts");
    std::filesystem::copy_file(BUILT_FONT, temp.at("fonts/mono.ttf"));
    load("font_file \"fonts/mono.ttf\"\n");
    EXPECT_TRUE(font_loaded(font));
    EXPECT_TRUE(check_font_loaded());

    load("font_file " + BUILT_FONT.generic_string());
    EXPECT_TRUE(font_loaded(font));
}

TEST_F(SettingsFile, WithoutAnyFontTheErrorLineNamesEveryFileTried) {
    // The last font_file stands, even when it fails; then the default is tried.
    load("font_file " + BUILT_FONT.generic_string() + "\nfont_file D:fonts/x.ttf\n");
    EXPECT_FALSE(font_loaded(font));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(check_font_loaded());
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_NE(line.find("\"D:fonts/x.ttf\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"" + temp.at("source_code_pro.otf") + "\""), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;

    std::filesystem::copy_file(BUILT_FONT, temp.at("source_code_pro.otf"));
    load("font_file \"\"");
    EXPECT_TRUE(font_loaded(font)); // the default font next to the settings
}
