#pragma once
// The fonts of one document: which font a run's face, style and character set becomes in the
// document's font mode, one font object per face and encoding shared by all pages, the bytes
// each font is used with (for subsets), and the font objects written at the end.
#include <bitset>
#include <map>
#include <memory>
#include <string>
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
};

class TFontTable {
 public:
  // excludedFonts: comma text of face names never embedded.
  TFontTable(TPdfWriter& writer, int fontMode, const std::string& excludedFonts);
  ~TFontTable();

  TFontUse Use(const TTextRunItem& run);
  void WriteAll();

 private:
  struct TEntry {
    std::string Name;
    int Object = 0;
    bool Base14 = true;
    TBase14 Font = TBase14::Helvetica;
    int CodePage = 1252;
    const TResolvedFont* TrueType = nullptr;
    TEmbedding Embedding = TEmbedding::Reference;
    std::string FaceName;  // the document's face name, for referenced fonts
    TFontEncoding Encoding;
    std::bitset<256> Used;
  };
  TEntry& NewEntry();
  void WriteBase14(TEntry& e);
  void WriteTrueType(TEntry& e);
  int WriteToUnicode(const TEntry& e);

  TPdfWriter& writer_;
  int fontMode_;
  std::vector<std::string> excluded_;
  TBase14Metrics metrics_;
  std::vector<std::unique_ptr<TEntry>> entries_;
  std::map<std::pair<TBase14, int>, TEntry*> base14_;
  std::map<const TResolvedFont*, TEntry*> trueType_;
};

}  // namespace kelvra::pdf
