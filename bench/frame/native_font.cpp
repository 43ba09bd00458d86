// The frame-rate text's glyphs as the program gets them: the face fontconfig matches for an
// 18-pixel bold "Courier New" (a bold monospace where that is absent), each glyph rendered
// by FreeType to a 1-bit bitmap and kept in a list that draws it with glBitmap and advances
// by its advance width. So both paths draw the same bitmaps.
#include "bench/frame/native_window.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {
namespace {

constexpr int kPixelHeight = 18;
constexpr int kBold = 700; // the OpenType weight

// Asks fontconfig for its nearest face and copies the file name and face index out. Both outputs
// are written only when a file is found, so the caller uses them only after true.
bool MatchFace(std::string* file, int* index) {
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Courier New"));
    // Families are tried in the order added, so this generic name counts only when the one before
    // it has no match.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(kBold));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, kPixelHeight);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions, first the
    // configuration's rules and then the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    // The path string belongs to match, so it is copied before match is destroyed.
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

// Rows bottom-up, packed to whole bytes, for an unpack alignment of 1.
void RecordGlyph(FT_Face face, unsigned code, GLuint list) {
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0;
    // One spare byte keeps data() non-null for a glyph without a bitmap, such as the space.
    std::vector<GLubyte> bits(1, 0);
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) ==
        0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Advances are in 1/64 pixel, and adding 32 rounds to the nearest pixel: 736 (11.5 pixels)
        // gives 768 >> 6 = 12.
        advance = static_cast<float>((slot->advance.x + 32) >> 6);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.width > 0 && bitmap.rows > 0) {
            width = static_cast<int>(bitmap.width);
            rows = static_cast<int>(bitmap.rows);
            left = slot->bitmap_left;
            top = slot->bitmap_top;
            // Eight pixels to a byte, rounded up: a width of 11 gives 18 / 8 = 2 bytes. FreeType's
            // pitch may be wider, so only this much of each row is copied.
            const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
            bits.assign(rowBytes * static_cast<std::size_t>(rows), 0);
            const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
            for (int y = 0; y < rows; ++y) {
                const unsigned char* source = bitmap.buffer + static_cast<std::size_t>(y * pitch);
                // FreeType's first row is the top one and glBitmap's is the bottom one, so row y
                // lands in row rows - 1 - y.
                std::copy(source, source + rowBytes,
                          bits.begin() +
                              static_cast<long>(static_cast<std::size_t>(rows - 1 - y) * rowBytes));
            }
        }
    }
    glNewList(list, GL_COMPILE);
    // The origin puts the baseline on the raster position: 12 rows with top 9 give 3, so three
    // rows hang below it. Compiling the list copies the bits, which may then go out of scope. A
    // glyph that failed to load still gets a list, one that draws nothing and advances by 0.
    glBitmap(width, rows, static_cast<float>(-left), static_cast<float>(rows - top), advance, 0,
             bits.data());
    glEndList();
}

} // namespace

// Needs a current GL context. The result is the first of 96 lists, for codes 32 to 127 in order,
// or 0 when no face could be opened and sized.
unsigned BuildNativeFont() {
    std::string file;
    int index = 0;
    if (!MatchFace(&file, &index)) {
        std::fprintf(stderr, "native: fontconfig matched no face for the text\n");
        return 0;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    FT_Face face = nullptr;
    unsigned base = 0;
    if (FT_New_Face(library, file.c_str(), index, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, kPixelHeight) == 0) {
        base = glGenLists(96);
        // The unpack settings are read while each list is compiled, so they are set before the
        // loop, and the caller's are restored after it.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (unsigned i = 0; i < 96; ++i)
            RecordGlyph(face, 32 + i, base + i);
        glPopClientAttrib();
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return base;
}

} // namespace bench
