// The system's fonts through GDI: the families it enumerates, fixed-pitch
// ones first; a font's bytes are read with GetFontData, which also serves
// fonts that lie outside the fonts folder (as under wine).
#include <initializer_list>

#include "platform/win32/win32.h"

struct OsFontList {
    HDC dc;
    Array faces; // of LOGFONTW, one per family
};

struct FamilyListing {
    Array *faces;
    bool fixed_pitch; // this pass takes fixed-pitch families only
};

static int CALLBACK note_family(const LOGFONTW *logfont, const TEXTMETRICW *, DWORD type, LPARAM context) {
    FamilyListing *listing = (FamilyListing *)context;
    bool fixed = (logfont->lfPitchAndFamily & 3) == FIXED_PITCH;
    // Outline fonts only; "@" names the same family set for vertical text.
    if (!(type & TRUETYPE_FONTTYPE) || logfont->lfFaceName[0] == L'@' || fixed != listing->fixed_pitch) return 1;
    for (u64 i = 0; i < listing->faces->count; i++) {
        if (lstrcmpW(array_at<LOGFONTW>(*listing->faces, i)->lfFaceName, logfont->lfFaceName) == 0) return 1;
    }
    LOGFONTW face = *logfont;
    face.lfHeight = 16;
    face.lfWidth = 0;
    array_push(listing->faces, sizeof(LOGFONTW), &face);
    return 1;
}

OsFontList *os_open_font_list() {
    OsFontList *list = (OsFontList *)os_alloc_zeroed(sizeof(OsFontList));
    if (!list) return nullptr;
    list->dc = CreateCompatibleDC(nullptr);
    LOGFONTW all = {};
    all.lfCharSet = DEFAULT_CHARSET;
    for (bool fixed_pitch : {true, false}) {
        FamilyListing listing = {&list->faces, fixed_pitch};
        if (list->dc) EnumFontFamiliesExW(list->dc, &all, (FONTENUMPROCW)note_family, (LPARAM)&listing, 0);
    }
    if (list->faces.count == 0) {
        os_close_font_list(list);
        return nullptr;
    }
    return list;
}

void os_close_font_list(OsFontList *list) {
    if (!list) return;
    if (list->dc) DeleteDC(list->dc);
    if (list->faces.data) os_free(list->faces.data);
    os_free(list);
}

// GetFontData names tables by their tag read as a little-endian number.
static DWORD table_tag(const char *tag) {
    return (DWORD)(u8)tag[0] | (DWORD)(u8)tag[1] << 8 | (DWORD)(u8)tag[2] << 16 | (DWORD)(u8)tag[3] << 24;
}

// A table of the selected font, or with tag 0 its whole file; a heap block.
static Str font_table(HDC dc, DWORD tag) {
    DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0 || size == 0xFFFFFFFF) return Str{};
    char *bytes = (char *)os_alloc(size + 1);
    if (!bytes) return Str{};
    if (GetFontData(dc, tag, 0, bytes, size) != size) {
        os_free(bytes);
        return Str{};
    }
    bytes[size] = 0;
    return Str{size, bytes};
}

static u32 read_u16(const char *p) { return (u32)(u8)p[0] << 8 | (u8)p[1]; }
static u32 read_u32(const char *p) { return read_u16(p) << 16 | read_u16(p + 2); }

// GDI answers for the Basic Multilingual Plane only; past it a font that
// has a full-range character map (format 12) is worth reading to see.
static bool may_map(HDC dc, u32 code) {
    if (code <= 0xFFFF) {
        WCHAR unit = (WCHAR)code;
        WORD index = 0xFFFF;
        return GetGlyphIndicesW(dc, &unit, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF;
    }
    Str map = font_table(dc, table_tag("cmap"));
    bool full_range = false;
    if (map.size >= 4) {
        u64 count = read_u16(map.data + 2);
        for (u64 i = 0; i < count && 4 + 8 * (i + 1) <= map.size && !full_range; i++) {
            u64 offset = read_u32(map.data + 4 + 8 * i + 4);
            full_range = offset + 2 <= map.size && read_u16(map.data + offset) == 12;
        }
    }
    if (map.data) os_free(map.data);
    return full_range;
}

Str os_read_font_with_char(OsFontList *list, u32 code, u32 *position, i32 *face) {
    if (!list) return Str{};
    for (; *position < list->faces.count; ++*position) {
        HFONT font = CreateFontIndirectW(array_at<LOGFONTW>(list->faces, *position));
        if (!font) continue;
        HGDIOBJ previous = SelectObject(list->dc, font);
        Str bytes = Str{};
        if (may_map(list->dc, code)) {
            // A face of a collection comes as the whole collection.
            bytes = font_table(list->dc, table_tag("ttcf"));
            if (!bytes.data) bytes = font_table(list->dc, 0);
        }
        SelectObject(list->dc, previous);
        DeleteObject(font);
        if (!bytes.data) continue;
        ++*position;
        *face = -1; // GDI does not say which face of a collection it chose
        return bytes;
    }
    return Str{};
}
