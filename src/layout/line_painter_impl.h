#pragma once
// The painter of one line and its two sinks, shared by the files that implement them.
#include <memory>
#include <string>

#include "layout/line_painter.h"
#include "layout/rtf_text_paint.h"
#include "model/text_objects.h"

namespace kelvra {

// Calls visit(entry) for each code of par's lines that stands for an object placed at the
// paragraph or on the page, in the order of the text.
template <typename Visit>
void ForEachPlacedCode(TWPRTFTextPaint& engine, PTParagraph par, Visit visit) {
  if (!engine.Objects || !par) return;
  for (PTLine l = par->FirstLine; l; l = l->Next) {
    if (!l->Attrs || !l->Text) continue;
    for (int32_t i = 0; i < l->Len; ++i) {
      if (l->Text[i] != TextCodeObject || !(l->Attrs[i].Flags & Bit(afsIsObject))) continue;
      TTextObj* obj = engine.Objects->FindObjectById(static_cast<int32_t>(l->Attrs[i].Id));
      if (obj && (obj->Kind == 1 || obj->Kind == 2)) visit(*obj);
    }
  }
}

// The horizontal geometry of a line, read once per painted line from line breaking's queries.
struct TLineEdges {
  int32_t LeftEdge = 0;     // paragraph area, without border padding
  int32_t RightEdge = 0;
  int32_t LeftIndent = 0;   // first-line indent included on a first line
  int32_t RightIndent = 0;
  int32_t ObjectIndent = 0;
  int32_t BorderInset = 0;  // the border-to-text distance of a bordered paragraph
};
TLineEdges GetLineEdges(TWPRTFTextPaint& engine, PTParagraph par, PTLine line);

std::unique_ptr<TLinePaintSink> MakeItemPaintSink(TWPRTFTextPaint& engine);
// Completes an object item (bitmap, raw data, picture, print mark) through the engine's hooks,
// passes it to the draw callback and frees what was made for the call.
void PassObjectItem(TWPRTFTextPaint& engine, TTextObj& obj, TRect rect, const char* text, int32_t count,
                    const int32_t* advances);
std::unique_ptr<TLinePaintSink> MakeCanvasPaintSink(TWPRTFTextPaint& engine);

// The canvas path's text output with per-character advances and the hot-text effects.
void ExtTextOutWithEffect(TWPRTFTextPaint& engine, TCanvas& canvas, const int32_t* advances, int32_t count,
                          const char* text, const TRect* rect, uint32_t options);

class TLinePainter {
 public:
  TLinePainter(TWPRTFTextPaint& engine, PTParagraph par, PTLine line, TLinePaintContext& context);
  void Paint();

 private:
  friend class TBorderPainter;

  // A printed page lists the objects placed at a paragraph whose first line it holds.
  void CollectPlacedObjects();
  // Where the text of the paragraph begins, from the text area's left: a cell's (layout units).
  int32_t ContainerLeft() const;
  void PaintLabel();
  void PaintBackgrounds();
  void PaintNumberText();
  void PaintRuns();
  void PaintTextRun(TPaintRun& run, int32_t runAscent);
  void PaintObjectCode(TPaintRun& run, int32_t index);
  void PaintUnderlines(const TPaintRun& run);
  void PaintHyphen();
  void PaintBorders();
  void PaintBorderPiece(int32_t side, bool inner, TColor color, bool dotted);
  // Takes the paragraph spacing out of the border box of a line that draws the box's top or
  // bottom rule.
  void FitBoxToText(bool top, bool bottom);

  // Options 15 during a callback; restores the bookmark flag of attr afterwards.
  void PaintTextBox(const TRect& rect, int32_t xOffset, const std::string& text, TAttr* attr, bool bookmark);
  // Sets the canvas brush for a run or strip; returns the text output options (6 or 4).
  int32_t SetRunBrush(const TAttr* attr, bool outside);
  void FillLineBackground(const TRect& rect, bool outside);

  TWPRTFTextPaint& engine_;
  PTParagraph par_;
  PTLine line_;
  TLinePaintContext& c_;
  std::unique_ptr<TLinePaintSink> sink_;
  TAttr* attrs_ = nullptr;
  bool callback_ = false;
  bool printing_ = false;
  bool inCell_ = false;
  TLineEdges edges_;

  // Where runs are cut: the text area's right, or the page's margin just beyond it, up to which
  // text a right tab aligns may reach.
  int32_t runRight_ = 0;
  TRect borderRect_;  // the paragraph's border box (outside cells)
  TRect work_;        // the work rectangle of border pieces and the line end
  PTParagraph cellAbove_ = nullptr, cellBelow_ = nullptr;
  bool rowBelowStartsPage_ = false;

  int32_t x_ = 0;           // current x, relative to TextRect.Left + AlignOffset
  int32_t charIndex_ = 0;   // current character index
  TAttr* currentAttr_ = nullptr;
  bool lastWasTab_ = false;
  bool fillNeeded_ = false;
  bool noSpecialBrush_ = false;

  // Border state.
  int32_t borderWidth_ = 1;
  int32_t topInset_ = 0, bottomInset_ = 0;
};

}  // namespace kelvra
