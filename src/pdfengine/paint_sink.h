#pragma once
// The paint items as the library's own values, one per kind, and the sink that receives them.
// The dispatch decodes each raw item once (looking at Kind first: the record is never cleared,
// so every other kind's fields hold stale values) and calls the sink's member for that kind.
// The PDF content writer is one sink; a trace sink for tests is another.
#include <cstdint>
#include <span>
#include <string_view>

#include "pdfengine/wppdf_abi.h"
#include "platform/colors.h"

namespace kelvra::pdf {

// All positions are device pixels of the page, y growing downwards.
struct TTextRunItem {
  TWPPDFRect Rect{};
  int32_t BaselineY = 0;
  std::string_view Chars;          // the run's bytes (Windows code-page text)
  int32_t FirstChar = 0;           // index in its line of the run's first character
  std::span<const int32_t> Advances;  // one per character, or empty: the font's own widths
  bool DrawsNoGlyph = false;       // a tab run
  bool TextBox = false;            // a text not taken from the line
  bool Clipped = false;            // nothing of it may show outside Rect
  std::string_view FontName;
  int32_t Charset = 0;
  int32_t Style = 0;               // pis* bits
  int32_t FontHeight = 0;          // device pixels; 0 = use Size
  int32_t Size = 0;                // points
  TColor Color = clBlack;          // RGB
  TColor Background = clNone;      // RGB, or clNone for none
};

struct TUnderlineItem {
  TWPPDFRect Rect{};
  int32_t Y = 0;
  int32_t FontHeight = 0;
  int32_t Size = 0;
  TColor Color = clBlack;
};

struct TBorderItem {
  TPaintItemKind Kind = pikBorderTop;
  TWPPDFRect Rect{};  // the work rectangle of the line
  int32_t Y = 0;      // first point's y
  int32_t Length = 0;
  int32_t Width = 0;
  TColor Color = clBlack;
  bool Inner = false;  // the inner piece of a double border (follows its outer piece)
};

struct TLineStartItem {
  TWPPDFRect Rect{};
  int32_t BaselineY = 0;
  TColor Shading = clNone;     // RGB, or clNone for none
  std::string_view LineText;   // the line's characters
  bool InHeaderFooter = false;
  const void* Paragraph = nullptr;  // tells the lines of one paragraph apart from others
};

struct TLineEndItem {
  TWPPDFRect Rect{};
};

struct TObjectItem {
  TWPPDFRect Rect{};
  bool Positioned = false;
  int32_t BitmapHandle = 0;  // a bitmap of the object registered in the handle table, or 0
  std::string_view RawData;  // the object's raw data (a JPEG picture's bytes), or empty
  int32_t NaturalWidth = 0;  // screen pixels
  int32_t NaturalHeight = 0;
};

class TPaintSink {
 public:
  virtual ~TPaintSink() = default;
  virtual void TextRun(const TTextRunItem&) {}
  virtual void Underline(const TUnderlineItem&) {}
  virtual void Border(const TBorderItem&) {}
  virtual void LineStart(const TLineStartItem&) {}
  virtual void LineEnd(const TLineEndItem&) {}
  virtual void Object(const TObjectItem&) {}
};

// Decodes raw items and dispatches them; keeps what it needs to know of the item before.
class TPaintDispatch {
 public:
  void Dispatch(TPaintSink& sink, const TPaintItem& item, const TWPPDFRect* rect, const char* chars,
                int32_t count, const int32_t* advances);

 private:
  int lastKind_ = -1;
  const void* lastLine_ = nullptr;
  int32_t lastFontHeight_ = 0;
  int32_t lastSize_ = 0;
  TColor lastColor_ = clBlack;
};

}  // namespace kelvra::pdf
