// Start-up rules: the command-line grammar, the window height, the frame
// period and the frame schedule.
#include <gtest/gtest.h>

#include <string>

#include "../support/text.h"
#include "app/main.h"

namespace {

TEST(CommandLine, FolderAndQueryReplaceTheRestoredTexts) {
    struct Case {
        const char *line;
        const char *path;  // after applying, starting from "saved/path"
        const char *query; // after applying, starting from "saved query"
    } cases[] = {
        {"vorrex", "saved/path", "saved query"},
        {"", "saved/path", "saved query"},
        {"vorrex \"D:/work\"", "D:/work", "saved query"},
        {"vorrex \"D:\\work\\\"", "D:/work/", "saved query"}, // cleaned, trailing slash kept
        {"vorrex \" /src/a b \"", "/src/a b", "saved query"},
        {"vorrex -open file", "saved/path", "open file"},
        {"vorrex \"/src\" -foo  bar ", "/src", "foo  bar "},
        {"vorrex \"/src\"-foo", "/src", "foo"},
        {" \t vorrex \t\"/src\" \t -x", "/src", "x"},
        {"vorrex -", "saved/path", ""},
        {"vorrex -\"quoted\" -minus", "saved/path", "\"quoted\" -minus"},
        {"vorrex D:/work", "saved/path", "saved query"},        // a folder needs its quotes
        {"vorrex D:/work -q", "saved/path", "saved query"},     // and anything unknown stops the line
        {"vorrex \"/src\" junk -q", "/src", "saved query"},
        {"vorrex \"D:/work -q", "saved/path", "saved query"},   // unterminated folder
        {"vorrex \"\" -x", "saved/path", "x"},                  // empty folder ignored
        {"vorrex \"  \" -x", "saved/path", "x"},                // nothing left once cleaned
        {"\"/opt/my apps/vorrex\" \"/src\" -q", "/src", "q"},   // quoted program name
        {"\"/opt/my apps/vorrex", "saved/path", "saved query"}, // program name never closed
    };
    for (const Case &c : cases) {
        StrBuf path = strbuf_from(10, "saved/path");
        StrBuf query = strbuf_from(11, "saved query");
        std::string line = c.line;
        apply_command_line(str_view(line), &path, &query);
        EXPECT_EQ(text_of(path), c.path) << c.line;
        EXPECT_EQ(text_of(query), c.query) << c.line;
        EXPECT_EQ(line, c.line) << "the command line itself is left as it was";
        strbuf_free(&path);
        strbuf_free(&query);
    }
}

TEST(StartupRules, WindowHeightAndFramePeriod) {
    struct Height {
        i32 work, client;
    } heights[] = {{1040, 936}, {1000, 900}, {768, 691}, {1439, 1295}, {0, 0}};
    for (const auto &h : heights) EXPECT_EQ(main_window_height(h.work), h.client) << h.work;

    struct Period {
        i32 refresh, microseconds;
    } periods[] = {{60, 16666}, {144, 6944}, {30, 33333}, {24, 33333}, {0, 33333}, {-5, 33333}, {1000, 1000}};
    for (const auto &p : periods) EXPECT_EQ(frame_period_us(p.refresh), p.microseconds) << p.refresh;
}

TEST(FrameSchedule, KeepsThePeriodAndLetsALateFrameBeFollowedAtOnce) {
    struct Case {
        i64 next, drawn, after; // the schedule's next time, when drawn, the next time after it
    } cases[] = {
        {1000, 1000, 17666},     // on time: one period later
        {1000, 9000, 17666},     // late by less than a period: the schedule holds
        {1000, 17666, 17666},    // late by a period: the next may follow at once
        {1000, 500000, 500000},  // after an idle spell: likewise
        {500000, 500200, 516666} // the frame that followed at once: back to the period
    };
    for (const auto &c : cases) {
        FrameSchedule schedule = {16666, c.next};
        EXPECT_EQ(next_frame_time(schedule, c.drawn), c.after) << c.next << " " << c.drawn;
    }
}

} // namespace
