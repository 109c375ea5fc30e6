#include "pdfengine/truetype_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <fstream>
#include <iterator>

#include "pdfengine/code_pages.h"
#include "pdfengine/glyph_names.h"
#include "pdfengine/wppdf_abi.h"
#include "platform/text.h"

namespace kelvra::pdf {
namespace {

bool IsExcluded(const TResolvedFont& font, const std::vector<std::string>& excluded) {
  for (const std::string& name : excluded) {
    if (SameText(name, font.RequestedName()) || SameText(name, font.Face().FamilyName()) ||
        SameText(name, font.Face().PostScriptName())) {
      return true;
    }
  }
  return false;
}

bool HasTrueTypeOutlines(const TFontFace& face) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(face.FilePath().c_str());
  if (!blob) return false;
  hb_face_t* f = hb_face_create(blob, static_cast<unsigned>(face.FaceIndex()));
  hb_blob_t* glyf = hb_face_reference_table(f, HB_TAG('g', 'l', 'y', 'f'));
  bool has = hb_blob_get_length(glyf) > 0;
  hb_blob_destroy(glyf);
  hb_face_destroy(f);
  hb_blob_destroy(blob);
  return has;
}

// Symbol is one of the standard fonts every viewer carries; any other symbol face's glyphs are
// its own, and a viewer without the face shows other glyphs at its codes.
bool IsStandardSymbolFace(const TResolvedFont& font) {
  return !font.Substituted() && SameText(font.Face().FamilyName(), "Symbol");
}

std::string Subset(const TFontFace& face, const std::vector<uint32_t>& glyphs, const std::vector<char32_t>& unicodes) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(face.FilePath().c_str());
  if (!blob) return {};
  hb_face_t* source = hb_face_create(blob, static_cast<unsigned>(face.FaceIndex()));
  std::string out;
  if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input);
    hb_set_add(glyphSet, 0);
    for (uint32_t g : glyphs) hb_set_add(glyphSet, g);
    hb_set_t* unicodeSet = hb_subset_input_unicode_set(input);
    for (char32_t u : unicodes) hb_set_add(unicodeSet, u);
    // Keep glyph numbers: byte-to-glyph lookups and widths stay as they were.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    if (hb_face_t* subset = hb_subset_or_fail(source, input)) {
      hb_blob_t* result = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* data = hb_blob_get_data(result, &length);
      if (data) out.assign(data, length);
      hb_blob_destroy(result);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(source);
  hb_blob_destroy(blob);
  return out;
}

}  // namespace

char32_t WingdingsUnicode(uint8_t byte) {
  switch (byte) {
    case 0x22: return 0x2702;  // scissors
    case 0x4A: return 0x263A;  // smiling face
    case 0x4C: return 0x2639;  // frowning face
    case 0x6C: return 0x25CF;  // black circle (the engine's bullet)
    case 0x6E: return 0x25A0;  // black square
    case 0x6F: return 0x25A1;  // white square
    case 0x71: return 0x2751;  // shadowed white square
    case 0x76: return 0x2756;  // black diamond minus white X
    case 0xA7: return 0x25AA;  // black small square
    case 0xD8: return 0x27A2;  // arrowhead
    case 0xFC: return 0x2714;  // check mark
    case 0xFD: return 0x2612;  // ballot box with X
    case 0xFE: return 0x2611;  // ballot box with check
    default: return 0;
  }
}

TEmbedding ChooseEmbedding(int fontMode, const TResolvedFont& font, const std::vector<std::string>& excluded) {
  TEmbedding e;
  switch (fontMode) {
    // A viewer's stand-in for a symbol face other than Symbol has none of its glyphs: those
    // faces go in as the symbols mode puts them.
    case wpUseTrueTypeFonts:
      e = font.IsSymbolFace() && !IsStandardSymbolFace(font) ? TEmbedding::Whole : TEmbedding::Reference;
      break;
    case wpEmbedTrueTypeFonts: e = TEmbedding::Whole; break;
    // The symbols mode embeds whatever was asked for as a symbol font.
    case wpEmbedSymbolTrueTypeFonts: e = font.IsSymbol() ? TEmbedding::Whole : TEmbedding::Reference; break;
    // Subsets lose the (3,0) cmap symbol faces are looked up by: those go in whole. A text face
    // asked for as a symbol font is subset like any text face.
    case wpEmbedSubsetTrueType_Charsets:
      e = font.IsSymbolFace() ? TEmbedding::Whole : TEmbedding::SubsetCodePage;
      break;
    case wpEmbedSubsetTrueType_UsedChar:
      e = font.IsSymbolFace() ? TEmbedding::Whole : TEmbedding::SubsetUsed;
      break;
    default: e = TEmbedding::Reference; break;
  }
  // A referenced font is drawn with the viewer's own stand-in face, which holds the standard
  // Latin glyphs but need not hold Cyrillic, Greek or any script without standard Latin names:
  // text in such a code page carries the glyphs it shows.
  if (e == TEmbedding::Reference && fontMode != wpUseBase14Type1Fonts && !font.IsSymbolFace() &&
      !CodePageHasStandardNames(font.CodePage()))
    e = TEmbedding::SubsetUsed;
  if (e == TEmbedding::Reference) return e;
  uint16_t fsType = font.Face().FsType();
  // Restricted licence (value 2 in the low bits) or bitmap embedding only.
  if ((fsType & 0x000F) == 0x0002 || (fsType & 0x0200)) return TEmbedding::Reference;
  if (IsExcluded(font, excluded) || !HasTrueTypeOutlines(font.Face())) return TEmbedding::Reference;
  return e;
}

