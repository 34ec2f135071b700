#include "framework/ui/glyph_advances.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <memory>
#include <vector>

#include "imgui.h"

namespace varne {
namespace {

struct LibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryDone>;
using Face = std::unique_ptr<FT_FaceRec_, FaceDone>;

// The fonts of an atlas, each opened once.
class Faces {
 public:
  explicit Faces(FT_Library library) : library_(library) {}

  // The config's font at its size as the builder requested it: ascent plus descent span
  // SizePixels. Null when FreeType cannot read it.
  FT_Face sized(const ImFontConfig& config) {
    FT_Face face = open(config);
    if (face == nullptr) return nullptr;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = static_cast<FT_Long>(std::floor(config.SizePixels * 64.0f));
    return FT_Request_Size(face, &request) == 0 ? face : nullptr;
  }

 private:
  FT_Face open(const ImFontConfig& config) {
    for (const auto& [data, face] : faces_) {
      if (data == config.FontData) return face.get();
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, static_cast<const FT_Byte*>(config.FontData),
                           static_cast<FT_Long>(config.FontDataSize),
                           static_cast<FT_Long>(config.FontNo), &face) != 0) {
      face = nullptr;
    }
    faces_.emplace_back(config.FontData, Face(face));
    return face;
  }

  FT_Library library_;
  std::vector<std::pair<const void*, Face>> faces_;
};

}  // namespace

void set_exact_advances(ImFontAtlas& atlas) {
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) return;
  Library library(raw);
  Faces faces(library.get());
  for (ImFont* font : atlas.Fonts) {
    std::vector<const ImFontConfig*> sources;
    for (const ImFontConfig& config : atlas.ConfigData) {
      if (config.DstFont == font) sources.push_back(&config);
    }
    // One source at a time, as a face holds one size: each glyph takes the advance of the first
    // source that has it.
    std::vector<bool> done(static_cast<std::size_t>(font->Glyphs.Size), false);
    for (const ImFontConfig* config : sources) {
      FT_Face face = faces.sized(*config);
      for (int i = 0; i < font->Glyphs.Size; ++i) {
        if (done[static_cast<std::size_t>(i)]) continue;
        ImFontGlyph& glyph = font->Glyphs[i];
        FT_UInt index = face != nullptr ? FT_Get_Char_Index(face, glyph.Codepoint) : 0;
        if (index == 0) continue;
        done[static_cast<std::size_t>(i)] = true;
        FT_Fixed advance = 0;
        if (!config->PixelSnapH && FT_Get_Advance(face, index, FT_LOAD_NO_HINTING, &advance) == 0) {
          glyph.AdvanceX = static_cast<float>(advance) / 65536.0f + config->GlyphExtraSpacing.x;
        }
      }
    }
    font->BuildLookupTable();
  }
}

}  // namespace varne
