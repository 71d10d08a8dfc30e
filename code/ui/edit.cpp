#include "ui/edit.h"

#include <cstring>

#include "foundation/utf8.h"
#include "ui/effects.h"
#include "ui/state.h"

StrBuf *focused_field;
Array selections;
HeldHalf held_half;

void select_only(i32 anchor, i32 caret) {
    selections.count = 0;
    TextSelection selection = {anchor, caret};
    array_push(&selections, sizeof(TextSelection), &selection);
}

static TextSelection *selection_at(u64 index) { return array_at<TextSelection>(selections, index); }
static i32 text_length(const StrBuf *field) { return (i32)field->size; }

// Carets may lie past the end of the text (the path clean-up can leave them
// there); bytes past the end read as 0.
static u8 byte_at(const StrBuf *field, i32 offset) {
    return offset >= 0 && offset < text_length(field) ? (u8)field->data[offset] : 0;
}

static bool is_word_delimiter(u8 byte) {
    switch (byte) {
    case '\t': case '\n': case ' ': case '!': case '(': case ')': case '+': case ',': case '-': case '.':
    case '/': case ':': case ';': case '?': case '[': case '\\': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// The length of the UTF-8 sequence that starts with this byte.
static i32 forward_character_length(u8 lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return lead == 0xFE ? 7 : 8;
}

static i32 step_character(const StrBuf *field, i32 offset, bool right) {
    if (right) {
        i32 next = offset + forward_character_length(byte_at(field, offset));
        return next < text_length(field) ? next : text_length(field);
    }
    if (offset <= 0) return 0;
    i32 previous = offset - 1;
    while (previous > 0 && (byte_at(field, previous) & 0xC0) == 0x80) previous--;
    return previous < text_length(field) ? previous : text_length(field);
}

// At least one character; then on to the start of the word going left, or to
// its end going right.
static i32 step(const StrBuf *field, i32 offset, bool right, bool by_word) {
    offset = step_character(field, offset, right);
    if (!by_word) return offset;
    if (right) {
        while (offset < text_length(field) && !is_word_delimiter(byte_at(field, offset))) {
            offset = step_character(field, offset, true);
        }
    } else {
        while (offset > 0 && !is_word_delimiter(byte_at(field, offset - 1))) {
            offset = step_character(field, offset, false);
        }
    }
    return offset;
}

void select_word_at(const StrBuf *field, i32 offset) {
    i32 start = offset, end = offset;
    while (start > 0 && !is_word_delimiter(byte_at(field, start - 1))) start = step_character(field, start, false);
    while (end < text_length(field) && !is_word_delimiter(byte_at(field, end))) end = step_character(field, end, true);
    if (start == end && end < text_length(field)) end = step_character(field, end, true);
    select_only(start, end);
}

static i32 clamp_offset(i32 offset, i32 length) { return offset < 0 ? 0 : offset > length ? length : offset; }

void move_carets(StrBuf *field, bool right, bool by_word, bool extend) {
    i32 length = text_length(field);
    for (u64 i = 0; i < selections.count; i++) {
        TextSelection *s = selection_at(i);
        if (extend) {
            s->caret = step(field, s->caret, right, by_word);
        } else if (s->anchor != s->caret) {
            s->caret = s->anchor = right ? selection_end(*s) : selection_start(*s);
        } else {
            s->caret = s->anchor = step(field, s->caret, right, by_word);
        }
        s->anchor = clamp_offset(s->anchor, length);
        s->caret = clamp_offset(s->caret, length);
    }
}

void delete_at_carets(StrBuf *field, bool forward, bool by_word) {
    if (selections.count == 0) return;
    for (u64 i = 0; i < selections.count; i++) {
        if (selection_at(i)->anchor != selection_at(i)->caret) {
            replace_selections(field, Str{});
            return;
        }
    }
    i32 length = text_length(field);
    for (u64 i = 0; i < selections.count; i++) {
        TextSelection *s = selection_at(i);
        bool at_edge = forward ? s->caret >= length : s->caret <= 0;
        if (!at_edge) s->caret = step(field, s->caret, forward, by_word);
    }
    merge_selections();
    if (selections.count) replace_selections(field, Str{});
}

// Every operation of the program leaves at most one selection, so later
// selections are not shifted by an edit of an earlier one.
void replace_selections(StrBuf *field, Str text) {
    for (u64 i = 0; i < selections.count; i++) {
        TextSelection *s = selection_at(i);
        if (s->anchor != s->caret) {
            i32 start = selection_start(*s), end = selection_end(*s), length = text_length(field);
            if (start < length) {
                if (end >= length) {
                    field->size = (u64)start;
                } else {
                    memmove(field->data + start, field->data + end, (u64)(length - end));
                    field->size -= (u64)(end - start);
                }
                field->data[field->size] = 0;
            }
            s->anchor = s->caret = start;
        }
        if (text.size) {
            strbuf_insert(field, (u64)s->caret, text.size, text.data);
            s->anchor += (i32)text.size;
            s->caret += (i32)text.size;
        }
    }
    if (selections.count) merge_selections();
}

void merge_selections() {
    for (u64 i = 0; i < selections.count; i++) {
        for (u64 j = i + 1; j < selections.count;) {
            TextSelection *a = selection_at(i), *b = selection_at(j);
            bool overlap = selection_start(*a) <= selection_end(*b) && selection_start(*b) <= selection_end(*a);
            if (!overlap) {
                j++;
                continue;
            }
            i32 start = selection_start(*a) < selection_start(*b) ? selection_start(*a) : selection_start(*b);
            i32 end = selection_end(*a) > selection_end(*b) ? selection_end(*a) : selection_end(*b);
            bool anchor_at_end = a->anchor > a->caret;
            a->anchor = anchor_at_end ? end : start;
            a->caret = anchor_at_end ? start : end;
            memmove(b, b + 1, (selections.count - j - 1) * sizeof(TextSelection));
            selections.count--;
            j = i + 1; // the grown selection may now reach ones already passed
        }
    }
}

static void copy_selections(const StrBuf *field) {
    if (selections.count == 0) return;
    StrBuf copied = strbuf_create(1024);
    for (u64 i = 0; i < selections.count; i++) {
        i32 start = selection_start(*selection_at(i));
        i32 end = clamp_offset(selection_end(*selection_at(i)), text_length(field));
        if (start < end) strbuf_append(&copied, (u64)(end - start), field->data + start);
    }
    if (copied.size) ui_effects.set_clipboard_text(str_of(copied));
    strbuf_free(&copied);
}

static bool is_control(u8 byte) { return byte < 0x20 || byte == 0x7F; }

u64 one_line_text(char *bytes, u64 size) {
    if (size && bytes[size - 1] == '\n') size--;
    if (size && bytes[size - 1] == '\r') size--;
    u64 kept = 0;
    for (u64 i = 0; i < size; i++) {
        u8 byte = (u8)bytes[i];
        if (byte == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue; // one space for CR LF
        if (byte == '\r' || byte == '\n' || byte == '\t') bytes[kept++] = ' ';
        else if (!is_control(byte)) bytes[kept++] = (char)byte;
    }
    return kept;
}

// A field is one line: the pasted text is made so before it goes in.
static bool paste(StrBuf *field) {
    Str pasted = ui_effects.get_clipboard_text(&paste_unreadable);
    if (pasted.data) pasted.size = utf8_boundary_at_or_before(pasted, MAX_PASTE);
    pasted.size = pasted.data ? one_line_text(pasted.data, pasted.size) : 0;
    if (pasted.size == 0) {
        if (pasted.data) os_free(pasted.data);
        return false;
    }
    if (selections.count) replace_selections(field, pasted);
    os_free(pasted.data);
    return true;
}

static bool edit_by_key(StrBuf *field, u16 key, u8 state, u8 modifiers) {
    bool shift = modifiers & EDIT_SHIFT, control = modifiers & EDIT_CONTROL;
    if (state == OS_STATE_RELEASED) {
        if (key == OS_KEY_SHIFT) merge_selections();
        return false;
    }
    if (state != OS_STATE_PRESSED && state != OS_STATE_REPEAT) return false;
    i32 length = text_length(field);
    switch (key) {
    case OS_KEY_LEFT:
    case OS_KEY_RIGHT:
        move_carets(field, key == OS_KEY_RIGHT, control, shift);
        return false;
    case OS_KEY_HOME: {
        if (selections.count == 0) return false;
        i32 anchor = 0;
        if (shift) {
            for (u64 i = 0; i < selections.count; i++) {
                if (selection_at(i)->anchor > anchor) anchor = selection_at(i)->anchor;
            }
        }
        select_only(anchor, 0);
        return false;
    }
    case OS_KEY_END: {
        if (selections.count == 0) return false;
        i32 anchor = length;
        if (shift) {
            for (u64 i = 0; i < selections.count; i++) {
                if (selection_at(i)->anchor < anchor) anchor = selection_at(i)->anchor;
            }
        }
        select_only(anchor, length);
        return false;
    }
    case OS_KEY_BACKSPACE:
    case OS_KEY_DELETE:
        delete_at_carets(field, key == OS_KEY_DELETE, control);
        return true;
    }
    if (!control) return false;
    switch (key) {
    case 'A':
        select_only(0, length);
        return false;
    case 'C':
        copy_selections(field);
        return false;
    case 'X':
        copy_selections(field);
        replace_selections(field, Str{});
        return true;
    case 'V':
        return paste(field);
    }
    return false;
}

static u32 encode_utf8(u32 code, char *bytes) {
    if (code == 0 || code > 0x1FFFFF) return 0;
    if (code < 0x80) {
        bytes[0] = (char)code;
        return 1;
    }
    if (code < 0x800) {
        bytes[0] = (char)(0xC0 | (code >> 6));
        bytes[1] = (char)(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        bytes[0] = (char)(0xE0 | (code >> 12));
        bytes[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (code & 0x3F));
        return 3;
    }
    bytes[0] = (char)(0xF0 | (code >> 18));
    bytes[1] = (char)(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = (char)(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = (char)(0x80 | (code & 0x3F));
    return 4;
}

bool edit_text_field(StrBuf *field, const OsEvent *event, u8 modifiers) {
    if (event->kind == OS_EVENT_KEY) return edit_by_key(field, event->key.key, event->key.state, modifiers);
    if (event->kind != OS_EVENT_CHAR) return false;
    // Control shortcuts type nothing; Control with Alt is AltGr and types.
    if ((modifiers & EDIT_CONTROL) && !(modifiers & EDIT_ALT)) return false;
    // The first UTF-16 half waits for the second so that the text gets the
    // character's own four bytes, not two invalid three-byte halves that
    // nothing on disk could match. A half without its partner is typed alone;
    // one typed into another field never joins this field's text.
    if (held_half.field != field) held_half = HeldHalf{};
    u32 code = event->character.code;
    // Escape, Backspace and the like also arrive as characters: a field
    // never takes a control character.
    if (code < 0x80 && is_control((u8)code)) return false;
    char bytes[8];
    u32 size = 0;
    if (code >= 0xD800 && code <= 0xDBFF) {
        u32 unpaired = held_half.code;
        held_half = HeldHalf{field, code};
        if (!unpaired) return false;
        size = encode_utf8(unpaired, bytes);
        replace_selections(field, Str{size, bytes});
        return true;
    }
    if (held_half.code) {
        u32 high = held_half.code;
        if (code >= 0xDC00 && code <= 0xDFFF) code = 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00);
        else size = encode_utf8(high, bytes);
        held_half = HeldHalf{};
    }
    size += encode_utf8(code, bytes + size);
    replace_selections(field, Str{size, bytes});
    return true;
}
