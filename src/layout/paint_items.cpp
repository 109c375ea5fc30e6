// The paint-item sink: every piece of a painted line is described in the engine's one paint
// item and handed to the draw callback. The item is never cleared: each kind writes its own
// fields, and ItemFlags only gains bits, so a receiver looks at Kind first.
#include <algorithm>
#include <cstring>

#include "layout/borders.h"
#include "layout/line_painter_impl.h"
#include "model/text_objects.h"

namespace kelvra {
namespace {

bool Has(uint32_t flags, TOneWrtStyle s) { return (flags & Bit(s)) != 0; }

// Maps attribute flags to pis style bits, 0 for a null attribute; subscript wins when both sub and
// superscript are set.
int32_t StyleOf(const TAttr* attr) {
  if (!attr) return 0;
  const uint32_t f = attr->Flags;
  int32_t style = 0;
  if (Has(f, afsItalic)) style |= pisItalic;
  if (Has(f, afsBold)) style |= pisBold;
  if (Has(f, afsUnderline)) style |= pisUnderline;
  if (Has(f, afsSub)) style |= pisSubscript;
  else if (Has(f, afsSuper)) style |= pisSuperscript;
  if (Has(f, afsStrikeOut)) style |= pisStrikeOut;
  return style;
}

// Restores an attribute's flags after a call, also when the callback throws.
class TFlagsKeep {
 public:
  // Saves the current flags and installs the given ones; with a null attribute neither this nor
  // the destructor does anything.
  TFlagsKeep(TAttr* attr, uint32_t flags) : attr_(attr), saved_(attr ? attr->Flags : 0) {
    if (attr_) attr_->Flags = flags;
  }
  ~TFlagsKeep() {
    if (attr_) attr_->Flags = saved_;
  }
  TFlagsKeep(const TFlagsKeep&) = delete;
  TFlagsKeep& operator=(const TFlagsKeep&) = delete;

 private:
  TAttr* attr_;
  uint32_t saved_;
};

// Writes every piece into the engine's PaintItem through item_ and hands it to DrawCallback; it
// reports that it does not fill backgrounds.
class TItemPaintSink final : public TLinePaintSink {
 public:
  explicit TItemPaintSink(TWPRTFTextPaint& engine) : engine_(engine), item_(engine.PaintItem) {}

  bool FillsBackgrounds() const override { return false; }

  // Dereferences par and line, so both must be set. The callback gets a rectangle from the left
  // area's left to the right area's right, between the text rectangle's top and bottom, with no
  // text.
  void LineStart(const TLinePaintContext& c, PTParagraph par, PTLine line) override {
    item_.Kind = pikLineStart;
    item_.Paragraph = par;
    item_.Line = line;
    item_.Attr = line->Attrs;
    item_.FirstChar = 0;
    item_.Y = item_.TextY = c.Baseline;
    item_.LineText = line->Text;
    item_.ParAlign = par->Align;
    item_.ParId = par->ParId;
    item_.StyleId = par->StyleId;
    item_.Engine = &engine_;
    item_.Host = engine_.HostComponent;
    item_.InHeaderFooter = (engine_.PaintingHeaderFooter || c.HeaderFooterInGap) ? 1 : 0;
    item_.HasParColor = ParagraphShade(*par).Color != 0 ? 1 : 0;
    item_.InCell = (par->Flags & pfTableCell) ? 1 : 0;
    item_.BackColor = BackColor(par);
    TRect rect = Rect(c.LeftArea.Left, c.TextRect.Top, c.RightArea.Right, c.TextRect.Bottom);
    Call(rect, nullptr, 0, nullptr);
  }

  void TextRun(const TPaintRun& run, PTParagraph par, PTLine line, int32_t lineBaseline) override {
    // run.Attr is dereferenced below and must be set.
    WriteText(run.Attr, par, line, run.FirstChar, run.Tab, run.Options, lineBaseline, run.Y);
    TRect rect = run.Rect;
    // The receiver sees no bookmark flag on text taken from the line.
    TFlagsKeep keep(run.Attr, run.Attr->Flags & ~Bit(afsBookmark));
    Call(rect, run.Text, run.Count, run.Advances);
  }