TFontEncoding TrueTypeEncoding(const TResolvedFont& font) {
  TFontEncoding enc;
  enc.InkKnown = true;
  int upem = font.Face().UnitsPerEm() > 0 ? font.Face().UnitsPerEm() : 1000;
  bool wingdings = LowerCase(font.RequestedName()).find("wingding") != std::string::npos ||
                   LowerCase(font.Face().FamilyName()).find("wingding") != std::string::npos;
  TCodePageTable cp = CodePageToUnicode(font.IsSymbol() ? 0 : font.CodePage());
  for (unsigned b = 32; b < 256; ++b) {
    auto byte = static_cast<uint8_t>(b);
    uint32_t gid = font.GlyphForByte(byte);
    // A text face asked for as a symbol font shows the letters its glyphs are.
    char32_t u = !font.IsSymbol()      ? cp[b]
                 : !font.IsSymbolFace() ? font.UnicodeForByte(byte)
                 : wingdings && WingdingsUnicode(byte) ? WingdingsUnicode(byte)
                                                       : font.UnicodeForByte(byte);
    if (!gid || !u || u == 0x7F) continue;
    enc.Unicode[b] = u;
    enc.Width[b] = static_cast<int>(static_cast<int64_t>(font.AdvanceUnits(byte)) * 1000 / upem);
    FT_Face face = font.Face().Handle();
    if (face && FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) enc.Ink[b] = LoadedGlyphInk(face);
    else enc.InkKnown = false;
    enc.Glyph[b] = GlyphName(u);
  }
  return enc;
}

int DescriptorFlags(const TFontFace& face, bool symbolic) {
  enum : int { kFixedPitch = 1, kSerif = 2, kSymbolic = 4, kNonsymbolic = 32, kItalic = 64 };
  int flags = symbolic ? kSymbolic : kNonsymbolic;
  FT_Face ft = face.Handle();
  if (!ft) return flags;
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (post && post->isFixedPitch) flags |= kFixedPitch;
  if ((post && post->italicAngle != 0) || (head && (head->Mac_Style & 2))) flags |= kItalic;
  if (os2 && os2->version != 0xFFFF) {
    // IBM family classes 1 to 5 and 7 are the serif ones. Class 0 (none given) leaves it to
    // PANOSE: a Latin text face (kind 2) with serif styles 2 (cove) to 10 (triangle).
    const int familyClass = os2->sFamilyClass >> 8;
    const bool classSerif = (familyClass >= 1 && familyClass <= 5) || familyClass == 7;
    const bool panoseSerif =
        familyClass == 0 && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10;
    if (classSerif || panoseSerif) flags |= kSerif;
  }
  return flags;
}

std::string FontProgram(const TFontFace& face, TEmbedding embedding, const std::vector<uint32_t>& glyphs,
                        const std::vector<char32_t>& unicodes) {
  if (embedding == TEmbedding::Whole) {
    std::ifstream in(face.FilePath(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A collection is not a font program: take its one face out, every glyph kept.
    if (data.compare(0, 4, "ttcf") != 0) return data;
    std::vector<uint32_t> all;
    int count = face.Handle() ? static_cast<int>(face.Handle()->num_glyphs) : 0;
    for (int g = 0; g < count; ++g) all.push_back(static_cast<uint32_t>(g));
    return Subset(face, all, {});
  }
  return Subset(face, glyphs, unicodes);
}

std::string SubsetTag(const std::string& name, const std::vector<uint32_t>& glyphs) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t c) { h = (h ^ c) * 1099511628211ull; };
  for (char c : name) mix(static_cast<uint8_t>(c));
  for (uint32_t g : glyphs)
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(g >> shift));
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

}  // namespace kelvra::pdf
