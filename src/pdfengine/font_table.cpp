#include "pdfengine/font_table.h"

#include <algorithm>

#include "pdfengine/code_pages.h"
#include "pdfengine/pdf_syntax.h"
#include "platform/text.h"

namespace kelvra::pdf {
namespace {

std::vector<std::string> SplitCommaText(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string name = text.substr(start, comma - start);
    // Comma text quotes names with blanks.
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
    if (a != std::string::npos) names.push_back(name.substr(a, b - a + 1));
    start = comma + 1;
  }
  return names;
}

std::string ToUnicodeCMap(const TFontEncoding& enc) {
  std::string entries;
  int count = 0;
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  auto flush = [&] {
    if (count == 0) return;
    out += Int(count) + " beginbfchar\n" + entries + "endbfchar\n";
    entries.clear();
    count = 0;
  };
  for (unsigned b = 0; b < 256; ++b) {
    if (!enc.Unicode[b] || enc.Glyph[b].empty()) continue;
    std::string utf16;
    AppendUtf16BE(utf16, enc.Unicode[b]);
    entries += HexString(std::string(1, static_cast<char>(b))) + " " + HexString(utf16) + "\n";
    if (++count == 100) flush();
  }
  flush();
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string WidthsArray(const TFontEncoding& enc) {
  std::string w = "/FirstChar 32 /LastChar 255 /Widths [";
  for (int b = 32; b < 256; ++b) {
    w += Int(enc.Glyph[b].empty() ? 0 : enc.Width[b]);
    w += b % 16 == 15 ? "\n" : " ";
  }
  return w + "]";
}

// The /Differences for the bytes above 127 where the code page parts from WinAnsi.
std::string Differences(const TFontEncoding& enc) {
  static const TCodePageTable winAnsi = CodePageToUnicode(1252);
  std::string d = "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [";
  int expected = -1;
  for (int b = 128; b < 256; ++b) {
    if (enc.Glyph[b].empty() || enc.Unicode[b] == winAnsi[b]) continue;
    if (b != expected) d += (expected < 0 ? "" : " ") + Int(b);
    d += " " + Name(enc.Glyph[b]);
    expected = b + 1;
  }
  return d + "] >>";
}

// A PDF name from a face name: printable ASCII without blanks.
std::string PlainName(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c > 32 && c < 127 && c != '/' && c != '(' && c != ')' && c != '[' && c != ']' && c != '<' && c != '>' &&
        c != '{' && c != '}' && c != '%' && c != '#')
      out += static_cast<char>(c);
  }
  return out.empty() ? "Font" : out;
}

// PDF names hold at most 127 bytes, and one reader already warns at 127: names are kept to
// 126. A longer name keeps its start and ends in six letters derived from the whole, so that
// names of different faces stay apart.
std::string LimitedName(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name;
  return name.substr(0, limit - 7) + "-" + SubsetTag(name, {});
}

constexpr size_t kMaxName = 126;
constexpr size_t kStyleSuffix = sizeof ",BoldItalic" - 1;
constexpr size_t kTagPrefix = sizeof "ABCDEF+" - 1;

}  // namespace

TFontTable::TFontTable(TPdfWriter& writer, int fontMode, const std::string& excludedFonts)
    : writer_(writer), fontMode_(fontMode), excluded_(SplitCommaText(excludedFonts)) {}

TFontTable::~TFontTable() = default;

TFontTable::TEntry& TFontTable::NewEntry() {
  entries_.push_back(std::make_unique<TEntry>());
  TEntry& e = *entries_.back();
  e.Name = "F" + Int(static_cast<int64_t>(entries_.size()));
  e.Object = writer_.Reserve();
  return e;
}

TFontTable::TEntry& TFontTable::NewTrueTypeEntry(const TResolvedFont& font, std::string_view faceName) {
  TEntry& entry = NewEntry();
  entry.Base14 = false;
  entry.TrueType = &font;
  entry.FaceName = std::string(faceName);
  entry.Encoding = TrueTypeEncoding(font);
  entry.CodePage = font.IsSymbol() ? 0 : font.CodePage();
  return entry;
}