  // Only Kind and TextY change, so the callback sees the text fields the previous run wrote; TextY
  // grows by a pen unit, or by two screen pixels in layout units for the second line, on top of
  // what it held.
  void Underline(const TPaintRun& run, bool second, const TLinePaintContext&) override {
    item_.Kind = pikUnderline;
    item_.TextY += second ? engine_.ScreenToLayout(2) : engine_.PenUnit();
    TRect rect = run.Rect;
    Call(rect, run.Text, run.Count, run.Advances);
  }

  // Options is pioTextBox for this call only and goes back to pioNone after it, also on a throw;
  // no advances are passed.
  void TextBox(const TRect& rect, int32_t, int32_t y, const std::string& text, TAttr* attr, int32_t firstChar,
               bool tab, PTParagraph par, PTLine line, int32_t lineBaseline) override {
    WriteText(attr, par, line, firstChar, tab, pioTextBox, lineBaseline, y);
    TRect r = rect;
    try {
      Call(r, text.c_str(), static_cast<int32_t>(text.size()), nullptr);
    } catch (...) {
      item_.Options = pioNone;
      throw;
    }
    item_.Options = pioNone;
  }

  // Graphic, bitmap and raw data are cleared for the hooks and receiver to fill; the object's
  // twips sizes are converted to screen pixels.
  void Object(const TPaintRun& run, TTextObj& obj, const TRect& rect, PTParagraph par, PTLine line,
              int32_t lineBaseline) override {
    item_.Kind = pikObject;
    item_.Attr = run.Attr;
    item_.Paragraph = par;
    item_.Line = line;
    item_.Options = run.Options;
    item_.Y = lineBaseline;
    item_.TextY = run.Y;
    item_.TabOrPositioned = 0;
    WriteFont();
    item_.Tag = PaintItemTagRawData;
    item_.TextObject = &obj;
    item_.Graphic = nullptr;
    item_.BitmapHandle = 0;
    item_.RawData = nullptr;
    item_.RawSize = 0;
    item_.ObjectWidth = MulDivScreen(obj.Width);
    item_.ObjectHeight = MulDivScreen(obj.Height);
    item_.ItemFlags |= pifObjectData | pifFontName;
    PassObjectItem(engine_, obj, rect, run.Text, run.Count, run.Advances);
  }

  void BorderPiece(const TBorderPiece& p, TAttr* attr, PTParagraph par, PTLine line) override {
    static constexpr uint8_t kKinds[4] = {pikBorderLeft, pikBorderTop, pikBorderRight, pikBorderBottom};
    // Side & 3 keeps the index in 0..3: left, top, right, bottom. Top and bottom measure their
    // length along x, left and right along y.
    item_.Kind = kKinds[p.Side & 3];
    item_.Attr = attr;
    item_.Paragraph = par;
    item_.Line = line;
    item_.Options = pioNone;
    item_.Y = p.Y1;
    item_.BorderLength = (p.Side == 1 || p.Side == 3) ? p.X2 - p.X1 : p.Y2 - p.Y1;
    item_.BorderColor = p.Color;
    item_.BorderWidth = p.Width;
    TRect rect = p.Work;
    Call(rect, nullptr, 0, nullptr);
  }

  void LineEnd(const TRect& work, PTParagraph par, PTLine line) override {
    item_.Kind = pikLineEnd;
    item_.Engine = &engine_;
    item_.Host = engine_.HostComponent;
    item_.Paragraph = par;
    item_.Line = line;
    item_.Attr = line->Attrs;
    item_.LineText = line->Text;
    TRect rect = work;
    Call(rect, nullptr, 0, nullptr);
  }

 private:
  // Without a callback nothing is called, but the item still holds what the piece wrote.
  void Call(TRect& rect, const char* text, int32_t count, const int32_t* advances) {
    if (engine_.DrawCallback) engine_.DrawCallback(&engine_, item_, rect, text, count, advances);
  }

  // Computes in 64 bits and truncates, with 96 ppi when none is set: 100 twips at 96 ppi is
  // 9600/1440 = 6.
  int32_t MulDivScreen(int32_t twips) const {
    const int32_t ppi = engine_.ScreenPPI > 0 ? engine_.ScreenPPI : 96;
    return static_cast<int32_t>(int64_t{twips} * ppi / 1440);
  }

