#include "app/click.h"

#include <cstring>

#include "app/main.h"
#include "foundation/number.h"
#include "platform/os.h"

// Tried in this order at every "{".
enum ClickPlaceholder { PLACE_ROW, PLACE_COLUMN, PLACE_BYTE, PLACE_NAME, PLACE_FOLDER, PLACE_FOLDER_BS };
static const Str CLICK_PLACEHOLDERS[] = {
    S("{vorx_row}"), S("{vorx_column}"), S("{vorx_byte}"),
    S("{vorx_file_name}"), S("{vorx_file_folder}"), S("{vorx_file_folder_bs}"),
};

// A root's folder ("/", "C:/") ends in its own separator: where the
// template puts one right after the placeholder, the root goes in without
// it, so that "{vorx_file_folder}/{vorx_file_name}" names "/x", not "//x".
static Str inserted_folder(Str folder, bool separator_follows) {
    bool ends_in_slash = folder.size && folder.data[folder.size - 1] == '/';
    return ends_in_slash && separator_follows ? Str{folder.size - 1, folder.data} : folder;
}

static void append_replacement(StrBuf *command, int placeholder, const ResultFile *file, const ResultLine *line,
                               bool separator_follows) {
    Str folder = inserted_folder(file->folder, separator_follows);
    switch (placeholder) {
    case PLACE_ROW: strbuf_insert_u64(command, command->size, line->row); break;
    case PLACE_COLUMN: strbuf_insert_u64(command, command->size, line->column); break;
    case PLACE_BYTE: strbuf_insert_u64(command, command->size, line->byte); break;
    case PLACE_NAME: strbuf_append(command, file->name.size, file->name.data); break;
    case PLACE_FOLDER: strbuf_append(command, folder.size, folder.data); break;
    case PLACE_FOLDER_BS: {
        u64 start = command->size;
        strbuf_append(command, folder.size, folder.data);
        for (u64 i = start; i < command->size; i++) {
            if (command->data[i] == '/') command->data[i] = '\\';
        }
        break;
    }
    }
}

static int placeholder_at(Str text, u64 position) {
    for (int i = 0; i < (int)(sizeof(CLICK_PLACEHOLDERS) / sizeof(CLICK_PLACEHOLDERS[0])); i++) {
        Str name = CLICK_PLACEHOLDERS[i];
        if (text.size - position >= name.size && memcmp(text.data + position, name.data, name.size) == 0) return i;
    }
    return -1;
}

static void mark_bytes(StrBuf *literal, u64 up_to, u8 mark) {
    while (literal->size < up_to) strbuf_append(literal, 1, &mark);
}

// The command line is built beside the template and then replaces it, so an
// inserted text is never searched for placeholders.
void expand_click_placeholders(const ResultFile *file, const ResultLine *line, StrBuf *literal) {
    static StrBuf command;
    Str text = str_of(scratch_text);
    strbuf_set(&command, S(""));
    strbuf_set(literal, S(""));
    for (u64 p = 0; p < text.size;) {
        int placeholder = text.data[p] == '{' ? placeholder_at(text, p) : -1;
        if (placeholder < 0) {
            strbuf_append(&command, 1, text.data + p);
            mark_bytes(literal, command.size, 0);
            p++;
            continue;
        }
        p += CLICK_PLACEHOLDERS[placeholder].size;
        bool separator_follows = p < text.size && (text.data[p] == '/' || text.data[p] == '\\');
        append_replacement(&command, placeholder, file, line, separator_follows);
        mark_bytes(literal, command.size, 1);
    }
    strbuf_set(&scratch_text, str_of(command));
}

u32 expand_click_command(const ResultFile *file, const ResultLine *line) {
    static StrBuf literal;
    if (scratch_text.size == 0) return 0; // an empty template does nothing, by choice
    expand_click_placeholders(file, line, &literal);
    if (scratch_text.size == 0 || literal.size != scratch_text.size) return 0;
    return os_run_process(str_of(scratch_text), (const u8 *)literal.data);
}

static Str first_word(Str text) {
    if (text.size && text.data[0] == '"') {
        const char *close = (const char *)memchr(text.data + 1, '"', text.size - 1);
        return close ? Str{(u64)(close - text.data) - 1, text.data + 1} : Str{};
    }
    u64 end = 0;
    while (end < text.size && text.data[end] != ' ' && text.data[end] != '\t') end++;
    return Str{end, text.data};
}

Str first_installed_editor(const Str *templates, u32 count, bool (*is_installed)(Str program), Str fallback) {
    for (u32 i = 0; i < count; i++) {
        Str program = first_word(templates[i]);
        if (program.size && is_installed(program)) return templates[i];
    }
    return fallback;
}

Str default_left_click_cmd() {
    const Str *templates;
    u32 count = os_editor_templates(&templates);
    return first_installed_editor(templates, count, os_find_program, os_default_click_template(false));
}
