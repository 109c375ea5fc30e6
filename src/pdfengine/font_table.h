#pragma once
// The fonts of one document: which font a run's face, style and character set becomes in the
// document's font mode, the font objects shared by all pages, the bytes each font is used with
// (for subsets), and the font objects written at the end.
//
// An embedded font file goes into the document once: every request that resolves to the same
// file and face (another name for it, another style the face simulates, a substituted face)
// shares its one font program, and requests with the same encoding share one font dictionary.
// Referenced fonts keep the document's face names, one dictionary per name and style.
#include <bitset>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "pdfengine/base14_fonts.h"
#include "pdfengine/paint_sink.h"
#include "pdfengine/pdf_writer.h"
#include "pdfengine/truetype_fonts.h"

namespace kelvra::pdf {

struct TFontUse {
  std::string Name;  // resource name
  int Object = 0;
  const TFontEncoding* Encoding = nullptr;
  std::bitset<256>* Used = nullptr;  // the writer marks the bytes it shows
  // Bold or italic asked of an embedded face that has neither: the writer makes them.
  bool SimulatedBold = false;
  bool SimulatedItalic = false;
};

class TFontTable {
 public:
  // excludedFonts: comma text of face names never embedded.
  TFontTable(TPdfWriter& writer, int fontMode, const std::string& excludedFonts);
  ~TFontTable();

  TFontUse Use(const TTextRunItem& run);
  void WriteAll();

 private:
  struct TEntry;
  // One embedded font program: a font file's face, whole or as the subset its users need.
  struct TProgram {
    const TFontFace* Face = nullptr;
    TEmbedding Embedding = TEmbedding::Whole;
    std::vector<TEntry*> Users;
    int Object = 0;        // the FontFile2 stream; 0 when the program could not be made
    std::string BaseName;  // PostScript name, subset tag included
  };
  struct TEntry {
    std::string Name;
    int Object = 0;
    bool Base14 = true;
    TBase14 Font = TBase14::Helvetica;
    int CodePage = 1252;
    const TResolvedFont* TrueType = nullptr;
    TProgram* Program = nullptr;  // nil: referenced by name
    std::string FaceName;  // the document's face name, for referenced fonts
    TFontEncoding Encoding;
    std::bitset<256> Used;
  };
  TEntry& NewEntry();
  // An entry for a TrueType face, not yet tied to an embedded program.
  TEntry& NewTrueTypeEntry(const TResolvedFont& font, std::string_view faceName);
  TEntry* TrueTypeEntry(const TResolvedFont& font, std::string_view faceName);
  void WriteProgram(TProgram& program);
  void WriteBase14(TEntry& e);
  void WriteTrueType(TEntry& e);
  int WriteToUnicode(const TEntry& e);

  TPdfWriter& writer_;
  int fontMode_;
  std::vector<std::string> excluded_;
  TBase14Metrics metrics_;
  std::vector<std::unique_ptr<TEntry>> entries_;
  std::map<std::pair<TBase14, int>, TEntry*> base14_;
  // The entry each resolved request uses, found again without choosing anew.
  std::map<const TResolvedFont*, TEntry*> trueType_;
  std::map<std::tuple<std::string, int, TEmbedding>, std::unique_ptr<TProgram>> programs_;
  // Embedded entries by program, symbol lookup and code page.
  std::map<std::tuple<const TProgram*, bool, int>, TEntry*> embedded_;
  // Referenced entries by face name (script suffix dropped), bold, italic, symbol lookup and
  // code page.
  std::map<std::tuple<std::string, bool, bool, bool, int>, TEntry*> referenced_;
};

}  // namespace kelvra::pdf