TFontTable::TEntry* TFontTable::TrueTypeEntry(const TResolvedFont& font, std::string_view faceName) {
  const TEmbedding embedding = ChooseEmbedding(fontMode_, font, excluded_);
  if (embedding == TEmbedding::Reference) {
    // Referenced fonts are written by name, style and encoding: names that differ only by a
    // script suffix ("Times New Roman CE") or in case share one dictionary.
    const auto key = std::make_tuple(UpperCase(TFontResolver::StripScriptSuffix(std::string(faceName))),
                                     font.Bold(), font.Italic(), font.IsSymbol(), font.CodePage());
    if (auto it = referenced_.find(key); it != referenced_.end()) return it->second;
    TEntry* entry = &NewTrueTypeEntry(font, faceName);
    referenced_.emplace(key, entry);
    return entry;
  }
  const TFontFace& face = font.Face();
  auto& slot = programs_[std::make_tuple(face.FilePath(), face.FaceIndex(), embedding)];
  if (!slot) {
    slot = std::make_unique<TProgram>();
    slot->Face = &face;
    slot->Embedding = embedding;
  }
  TProgram* program = slot.get();
  const auto key = std::make_tuple(static_cast<const TProgram*>(program), font.IsSymbol(), font.CodePage());
  if (auto it = embedded_.find(key); it != embedded_.end()) return it->second;
  TEntry* entry = &NewTrueTypeEntry(font, faceName);
  embedded_.emplace(key, entry);
  program->Users.push_back(entry);
  entry->Program = program;
  return entry;
}

TFontUse TFontTable::Use(const TTextRunItem& run) {
  bool bold = run.Style & pisBold, italic = run.Style & pisItalic;
  TEntry* entry = nullptr;
  const TResolvedFont* font = nullptr;
  if (fontMode_ != wpUseBase14Type1Fonts) {
    try {
      TFontRequest request;
      request.FaceName = std::string(run.FontName.empty() ? std::string_view("Arial") : run.FontName);
      request.Bold = bold;
      request.Italic = italic;
      request.Charset = run.Charset;
      font = &TFontResolver::Default().Resolve(request);
    } catch (const std::exception&) {
      font = nullptr;  // no face at all: the base-14 font stands in
    }
    if (font) {
      auto it = trueType_.find(font);
      entry = it != trueType_.end() ? it->second
                                    : trueType_.emplace(font, TrueTypeEntry(*font, run.FontName)).first->second;
    }
  }
  if (!entry) {
    TBase14 base = MapFaceToBase14(run.FontName, bold, italic);
    int codePage = IsSymbolFont(base) ? 0 : CodePageOfCharset(run.Charset);
    auto key = std::make_pair(base, codePage);
    auto it = base14_.find(key);
    if (it != base14_.end()) {
      entry = it->second;
    } else {
      entry = &NewEntry();
      entry->Font = base;
      entry->CodePage = codePage;
      entry->Encoding = metrics_.Encoding(base, codePage);
      base14_.emplace(key, entry);
    }
  }
  TFontUse use{entry->Name, entry->Object, &entry->Encoding, &entry->Used};
  // A referenced font's name carries its style for the viewer to pick or make.
  if (entry->Program && font) {
    use.SimulatedBold = font->SimulatedBold();
    use.SimulatedItalic = font->SimulatedItalic();
  }
  return use;
}

int TFontTable::WriteToUnicode(const TEntry& e) {
  int obj = writer_.Reserve();
  writer_.Stream(obj, "", ToUnicodeCMap(e.Encoding), "font " + e.Name + " ToUnicode");
  return obj;
}

void TFontTable::WriteBase14(TEntry& e) {
  int toUnicode = WriteToUnicode(e);
  std::string dict = "<< /Type /Font /Subtype /Type1 /BaseFont " + Name(Base14Name(e.Font));
  if (!IsSymbolFont(e.Font)) {
    dict += e.CodePage == 1252 ? " /Encoding /WinAnsiEncoding" : " /Encoding " + Differences(e.Encoding);
  }
  dict += " " + WidthsArray(e.Encoding) + " /ToUnicode " + Int(toUnicode) + " 0 R >>";
  writer_.Object(e.Object, dict);
}

void TFontTable::WriteProgram(TProgram& program) {
  // Subsets keep the glyphs of every user: the bytes shown, or a code page's whole range.
  std::vector<uint32_t> glyphs;
  std::vector<char32_t> unicodes;
  if (program.Embedding != TEmbedding::Whole) {
    std::vector<bool> seen;
    for (const TEntry* e : program.Users) {
      for (unsigned b = 32; b < 256; ++b) {
        const bool keep =
            program.Embedding == TEmbedding::SubsetCodePage ? !e->Encoding.Glyph[b].empty() : e->Used.test(b);
        if (!keep) continue;
        const auto byte = static_cast<uint8_t>(b);
        if (uint32_t gid = e->TrueType->GlyphForByte(byte)) {
          if (gid >= seen.size()) seen.resize(gid + 1);
          if (!seen[gid]) glyphs.push_back(gid);
          seen[gid] = true;
        }
        if (char32_t u = e->TrueType->UnicodeForByte(byte)) unicodes.push_back(u);
      }
    }
    std::sort(glyphs.begin(), glyphs.end());
  }
  const TFontFace& face = *program.Face;
  const std::string bytes = FontProgram(face, program.Embedding, glyphs, unicodes);
  if (bytes.empty()) return;  // could not be made: its users are referenced instead
  program.BaseName = LimitedName(PlainName(face.PostScriptName().empty() ? face.FamilyName() : face.PostScriptName()),
                                 kMaxName - kTagPrefix);
  if (program.Embedding != TEmbedding::Whole)
    program.BaseName = SubsetTag(program.BaseName, glyphs) + "+" + program.BaseName;
  program.Object = writer_.Reserve();
  writer_.Stream(program.Object, " /Length1 " + Int(static_cast<int64_t>(bytes.size())), bytes,
                 "font " + program.BaseName + " program");
}

