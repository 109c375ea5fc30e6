#pragma once
// The line painter's public shapes: the geometry of one painted line, the hooks through which it
// reaches subsystems built elsewhere (numbering, table navigation, embedded objects), and the
// sink it paints into. The painter has one set of rules (run splitting, advances, borders) and
// two sinks: one draws on the engine's canvas, the other describes each piece as a paint item
// and hands it to the draw callback.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/records.h"
#include "pdfengine/wppdf_abi.h"
#include "platform/canvas.h"
#include "platform/colors.h"

namespace kelvra {

class TWPRTFTextPaint;
struct TTextObj;

// TLinePaintContext.Flags bits.
enum : uint16_t {
  lpcPaintChars = 0x1,
  lpcPageLeftArea = 0x8,
  lpcPageRightArea = 0x10,
  lpcSpaceBeforeArea = 0x20,
  lpcSpaceAfterArea = 0x40,
  lpcMarginLeftArea = 0x80,
  lpcMarginRightArea = 0x100,
  lpcGapAboveArea = 0x200,
  lpcGapBelowArea = 0x400,
  lpcParagraphColor = 0x800,
  lpcFooterAreaOnly = 0x2000,
};

// Paint-flag bits the painter tests (beside those of the painting level).
enum : uint32_t {
  pfNoBackgroundPaint = 0x40,
  pfNoHorzPaintOffset = 0x800,
  pfNoSelection = 0x1000,
  pfNoWindowBounds = 0x4000,
  pfNoWindowFill = 0x10000,
  pfNoColorBackgrounds = 0x2000000,
};

// TWPPrintOptions bits (the engine's print-option byte).
enum TWPPrintOption : uint8_t {
  wpIgnoreBorders = 0x1,
  wpIgnoreShading = 0x2,
  wpIgnoreText = 0x4,
  wpIgnoreGraphics = 0x8,
  wpDoNotChangePrinterDefaults = 0x10,
  wpDontPrintWatermark = 0x20,
  wpDontReadPapernamesFromPrinter = 0x40,
};
using TWPPrintOptions = uint8_t;

// The geometry of one painted line, made afresh (zeroed) for every line.
struct TLinePaintContext {
  TRect TextRect;        // x: the line's text area; y: the line box
  int32_t AlignOffset = 0;
  bool HeaderFooterInGap = false;
  int32_t Baseline = 0;
  TRect LeftArea;        // paragraph area's left edge to the text's left edge
  TRect RightArea;       // text's right edge to the paragraph area's right edge
  // Areas of the on-screen page view; a build without that view leaves them empty.
  TRect PageLeftArea, PageRightArea, SpaceBeforeArea, SpaceAfterArea, MarginLeftArea, MarginRightArea,
      GapAboveArea, GapBelowArea, FooterArea;
  int32_t GapLineKind = 0;
  TColor ParagraphColor = 0;  // valid with lpcParagraphColor
  bool SelectWholeLine = false, SelectPart = false, SelectToEnd = false;
  int32_t SelectFrom = 0, SelectTo = 0;
  std::string NumberText;  // at most 128 characters
  std::string NumberFont;  // at most 128 characters; empty: the first character's font
  uint16_t Flags = 0;
  bool CellFirstRow = false;
  bool CellLastRow = false;
  // Attribute entries made for a line that has none (plain memory format).
  std::vector<TAttr> TempAttrs;
};

// Links to subsystems painted elsewhere. Every hook may be left empty: the painter then does
// what a document without that feature needs.
struct TLinePaintHooks {
  // The number text of a numbered paragraph's first line and the numbering style's font name
  // (when empty, the store's numbering gives them).
  std::function<void(PTParagraph par, std::string& text, std::string& font)> GetNumberText;
  // The cell in the same column of the row above / below, or nil.
  std::function<PTParagraph(PTParagraph cell)> CellAbove;
  std::function<PTParagraph(PTParagraph cell)> CellBelow;
  // The text of a field object; false when the object is no field.
  std::function<bool(TTextObj& obj, std::string& text)> GetFieldText;
  // An inline object item: fills Graphic, BitmapHandle, Tag, RawData, RawSize, PrintMark and the
  // natural size before the call; after it stores PrintMark back and frees what it made. The
  // finishing hook runs on every path out of the call.
  std::function<void(TTextObj& obj, TPaintItem& item)> PrepareObjectItem;
  std::function<void(TTextObj& obj, TPaintItem& item)> FinishObjectItem;
};

// One run of characters as the painter built it.
struct TPaintRun {
  TAttr* Attr = nullptr;       // the run's first attribute
  int32_t FirstChar = 0;       // its index in the line
  const char* Text = nullptr;  // NUL-terminated
  int32_t Count = 0;
  const int32_t* Advances = nullptr;
  TRect Rect;                  // the run rectangle
  int32_t X = 0;               // where the run starts
  int32_t Y = 0;               // the run's baseline (super- and subscript applied)
  bool Tab = false;            // the last character appended was a tab
  int32_t Options = 0;         // from SetRunBrush
};

// One piece of a border.
struct TBorderPiece {
  int32_t Side = 0;  // 0 left, 1 top, 2 right, 3 bottom
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int32_t Width = 1;
  TColor Color = clBlack;  // RGB
  bool Dotted = false;
  TRect Work;              // the work rectangle of the line
};

// Where the painter's pieces go.
class TLinePaintSink {
 public:
  virtual ~TLinePaintSink() = default;
  virtual void LineStart(const TLinePaintContext& context, PTParagraph par, PTLine line) = 0;
  virtual void TextRun(const TPaintRun& run, PTParagraph par, PTLine line, int32_t lineBaseline) = 0;
  // The underline of the run passed last; second is the lower line of a double underline.
  virtual void Underline(const TPaintRun& run, bool second, const TLinePaintContext& context) = 0;
  // A text not taken from the line; attr is the attribute current at the call.
  virtual void TextBox(const TRect& rect, int32_t x, int32_t y, const std::string& text, TAttr* attr,
                       int32_t firstChar, bool tab, PTParagraph par, PTLine line, int32_t lineBaseline) = 0;
  virtual void Object(const TPaintRun& run, TTextObj& obj, const TRect& rect, PTParagraph par, PTLine line,
                      int32_t lineBaseline) = 0;
  virtual void BorderPiece(const TBorderPiece& piece, TAttr* attr, PTParagraph par, PTLine line) = 0;
  virtual void LineEnd(const TRect& work, PTParagraph par, PTLine line) = 0;
  // True while the sink draws backgrounds (the item sink leaves them to the receiver).
  virtual bool FillsBackgrounds() const = 0;
};

// The link target of a text run: the hidden characters that follow the run's visible hyperlink
// text, on through the following lines. Empty when nothing hidden follows.
void GetLinkTarget(TWPRTFTextPaint& engine, const TPaintItem& item, std::string& text);

}  // namespace kelvra
