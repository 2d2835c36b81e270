// SPDX-License-Identifier: MIT
#include "documents/FontChoice.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

#include "documents/DocumentErrors.h"
#include "platform/CodePage.h"

namespace gq {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* Fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// fontconfig's best match for a family at the regular weight and slant.
Pattern Match(const std::string& family) {
  // The substitutions fill in defaults such as weight and slant before matching. The match may be
  // a different family that fontconfig puts in place of the one asked for, which is why ChooseFont
  // checks HasFamily.
  Pattern pattern(FcPatternCreate());
  if (!pattern) throw std::bad_alloc();
  FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // Null when fontconfig finds no match; callers test for that.
  return Pattern(FcFontMatch(nullptr, pattern.get(), &result));
}

// Family names compare as fontconfig compares them: blanks and case do not
// count.
std::string Folded(std::string_view name) {
  // Only spaces are dropped, so "Open Sans" and "opensans" fold to the same string.
  std::string folded;
  for (char c : name) {
    if (c != ' ') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

bool HasFamily(FcPattern* font, const std::string& family) {
  const std::string wanted = Folded(family);
  FcChar8* name = nullptr;
  // A pattern can carry several family names; a match on any one of them counts.
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (Folded(reinterpret_cast<const char*>(name)) == wanted) return true;
  }
  return false;
}

std::string StringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  // Returns empty when the object is absent, and ChooseFont treats an empty family or file as no
  // font at all.
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(value);
}

// The metrics as Skia reads them from FreeType for a browser: FreeType's
// ascender, descender and height (from hhea, or OS/2 where hhea has none),
// or the OS/2 typographic ones when the font sets USE_TYPO_METRICS.
void ReadMetrics(FontChoice& font) {
  // Each call opens its own FreeType library. On any failure the metrics keep whatever values they
  // already had.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  FT_Face face = nullptr;
  if (FT_New_Face(library, font.file.c_str(), font.index, &face) == 0) {
    // Only scalable faces with a positive units-per-em are read; every value is divided by it to
    // give a measure per em.
    if ((face->face_flags & FT_FACE_FLAG_SCALABLE) && face->units_per_EM > 0) {
      const float upem = face->units_per_EM;
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      constexpr FT_UShort kUseTypoMetrics = 1 << 7;
      // Bit 7 of fsSelection is the flag. Descenders are negative in the font and are negated
      // here, so descent comes out positive.
      if (os2 && os2->version != 0xFFFF && (os2->fsSelection & kUseTypoMetrics)) {
        font.metrics.ascent = os2->sTypoAscender / upem;
        font.metrics.descent = -os2->sTypoDescender / upem;
        font.metrics.line_gap = os2->sTypoLineGap / upem;
      } else {
        font.metrics.ascent = face->ascender / upem;
        font.metrics.descent = -face->descender / upem;
        // The gap is the height less the ascent and the descent. With height 1200, ascender 900
        // and descender -250 in 1000 units, that is (1200 - 250 - 900) / 1000 = 0.05.
        font.metrics.line_gap = (face->height + face->descender - face->ascender) / upem;
      }
      if (font.metrics.line_gap < 0) font.metrics.line_gap = 0;
      float widest = 0;
      // The widest advance is taken over the single bytes 0x20 to 0xFF, mapped through
      // Cp1252ToCodePoint, skipping 0x7F and bytes with no glyph. Unscaled advances are in font
      // units, hence the division by upem.
      for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        const FT_UInt glyph =
            FT_Get_Char_Index(face, Cp1252ToCodePoint(static_cast<unsigned char>(b)));
        FT_Fixed advance = 0;
        if (glyph != 0 && FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
          widest = std::max(widest, advance / upem);
        }
      }
      // If no byte had a glyph, max_advance keeps its previous value.
      if (widest > 0) font.metrics.max_advance = widest;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

}  // namespace

// The requested family is tried first and the fallback family second. The first match that really
// carries its candidate's family wins, and the font counts as substituted when that was the
// fallback.
FontChoice ChooseFont(std::string_view family) {
  if (!FcInit()) throw EDocumentError(msg::kNoFont);
  FontChoice font;
  font.requested = std::string(family);
  Pattern chosen;
  for (const std::string& candidate : {font.requested, std::string("Verdana")}) {
    Pattern match = Match(candidate);
    if (match && HasFamily(match.get(), candidate)) {
      chosen = std::move(match);
      font.substituted = candidate != font.requested;
      break;
    }
  }
  // If neither is installed, fontconfig's own substitute for the requested family is used and
  // marked as substituted.
  if (!chosen) {
    chosen = Match(font.requested);
    font.substituted = true;
  }
  if (!chosen) throw EDocumentError(msg::kNoFont);
  font.family = StringOf(chosen.get(), FC_FAMILY);
  font.file = StringOf(chosen.get(), FC_FILE);
  int index = 0;
  // The face's index within its file stays 0 when the pattern gives none.
  if (FcPatternGetInteger(chosen.get(), FC_INDEX, 0, &index) == FcResultMatch) font.index = index;
  if (font.family.empty() || font.file.empty()) throw EDocumentError(msg::kNoFont);
  ReadMetrics(font);
  return font;
}

std::string SubstitutionWarning(const FontChoice& font) {
  return "font '" + font.requested + "' is not installed; using '" + font.family + "'";
}

// Returns an empty result if fontconfig cannot start or lists nothing. Slanted and
// non-normal-width faces are skipped.
FamilyWeights WeightsOfFamily(const std::string& family) {
  FamilyWeights found;
  if (!FcInit()) return found;
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family));
  std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(
      FcObjectSetBuild(FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_VARIABLE, nullptr), FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> fonts(
      FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
  if (!fonts) return found;
  std::vector<std::int32_t>& weights = found.weights;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    int slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcPatternGetInteger(font, FC_WIDTH, 0, &width);
    if (slant != FC_SLANT_ROMAN || width != FC_WIDTH_NORMAL) continue;
    FcRange* range = nullptr;
    double weight = 0, end = 0;
    // A variable face reports its weight as a range, and both ends are pushed, so after sorting
    // the first and last entries span the axis. Weights are converted from fontconfig's scale to
    // the OpenType one and rounded.
    if (FcPatternGetRange(font, FC_WEIGHT, 0, &range) == FcResultMatch &&
        FcRangeGetDouble(range, &weight, &end) && end > weight) {
      found.variable = true;
      weights.push_back(static_cast<std::int32_t>(std::lround(FcWeightToOpenTypeDouble(weight))));
      weights.push_back(static_cast<std::int32_t>(std::lround(FcWeightToOpenTypeDouble(end))));
    } else if (FcPatternGetDouble(font, FC_WEIGHT, 0, &weight) == FcResultMatch) {
      weights.push_back(static_cast<std::int32_t>(std::lround(FcWeightToOpenTypeDouble(weight))));
    }
  }
  // Several files can share a weight, so the list is sorted and duplicates are removed.
  std::sort(weights.begin(), weights.end());
  weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
  return found;
}

std::vector<std::int32_t> WeightsInRange(const FamilyWeights& family, std::int32_t low,
                                         std::int32_t high) {
  std::vector<std::int32_t> in;
  // No faces, or a range whose low end is above its high end, gives no weights.
  if (family.weights.empty() || low > high) return in;
  if (family.variable) {
    const std::int32_t first = std::max(low, family.weights.front());
    const std::int32_t last = std::min(high, family.weights.back());
    if (first <= last) {
      in.push_back(first);
      // Adds every multiple of kWeightStep strictly between the two ends. For low 320 and high 480
      // on a 100 to 900 axis this gives 320, 350, 400, 450, 480.
      for (std::int32_t w = (first / kWeightStep + 1) * kWeightStep; w < last; w += kWeightStep) {
        in.push_back(w);
      }
      if (last > first) in.push_back(last);
      return in;
    }
  }
  // A variable axis that misses the range entirely ends up here, among the listed weights, which
  // are the axis ends.
  for (std::int32_t w : family.weights) {
    if (w >= low && w <= high) in.push_back(w);
  }
  if (!in.empty()) return in;
  // None within: the face nearest the range.
  std::int32_t best = family.weights.front();
  const auto off = [&](std::int32_t w) { return w < low ? low - w : w > high ? w - high : 0; };
  for (std::int32_t w : family.weights) {
    if (off(w) < off(best)) best = w;
  }
  return {best};
}

}  // namespace gq
