#pragma once
// An engine on a recording 96-dpi canvas for the line-breaking and pagination tests, with
// helpers that build paragraphs whose characters carry given widths and heights, so that the
// tests decide every measure themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layout/rtf_text_paint.h"
#include "model/header_footers.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "platform/measuring_device.h"
#include "platform/recording_device.h"

namespace kelvra::test {

class LayoutEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReferencePrinter().DC.reset();
    engine.Header->FontTable[0] = "Arial";
    engine.Header->FontCharsets[0] = -1;
    engine.PaintFlags = pfOff;
    engine.SetCanvas(&canvas);
    engine.CheckFormatState(0);
    engine.ComputeHiddenMask();
    engine.FreeAllParagraphs(false);
    engine.TextWidth = 100;
    // A page whose text area is 100 units high, no margins.
    engine.Header->PageBlock.Height = 1500;
    engine.Header->PageBlock.Top = engine.Header->PageBlock.Bottom = 0;
    engine.Header->DevTopMargin = engine.Header->DevBottomMargin = 0;
    engine.LayoutMode = 0;
  }

  static TAttr CharAttr(int32_t width, int32_t height, int32_t ascent) {
    TAttr a{};
    a.Size = 10;
    a.Width = static_cast<uint16_t>(width);
    a.Height = static_cast<uint16_t>(height);
    a.Ascent = static_cast<uint16_t>(ascent);
    return a;
  }

  // Appends a line after line (or a first line) holding text with the given measures.
  PTLine NewLine(PTLine after, const std::string& text, int32_t width = 10, int32_t height = 20, int32_t ascent = 16) {
    PTLine line = after;
    engine.InsertLine(line, static_cast<int32_t>(text.size()));
    std::memcpy(line->Text, text.data(), text.size());
    line->Text[text.size()] = 0;
    line->Len = static_cast<uint16_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) line->Attrs[i] = CharAttr(width, height, ascent);
    line->Height = static_cast<uint16_t>(height);
    line->Ascent = static_cast<uint16_t>(ascent);
    return line;
  }

  PTParagraph Append(const std::string& text, int32_t width = 10, int32_t height = 20, int32_t ascent = 16) {
    PTParagraph par = engine.AllocParagraph();
    par->EndAttr = CharAttr(0, height, ascent);
    par->FirstLine = NewLine(nullptr, text, width, height, ascent);
    Link(par);
    return par;
  }

  // A paragraph of n laid-out lines of the given height (pagination tests need no breaking).
  PTParagraph AppendLines(int n, int32_t height, uint32_t flags = 0) {
    PTParagraph par = engine.AllocParagraph();
    par->EndAttr = CharAttr(0, height, height);
    par->Flags = flags;
    PTLine last = nullptr;
    for (int i = 0; i < n; ++i) {
      last = NewLine(last, "x", 5, height, height);
      if (i == 0) par->FirstLine = last;
    }
    Link(par);
    return par;
  }

  void Link(PTParagraph par) {
    PTParagraph last = TWPRTFText::LastParagraph(engine.FirstPar);
    if (last) {
      last->Next = par;
      par->Prev = last;
    } else {
      engine.FirstPar = par;
    }
  }

  static std::vector<PTLine> LinesOf(PTParagraph par) {
    std::vector<PTLine> out;
    for (PTLine l = par->FirstLine; l; l = l->Next) out.push_back(l);
    return out;
  }
  static std::string TextOf(PTLine line) { return std::string(LineText(line)); }

  TRecordingDevice host{HostDeviceSpec()};
  TCanvas canvas{&host};
  TWPRTFTextPaint engine;
};

}  // namespace kelvra::test
