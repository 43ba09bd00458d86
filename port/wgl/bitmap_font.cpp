// GDI fonts matched through fontconfig, and wglUseFontBitmaps rendering them with FreeType.
#include "common/trace.h"
#include "win32/window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

// Resolves a font request to a font file once, when the font is created, and opens that file only
// when display lists are recorded from it. A handle is the address of a record owned by the fonts
// list, and a device context holds such an address, or null for the stock font. The usual order is
// CreateFont, SelectObject, wglUseFontBitmaps, then DeleteObject once the font is no longer
// selected. The stock font skips creation and is matched on first use. Matching tells of failure
// only by leaving the file name empty, which callers must test.
struct HFONT__ {
    // The request, as CreateFont took it.
    int height = 0;
    int width = 0;
    int weight = 0;
    bool italic = false;
    DWORD pitchAndFamily = 0;
    std::string faceName;
    // The font file fontconfig matched; empty when nothing matched.
    std::string file;
    // Which face to open within the file, since one collection file can hold several.
    int faceIndex = 0;
};

namespace port {
namespace {
// Owns the created fonts. Each record has its own allocation, so handles stay valid when the
// vector grows.
std::vector<std::unique_ptr<HFONT__>> fonts;
// Has static storage and never enters the fonts list, so lookups and deletion treat it apart. Its
// zero height leads SetSize to the default em of 12 pixels.
HFONT__ stockFont; // what a device context holds before a font is selected
// Started by the first wglUseFontBitmaps that gets that far, then kept for later calls.
FT_Library freetype = nullptr;

// Faces whose fallback, where the face itself is missing, must keep a fixed pitch.
bool IsFixedPitchFace(const std::string& face) {
    static const char* const faces[] = {"Courier New", "Courier",  "Lucida Console",
                                        "Consolas",    "Fixedsys", "Terminal"};
    // The whole name must match, in either case: "courier new" is found, "Courier New Bold" is
    // not.
    for (const char* known : faces) {
        if (strcasecmp(face.c_str(), known) == 0)
            return true;
    }
    return false;
}

// Builds a fontconfig pattern from the request, lets fontconfig complete it, and copies the best
// match's path and face index into the font. An early return leaves the file as it was, which is
// empty for a new record.
void Match(HFONT__& font) {
    if (!FcInit())
        return;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return;
    if (!font.faceName.empty()) {
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(font.faceName.c_str()));
    }
    // The low two bits hold the pitch and the high four bits of the byte the family, so each is
    // masked out before comparing.
    const DWORD pitch = font.pitchAndFamily & 0x3;
    if (pitch == FIXED_PITCH || (font.pitchAndFamily & 0xF0) == FF_MODERN ||
        IsFixedPitchFace(font.faceName)) {
        // Added after the requested face, so it ranks second: an installed face still wins, and a
        // monospaced one replaces it if missing.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    }
    if (font.weight != FW_DONTCARE) {
        // Windows weights share the OpenType scale but fontconfig has its own: 400 becomes 80 and
        // 700 becomes 200. FW_DONTCARE adds no weight here, leaving the choice to the defaults.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(font.weight));
    }
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (font.height != 0) {
        // The sign is dropped because the size only guides the match here; SetSize later tells em
        // height from cell height.
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, font.height < 0 ? -font.height : font.height);
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run: the first applies the configured
    // aliases, the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // The string belongs to the match pattern, so it is copied before that pattern is
        // destroyed.
        font.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            font.faceIndex = index;
    }
    FcPatternDestroy(match);
}

// Sizes the face the way GDI reads the height: negative is the character (em) height,
// positive the cell height (ascent plus descent), zero a default; a width is the average
// character width.
bool SetSize(FT_Face face, const HFONT__& font) {
    // A face with only fixed bitmap sizes takes its first one, whatever height or width was asked.
    if (!FT_IS_SCALABLE(face)) {
        return face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0;
    }
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // Null for a face without an OS/2 table; the cell height then comes from the face's own
    // metrics and a requested width is ignored.
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double em = 12;
    if (font.height < 0) {
        em = -double(font.height);
    } else if (font.height > 0) {
        // The descender is normally negative, so subtracting it adds the part below the baseline.
        // With ascent 1854, descent 434 and 2048 units per em, a height of 16 gives 16 * 2048 /
        // 2288 = 14.3, hence 14 pixels.
        double cell = os2 != nullptr ? double(os2->usWinAscent) + os2->usWinDescent
                                     : double(face->ascender) - face->descender;
        if (cell <= 0)
            cell = unitsPerEm;
        em = font.height * unitsPerEm / cell;
    }
    // Zero makes FreeType use the height for the width too, which keeps the natural proportions. A
    // width of 8 with an average of 1024 units in a 2048 unit em gives 16.
    double emWidth = 0;
    if (font.width > 0 && os2 != nullptr && os2->xAvgCharWidth > 0) {
        emWidth = font.width * unitsPerEm / os2->xAvgCharWidth;
    }
    // Rounds to the nearest pixel, but never below 1.
    const FT_UInt pixels = FT_UInt(em + 0.5) > 0 ? FT_UInt(em + 0.5) : 1;
    return FT_Set_Pixel_Sizes(face, FT_UInt(emWidth + 0.5), pixels) == 0;
}

// ANSI character codes: Windows-1252, whose 0x80-0x9F differ from Latin-1.
FT_ULong UnicodeOf(DWORD code) {
    // Indexed by code minus 0x80, so 0x80 gives the euro sign, 0x20AC. A zero marks a code with no
    // character assigned in this table.
    static const unsigned short high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (code >= 0x80 && code < 0xA0)
        return high[code - 0x80];
    return code;
}

// One glyph as a 1-bit bitmap, rows from the bottom up and packed to whole bytes, as
// glBitmap reads it with an unpack alignment of 1.
void RecordGlyph(FT_Face face, DWORD code, GLuint list) {
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0;
    // One byte even for an empty glyph, so that the data pointer is valid. A glyph that fails to
    // load still gets a list, which draws nothing and does not advance.
    std::vector<GLubyte> bits(1, 0);
    const FT_UInt glyph = FT_Get_Char_Index(face, UnicodeOf(code));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) ==
        0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The advance is in 64ths of a pixel; adding 32 rounds to the nearest: 608 (9.5 pixels)
        // becomes 10.
        advance = float((slot->advance.x + 32) >> 6);
        // A blank such as a space has no bitmap: it keeps a zero size and only moves the raster
        // position.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.width > 0 && bitmap.rows > 0) {
            width = int(bitmap.width);
            rows = int(bitmap.rows);
            left = slot->bitmap_left;
            top = slot->bitmap_top;
            // Eight pixels to a byte, rounded up: a width of 10 takes 2 bytes. FreeType's rows may
            // be padded further, so its pitch is used for reading and this size for writing.
            const size_t rowBytes = (size_t(width) + 7) / 8;
            bits.assign(rowBytes * size_t(rows), 0);
            const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
            for (int y = 0; y < rows; ++y) {
                const unsigned char* source = bitmap.buffer + size_t(y) * size_t(pitch);
                // Turns the rows over, as FreeType stores the top one first: of 3 rows, row 0
                // lands at index 2.
                std::copy(source, source + rowBytes,
                          bits.begin() + long(size_t(rows - 1 - y) * rowBytes));
            }
        }
    }
    // The allocations are all behind at this point, so running out of memory cannot leave a list
    // open.
    glNewList(list, GL_COMPILE);
    // The origin is counted from the bitmap's lower left corner. With 10 rows and a top of 8, it
    // lies 2 rows up, which puts those 2 rows below the baseline.
    glBitmap(width, rows, float(-left), float(rows - top), advance, 0, bits.data());
    glEndList();
}
} // namespace
} // namespace port

