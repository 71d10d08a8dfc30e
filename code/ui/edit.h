// Editing the focused input field: carets and selections, steps by character
// and by word, deletion, typing, and the clipboard.
#pragma once

#include "foundation/base.h"
#include "platform/os.h"

// Byte offsets into the focused field's text. The anchor is the fixed end,
// the caret the end that moves and is drawn; equal offsets are a plain caret.
struct TextSelection {
    i32 anchor;
    i32 caret;
};

inline i32 selection_start(const TextSelection &s) { return s.anchor < s.caret ? s.anchor : s.caret; }
inline i32 selection_end(const TextSelection &s) { return s.anchor < s.caret ? s.caret : s.anchor; }

// A character outside the Basic Multilingual Plane arrives as two UTF-16
// halves: the first waits here, with the field it was typed into, for the
// second.
struct HeldHalf {
    StrBuf *field;
    u32 code; // 0: none
};

extern StrBuf *focused_field; // the field with the keyboard focus, or null
extern Array selections;      // of TextSelection, belonging to focused_field
extern HeldHalf held_half;

// Empties the list and leaves the one selection given.
void select_only(i32 anchor, i32 caret);

// The modifier keys held at an edit.
enum : u8 {
    EDIT_SHIFT = 1,
    EDIT_CONTROL = 2,
    EDIT_ALT = 4,
};

// Applies one key or character event to the field, with the modifier keys
// held at the time; returns whether its text changed (deleting nothing still
// counts, so that a new search starts).
bool edit_text_field(StrBuf *field, const OsEvent *event, u8 modifiers);
void move_carets(StrBuf *field, bool right, bool by_word, bool extend);
void delete_at_carets(StrBuf *field, bool forward, bool by_word);
// Replaces every selection by text; an empty text deletes.
void replace_selections(StrBuf *field, Str text);
// Combines selections that overlap or touch.
void merge_selections();
// Selects the word around the offset, or the one delimiter there.
void select_word_at(const StrBuf *field, i32 offset);

// Text made fit for a one-line field, in place: a trailing line break goes,
// every other line break (CR LF, CR, LF) and every tab becomes one space, and
// the other control characters (below 0x20, and 0x7F) go. Returns the new size.
u64 one_line_text(char *bytes, u64 size);
// A paste puts at most this many bytes of the clipboard's text into a field
// (cut where a character begins): a field holds one line of query text.
static const u64 MAX_PASTE = 65536;
