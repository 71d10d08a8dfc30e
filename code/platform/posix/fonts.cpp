// The system's fonts through fontconfig: one list sorted for monospace text,
// taken once, in which each font's character set says what it maps.
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "platform/os.h"

struct OsFontList {
    FcFontSet *fonts;
};

OsFontList *os_open_font_list() {
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config) return nullptr;
    FcPattern *pattern = FcNameParse((const FcChar8 *)"monospace");
    FcFontSet *fonts = nullptr;
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // Untrimmed: a font that only repeats earlier coverage is still a
        // second chance when an earlier one cannot be read.
        fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    if (!fonts) return nullptr;
    OsFontList *list = (OsFontList *)os_alloc_zeroed(sizeof(OsFontList));
    if (!list) {
        FcFontSetDestroy(fonts);
        return nullptr;
    }
    list->fonts = fonts;
    return list;
}

void os_close_font_list(OsFontList *list) {
    if (!list) return;
    FcFontSetDestroy(list->fonts);
    os_free(list);
}

// Outline fonts only: bitmap and Type 1 files cannot be drawn from.
static bool is_outline_font(FcPattern *font) {
    FcChar8 *format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    return strcmp((const char *)format, "TrueType") == 0 || strcmp((const char *)format, "CFF") == 0;
}

Str os_read_font_with_char(OsFontList *list, u32 code, u32 *position, i32 *face) {
    if (!list) return Str{};
    for (; *position < (u32)list->fonts->nfont; ++*position) {
        FcPattern *font = list->fonts->fonts[*position];
        FcCharSet *characters = nullptr;
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) continue;
        if (!FcCharSetHasChar(characters, code) || !is_outline_font(font)) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        Str bytes = os_read_file(str_from_cstr((const char *)file));
        if (!bytes.data) continue;
        ++*position;
        *face = index & 0xFFFF; // the upper bits name a variable font's instance
        return bytes;
    }
    return Str{};
}