void TFontTable::WriteTrueType(TEntry& e) {
  const TResolvedFont& font = *e.TrueType;
  const TFontFace& face = font.Face();
  const bool embedded = e.Program && e.Program->Object;
  std::string baseName;
  bool bold = font.Bold(), italic = font.Italic();
  if (embedded) {
    // The program's own face: styles a face lacks are drawn by the content, not named.
    baseName = e.Program->BaseName;
    // The encodings of one subset after the first get tags of their own: each font dictionary
    // keeps a name of its own in every font list.
    if (e.Program->Embedding != TEmbedding::Whole && e.Program->Users.front() != &e && baseName.size() > 7)
      baseName = SubsetTag(baseName + "/" + Int(e.CodePage), {}) + baseName.substr(6);
    bold = face.IsBold();
    italic = face.IsItalic();
  } else {
    // Referenced fonts go by the document's face name, with the style the viewer should pick; a
    // script variant's name ("Calibri CE") is its face's, which the viewer can find.
    baseName = LimitedName(
        PlainName(e.FaceName.empty() ? face.FamilyName() : TFontResolver::StripScriptSuffix(e.FaceName)),
        kMaxName - kStyleSuffix);
    if (bold && italic) baseName += ",BoldItalic";
    else if (bold) baseName += ",Bold";
    else if (italic) baseName += ",Italic";
  }

  double scale = 1000.0 / (face.UnitsPerEm() > 0 ? face.UnitsPerEm() : 1000);
  // The face file that stands for the font describes it. A referenced name asking for an italic
  // the face lacks describes the slanted face the viewer is to make, at the slant simulated
  // italics get (12 degrees).
  int flags = DescriptorFlags(face, font.IsSymbolFace());
  double italicAngle = face.ItalicAngle();
  if (italic && !(flags & 64)) {
    flags |= 64;
    if (!embedded && italicAngle == 0) italicAngle = -12;
  }
  const auto& box = face.BBox();
  std::string descriptor = "<< /Type /FontDescriptor /FontName " + Name(baseName) + " /Flags " + Int(flags) +
                           " /FontBBox [" + Num(box.XMin * scale, 0) + " " + Num(box.YMin * scale, 0) + " " +
                           Num(box.XMax * scale, 0) + " " + Num(box.YMax * scale, 0) + "] /ItalicAngle " +
                           Num(italicAngle, 2) + " /Ascent " + Num(face.Ascent() * scale, 0) + " /Descent " +
                           Num(face.Descent() * scale, 0) + " /CapHeight " + Num(face.CapHeight() * scale, 0) +
                           " /StemV " + (bold ? "120" : "80");
  if (embedded) descriptor += " /FontFile2 " + Int(e.Program->Object) + " 0 R";
  int descriptorObj = writer_.Reserve();
  writer_.Object(descriptorObj, descriptor + " >>");

  int toUnicode = WriteToUnicode(e);
  std::string dict = "<< /Type /Font /Subtype /TrueType /BaseFont " + Name(baseName);
  // Symbol faces are looked up by their own (3,0) cmap; text faces by glyph name and Unicode.
  if (!font.IsSymbolFace()) {
    dict += e.CodePage == 1252 ? " /Encoding /WinAnsiEncoding" : " /Encoding " + Differences(e.Encoding);
  }
  dict += " " + WidthsArray(e.Encoding) + " /FontDescriptor " + Int(descriptorObj) + " 0 R /ToUnicode " +
          Int(toUnicode) + " 0 R >>";
  writer_.Object(e.Object, dict);
}

void TFontTable::WriteAll() {
  for (auto& [key, program] : programs_) WriteProgram(*program);
  for (auto& e : entries_) {
    if (e->Base14) WriteBase14(*e);
    else WriteTrueType(*e);
  }
}

}  // namespace kelvra::pdf
