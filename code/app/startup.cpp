// The rules start-up follows: the command line, the window's height, the
// frame period and the frame schedule.
#include "app/main.h"

static u64 skip_blanks(Str line, u64 at) {
    while (at < line.size && char_is_blank(line.data[at])) at++;
    return at;
}

// Offset of the first double quote at or after at, or line.size.
static u64 find_quote(Str line, u64 at) {
    while (at < line.size && line.data[at] != '"') at++;
    return at;
}

void apply_command_line(Str line, StrBuf *path, StrBuf *query) {
    u64 at = skip_blanks(line, 0);
    if (at < line.size && line.data[at] == '"') {
        at = find_quote(line, at + 1);
        if (at < line.size) at++;
    } else {
        while (at < line.size && line.data[at] != ' ') at++;
    }
    at = skip_blanks(line, at);
    if (at < line.size && line.data[at] == '"') {
        u64 close = find_quote(line, at + 1);
        if (close == line.size) return; // unterminated: no folder, and nothing after it
        // Cleaned in a copy: the command line itself stays as the system gave it.
        StrBuf folder = strbuf_from(close - at - 1, line.data + at + 1);
        Str cleaned = str_normalize_path(str_of(folder), true);
        if (cleaned.size) strbuf_set(path, cleaned);
        strbuf_free(&folder);
        at = skip_blanks(line, close + 1);
    }
    if (at < line.size && line.data[at] == '-') strbuf_set(query, Str{line.size - at - 1, line.data + at + 1});
}

i32 main_window_height(i32 work_height) { return (i32)(0.9 * work_height); }

i32 frame_period_us(i32 refresh_rate) { return 1000000 / (refresh_rate < 30 ? 30 : refresh_rate); }

i64 next_frame_time(const FrameSchedule &schedule, i64 drawn_us) {
    i64 scheduled = schedule.next_us + schedule.period_us;
    return scheduled > drawn_us ? scheduled : drawn_us;
}
