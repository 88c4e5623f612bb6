/*
 * Opens a font for drawing text: fontconfig finds an installed file for a name, weight and slant,
 * and FreeType loads it at a size and renders characters into byte coverage bitmaps. When
 * fontconfig has no configuration, the lookup is skipped and the face is built from the font bytes
 * linked into the program. open_font_face joins the steps, and FreeTypeFace::open must succeed
 * before ascender, height or render are called, since they read face_ without checking it.
 */
#include "platform/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/optional_library.h"

namespace kestrel::platform {
namespace {

// Liberation Sans, carried in the player (fallback_font.S).
extern "C" const unsigned char kestrel_fallback_font[];
// The address of this symbol minus that of kestrel_fallback_font is the byte count handed to
// FT_New_Memory_Face.
extern "C" const unsigned char kestrel_fallback_font_end[];

// The installed fonts are scanned once per process; later lookups reuse them.
// A system without fontconfig's configuration has no fonts to offer: that is
// said once, rather than by fontconfig at every lookup, and text is drawn
// with the carried font.
FcConfig* font_configuration() {
  // A function-local static is built once, even with several threads; a null result is kept as
  // well, so the report below is made only once.
  static FcConfig* const config = []() -> FcConfig* {
    const char* file = std::getenv("FONTCONFIG_FILE");
    std::error_code ignored;
    // The default file is checked only when FONTCONFIG_PATH is unset and FONTCONFIG_FILE does not
    // name another file; the error_code overload makes a failed check answer false instead of
    // throwing.
    if (std::getenv("FONTCONFIG_PATH") == nullptr &&
        !std::filesystem::exists(file != nullptr ? file : "/etc/fonts/fonts.conf", ignored)) {
      report_missing("fontconfig's configuration", "no /etc/fonts/fonts.conf",
                     "text is drawn in Liberation Sans");
      return nullptr;
    }
    return FcInitLoadConfigAndFonts();
  }();
  return config;
}

bool find_font_file(const std::string& name, bool bold, bool italic, std::string& file, int& index,
                    std::string& error) {
  FcConfig* config = font_configuration();
  if (config == nullptr) {
    error = "fontconfig cannot be initialised";
    return false;
  }
  // The name is parsed as a fontconfig pattern, and the wanted weight and slant are added to it.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (pattern == nullptr) {
    error = "\"" + name + "\" is not a font name";
    return false;
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions fill in the pattern before matching, configuration rules first and defaults
  // after.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* path = nullptr;
  const bool found =
      match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found) {
    // path points into match, so it is copied here before match is destroyed below.
    file = reinterpret_cast<const char*>(path);
    // A match without an index is taken to be the first face in its file.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  } else {
    error = "no installed font matches \"" + name + "\"";
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

class FreeTypeFace final : public FontFace {
 public:
  ~FreeTypeFace() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  // The font file, or the carried font when the file is empty.
  bool open(const std::string& file, int index, int size, std::string& error) {
    // Reset on failure so that the destructor does not free a library that was never made.
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      error = "FreeType cannot be initialised";
      return false;
    }
    // With an empty file the index is not used and face 0 of the carried bytes is opened.
    const FT_Error failed =
        file.empty()
            ? FT_New_Memory_Face(library_, kestrel_fallback_font,
                                 kestrel_fallback_font_end - kestrel_fallback_font, 0, &face_)
            : FT_New_Face(library_, file.c_str(), index, &face_);
    if (failed != 0) {
      face_ = nullptr;
      error = "cannot open the font file " + file;
      return false;
    }
    // The size is in points in 26.6 fixed point at 96 dpi: size 12 gives 12 * 96 / 72 = 16 pixels
    // per em; sizes below 1 become 1.
    FT_Set_Char_Size(face_, 0, FT_F26Dot6(std::max(size, 1)) * 64, 96, 96);
    return true;
  }

  // Metrics are in 26.6 fixed point; shifting by 6 drops the fraction.
  int ascender() const override { return int(face_->size->metrics.ascender >> 6); }
  int height() const override {
    // The descender is negative, so the difference adds its depth: 15 and -4 pixels give 19.
    return int((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6);
  }

  bool render(char32_t character, GlyphBitmap& glyph) override {
    if (FT_Load_Char(face_, character, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Adding 32 before the shift rounds to the nearest pixel: 600 (9.375 pixels) becomes 632 >> 6
    // = 9.
    glyph.advance = int((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.rows));
    for (int row = 0; row < glyph.rows; ++row) {
      // A row of the bitmap takes pitch bytes, which can be more than width; only width bytes of
      // each row are copied, so coverage is packed with no padding.
      const unsigned char* source = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
      std::copy(source, source + glyph.width,
                glyph.coverage.begin() + std::ptrdiff_t(row) * glyph.width);
    }
    return true;
  }

 private:
  // The face belongs to this library, so the destructor frees the face first.
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace

std::unique_ptr<FontFace> open_font_face(const std::string& name, int size, bool bold, bool italic,
                                         std::string& error) {
  std::string file;
  int index = 0;
  // Without a configuration the file stays empty and the carried font is used; with one, a failed
  // lookup returns null instead.
  if (font_configuration() != nullptr && !find_font_file(name, bold, italic, file, index, error)) {
    return nullptr;
  }
  auto face = std::make_unique<FreeTypeFace>();
  // On failure the unique pointer deletes the face, which frees whatever open did create.
  if (!face->open(file, index, size, error)) return nullptr;
  return face;
}

}  // namespace kestrel::platform