HFONT WINAPI CreateFont(int height, int width, int escapement, int orientation, int weight,
                        DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                        DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName) {
    (void)escapement;
    (void)orientation;
    (void)underline;
    (void)strikeOut;
    (void)charSet;
    (void)outPrecision;
    (void)clipPrecision;
    (void)quality;
    try {
        auto font = std::make_unique<HFONT__>();
        font->height = height;
        font->width = width;
        font->weight = weight;
        font->italic = italic != 0;
        font->pitchAndFamily = pitchAndFamily;
        if (faceName != nullptr)
            font->faceName = faceName;
        port::Match(*font);
        if (font->file.empty()) {
            return port::Refuse(port::Layer::wgl, "CreateFont: fontconfig has no font for \"%s\"",
                                font->faceName.c_str());
        }
        // Taken before the move, which empties the local pointer.
        HFONT handle = font.get();
        port::fonts.push_back(std::move(font));
        return handle;
    } catch (const std::bad_alloc&) {
        return port::Refuse(port::Layer::wgl, "CreateFont: no memory");
    }
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
    HDC__* dc = port::FindDC(handle);
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "SelectObject: %p is no device context",
                            static_cast<void*>(handle));
    }
    if (object == nullptr)
        return port::Refuse(port::Layer::wgl, "SelectObject: no object");
    HFONT font = nullptr;
    // The handle is only compared with known addresses, not dereferenced, so a stale one is
    // refused without touching freed memory.
    for (const auto& record : port::fonts) {
        if (record.get() == object)
            font = record.get();
    }
    if (font == nullptr && object != &port::stockFont) { // only fonts exist
        return port::Refuse(port::Layer::wgl,
                            "SelectObject: %p is no font, and there are only fonts", object);
    }
    // A null font in the device context stands for the stock font, which is handed out as a real
    // handle so the caller can select it back. Selecting it stores null again.
    HFONT previous = dc->font != nullptr ? dc->font : &port::stockFont;
    dc->font = font;
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    // Reports success but frees nothing, since the stock font is not allocated.
    if (object == &port::stockFont)
        return TRUE;
    for (auto it = port::fonts.begin(); it != port::fonts.end(); ++it) {
        if (it->get() != object)
            continue;
        // Windows keeps an object that is still selected into a device context.
        if (port::IsSelectedInAnyDC(it->get())) {
            return port::Refuse(port::Layer::wgl, "DeleteObject: font %p is still selected",
                                object);
        }
        // Destroys the record and invalidates the iterator, so the loop must end here.
        port::fonts.erase(it);
        return TRUE;
    }
    return port::Refuse(port::Layer::wgl, "DeleteObject: %p is no font", object);
}