  // Takes the canvas font, or a default one without a canvas. The name is cut to
  // PaintItemFontNameSize minus 2 bytes and zero-terminated right after: size 32 keeps 30 bytes
  // with the terminator at index 30.
  void WriteFont() {
    static const TFont fallback;
    const TCanvas* canvas = engine_.Canvas();
    const TFont& font = canvas ? canvas->Font : fallback;
    item_.TextColor = ColorToRGB(font.Color);
    item_.FontHeight = -font.Height;
    const size_t n = std::min(font.Name.size(), PaintItemFontNameSize - 2);
    std::memcpy(item_.FontName, font.Name.data(), n);
    item_.FontName[n] = 0;
    item_.Charset = font.Charset;
    item_.ItemFlags |= pifFontName;
  }

  void WriteText(TAttr* attr, PTParagraph par, PTLine line, int32_t firstChar, bool tab, int32_t options,
                 int32_t lineBaseline, int32_t y) {
    item_.Kind = pikTextRun;
    item_.Attr = attr;
    item_.Paragraph = par;
    item_.Options = options;
    item_.Line = line;
    item_.Y = lineBaseline;
    item_.Style = StyleOf(attr);
    item_.FirstChar = firstChar;
    item_.Size = attr ? attr->Size : 0;
    item_.TabOrPositioned = tab ? 1 : 0;
    WriteFont();
    item_.TextY = y;
  }

  // In full-colour mode the shade colour is used as is; otherwise the index lies in the bits above
  // the low four, 0x35 giving 3, and a shading of 0 counts as 100. Colour or index 0 means
  // clWindow.
  TColor BackColor(PTParagraph par) const {
    const TParagraphShade shade = ParagraphShade(*par);
    if (engine_.FullColors) {
      if (shade.Color == 0) return clWindow;
      return engine_.ShadeColor(shade.Color, shade.Shading);
    }
    const int32_t index = shade.Color >> 4;
    if (index == 0) return clWindow;
    return engine_.ShadeColor(index, shade.Shading == 0 ? 100 : shade.Shading);
  }

  TWPRTFTextPaint& engine_;
  TPaintItem& item_;
};

}  // namespace

// The prepare hook runs before the callback and the guard's destructor after it, also on a throw.
// The rectangle is a copy, so the receiver's changes stay local.
void PassObjectItem(TWPRTFTextPaint& engine, TTextObj& obj, TRect rect, const char* text, int32_t count,
                    const int32_t* advances) {
  // Graphic and TextObject are links for the call only; the hook frees what it made and puts
  // the print mark the receiver left back into the object, also when the receiver throws.
  struct TAfter {
    TWPRTFTextPaint& engine;
    TTextObj& obj;
    ~TAfter() {
      TPaintItem& item = engine.PaintItem;
      item.Graphic = nullptr;
      item.TextObject = nullptr;
      if (engine.PaintHooks.FinishObjectItem) engine.PaintHooks.FinishObjectItem(obj, item);
    }
  } after{engine, obj};
  if (engine.PaintHooks.PrepareObjectItem) engine.PaintHooks.PrepareObjectItem(obj, engine.PaintItem);
  if (engine.DrawCallback) engine.DrawCallback(&engine, engine.PaintItem, rect, text, count, advances);
}

std::unique_ptr<TLinePaintSink> MakeItemPaintSink(TWPRTFTextPaint& engine) {
  return std::make_unique<TItemPaintSink>(engine);
}

// Collects the hidden characters from FirstChar (0 when negative) onward, across following lines
// from their first character; visible link characters are skipped, and the scan stops at the first
// character that is neither, at a line without attributes or text, or at 4096 characters. Link,
// hidden 'a', hidden 'b', plain text gives "ab".
void GetLinkTarget(TWPRTFTextPaint&, const TPaintItem& item, std::string& text) {
  // A link target is at most what an action record carries; a longer hidden text is no target
  // worth scanning for every run of the link.
  constexpr size_t kMaxTarget = 4096;
  text.clear();
  PTLine line = item.Line;
  int32_t i = std::max(item.FirstChar, 0);
  for (; line; line = line->Next, i = 0) {
    if (!line->Attrs || !line->Text) return;
    for (; i < line->Len; ++i) {
      const uint32_t f = line->Attrs[i].Flags;
      if (Has(f, afsHidden)) {
        text.push_back(static_cast<char>(line->Text[i]));
        if (text.size() >= kMaxTarget) return;
      } else if (!Has(f, afsHyperLink)) {
        return;
      }
    }
  }
}

}  // namespace kelvra