// Records one list per character code: with first 32 and listBase 1000, code 65 goes to list 1033.
// The requirements are checked before any GL state changes.
BOOL WINAPI wglUseFontBitmaps(HDC handle, DWORD first, DWORD count, DWORD listBase) {
    HDC__* dc = port::FindDC(handle);
    if (dc == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: %p is no device context",
                            static_cast<void*>(handle));
    }
    if (glXGetCurrentContext() == nullptr) {
        return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: no current context");
    }
    HFONT__* font = dc->font != nullptr ? dc->font : &port::stockFont;
    if (font->file.empty()) {
        if (font != &port::stockFont) {
            return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: the font has no file");
        }
        try {
            // Runs until a match succeeds; the file found then stays in the stock font for later
            // calls.
            font->faceName = "sans-serif";
            port::Match(*font);
        } catch (const std::bad_alloc&) {
            return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: no memory");
        }
        if (font->file.empty()) {
            return port::Refuse(port::Layer::wgl,
                                "wglUseFontBitmaps: fontconfig has no sans-serif font");
        }
    }
    if (port::freetype == nullptr && FT_Init_FreeType(&port::freetype) != 0) {
        // Cleared so that the next call tries to start it again.
        port::freetype = nullptr;
        return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: FreeType does not start");
    }
    FT_Face face = nullptr;
    if (FT_New_Face(port::freetype, font->file.c_str(), font->faceIndex, &face) != 0) {
        return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: FreeType cannot read %s",
                            font->file.c_str());
    }
    if (!port::SetSize(face, *font)) {
        FT_Done_Face(face);
        return port::Refuse(port::Layer::wgl, "wglUseFontBitmaps: FreeType cannot size %s as asked",
                            font->file.c_str());
    }
    // The bitmaps are unpacked while the lists are recorded: set the unpack state they are
    // packed for, and give the caller's back afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool recorded = true;
    try {
        for (DWORD i = 0; i < count; ++i)
            port::RecordGlyph(face, first + i, listBase + i);
    } catch (const std::bad_alloc&) {
        recorded = false; // the glyphs after this one have no lists
    }
    glPopClientAttrib();
    FT_Done_Face(face);
    // FALSE after running out of memory, though lists recorded before that remain.
    return recorded ? TRUE : FALSE;
}
