/*
 * Unit tests for the paint engine's measuring and painting state, run against a recording device
 * that counts the device calls the engine makes. The fixture points the engine at a 96-dpi
 * recording canvas and can swap in a 600-dpi reference printer, whose widths must be scaled back
 * to layout units. Most tests go through the character-width cache: a font is measured once and
 * then reused, tables are recycled oldest first, and a table changed by the measuring event is not
 * reused. Other tests cover paragraph measuring (hidden text, empty paragraphs, bookmarks,
 * objects), numbering room, paint-font selection, display attribute sets, zoom and resolution
 * limits, attribute masks, spell checking and the three-slot page background buffer.
 */
#include "layout/rtf_text_paint.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/engine_defaults.h"
#include "model/numbering_styles.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/recording_device.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

// Starts from a value-initialised attribute, so every field other than size, flags and font is
// zero.
TAttr Attr(uint8_t size, uint32_t flags = 0, uint8_t font = 0) {
  TAttr a{};
  a.Size = size;
  a.Flags = flags;
  a.Font = font;
  return a;
}

// The line must have room for the text plus a terminating zero and an attribute array; when attrs
// is shorter than the text, its last entry repeats, so "abcd" with one attribute gives all four
// characters that attribute, and callers pass at least one.
void SetText(PTLine line, const std::string& text, const std::vector<TAttr>& attrs) {
  ASSERT_GE(line->Capacity, text.size() + 1);
  ASSERT_TRUE(line->Attrs);
  std::memcpy(line->Text, text.data(), text.size());
  line->Text[text.size()] = 0;
  for (size_t i = 0; i < text.size(); ++i) line->Attrs[i] = attrs[std::min(i, attrs.size() - 1)];
  line->Len = static_cast<uint16_t>(text.size());
}

// An engine measuring on a recording 96-dpi canvas, with "Arial" as font 0 and "Times New
// Roman" as font 1; the reference printer is whatever a test installs.
class PaintEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reference printer is global; dropping its device makes measurements come from the host
    // canvas unless a test installs a printer.
    ReferencePrinter().DC.reset();
    engine.Header->FontTable[0] = "Arial";
    engine.Header->FontTable[1] = "Times New Roman";
    // A charset of -1 leaves the charset to be probed when the font is first measured, as
    // ProbesEachFontsCharsetOnce shows.
    engine.Header->FontCharsets[0] = engine.Header->FontCharsets[1] = -1;
    // The engine is held off while the canvas is attached, and CheckFormatState(0) then resumes
    // it, which reads the canvas resolution and measures the default line height.
    engine.PaintFlags = pfOff;
    engine.SetCanvas(&canvas);
    engine.CheckFormatState(0);
    engine.ComputeHiddenMask();
    // Resuming reformats the (empty) document, which measures its font: start the cache afresh.
    engine.ResetCharWidths();
    // Clearing the recorded calls after setup means each test counts only the device calls it
    // causes.
    host.Clear();
  }
  void TearDown() override {
    // Resolution is reset together with the device so a later test does not inherit the 600-dpi
    // printer values.
    ReferencePrinter().DC.reset();
    ReferencePrinter().XPixelsPerInch = ReferencePrinter().YPixelsPerInch = 0;
  }
  // The device is handed to the global reference printer, and the returned reference stays valid
  // only until TearDown resets that device.
  TRecordingDevice& UseReferencePrinter() {
    auto printer = std::make_unique<TRecordingDevice>(TDeviceSpec{600, 600, DT_RASPRINTER});
    TRecordingDevice& ref = *printer;
    ReferencePrinter().DC = std::move(printer);
    ReferencePrinter().XPixelsPerInch = ReferencePrinter().YPixelsPerInch = 600;
    return ref;
  }

  // Declared before the canvas and the engine because the canvas is built from the host's address
  // and the engine draws on the canvas.
  TRecordingDevice host{HostDeviceSpec()};
  TCanvas canvas{&host};
  TWPRTFTextPaint engine;
};

TEST_F(PaintEngineTest, ReadyStateTakesTheCanvasResolution) {
  EXPECT_EQ(engine.Header->ResX, 96);
  EXPECT_EQ(engine.Header->ResY, 96);
  EXPECT_EQ(engine.Header->ZoomedResX, 96);
  EXPECT_EQ(engine.DefaultLineHeight, 15);  // "A" in Arial 10 pt at 96 dpi
  EXPECT_EQ(engine.CanvasTechnology, DT_RASDISPLAY);
}

// The text area is the sheet's as laid out: its width in twips agrees with the device text width
// (so right-aligned text loses only the two screen pixels it keeps, landscape or not), and
// pictures are fitted to the body of that sheet. Letter paper, one-inch margins.
TEST_F(PaintEngineTest, TheTextAreaIsTheSheetsAsLaidOut) {
  // On Letter paper with one-inch margins the text width is 12240 - 2880 = 9360 twips and the body
  // 15840 - 2880 = 12960; landscape paper swaps the two, and the third case shows the flag alone
  // does not, the sizes coming from the paper's dimensions.
  const struct {
    const char* what;
    bool landscapePaper, landscape;
    int32_t textTwips, bodyTwips;
  } cases[] = {
      {"portrait", false, false, 9360, 12960},
      {"landscape", true, true, 12960, 9360},
      {"portrait paper flagged landscape", false, true, 9360, 12960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTextHeader& h = *engine.Header;
    h.PageBlock.Width = c.landscapePaper ? 15840 : 12240;
    h.PageBlock.Height = c.landscapePaper ? 12240 : 15840;
    h.PageBlock.Landscape = c.landscape;
    h.PageBlock.Left = h.PageBlock.Right = h.PageBlock.Top = h.PageBlock.Bottom = 1440;
    h.UpdateDeviceValues();
    engine.UpdateTextArea(0);
    EXPECT_EQ(engine.TextWidthTwips, c.textTwips);
    // Portrait at 96 dpi: MulDiv(9360, 96, 1440) = 624 pixels, less the two screen pixels
    // converted to layout units.
    EXPECT_EQ(engine.TextWidth, MulDiv(c.textTwips, h.ResX, 1440) - engine.ScreenToLayout(2));
    EXPECT_EQ(engine.MarginSlack(nullptr), engine.ScreenToLayout(2));
    EXPECT_EQ(engine.BodyHeightTwips(0), c.bodyTwips);
  }
}

// Sizes 10, 10, 12 and 10 cost two measurements, the repeats coming from the cache; the 12 read
// afterwards belongs to the 10-point table, the last one selected.
TEST_F(PaintEngineTest, SameFontTwiceMeasuresOnce) {
  const TAttr a = Attr(10);
  engine.SelectFontMetrics(&a);
  engine.SelectFontMetrics(&a);
  TAttr b = Attr(12);
  engine.SelectFontMetrics(&b);
  engine.SelectFontMetrics(&a);
  EXPECT_EQ(host.Count("GetCharWidth"), 2u);
  EXPECT_EQ(engine.CurrentWidthTable->Widths['W'], 12);
}

// Fifty sizes, 6 through 55, are each measured once; size 6 sits at CurrentWidthIndex 1, so the
// index counts from one.
TEST_F(PaintEngineTest, FiftyFirstFontReusesTheOldestTable) {
  for (uint8_t size = 6; size < 56; ++size) {
    const TAttr a = Attr(size);
    engine.SelectFontMetrics(&a);
  }
  EXPECT_EQ(engine.WidthTablesUsed, 51);
  const TAttr again = Attr(6);  // still cached: stamps it anew
  // Selecting a cached size costs no measurement but renews its stamp, which leaves size 7 as the
  // oldest entry.
  engine.SelectFontMetrics(&again);
  EXPECT_EQ(engine.CurrentWidthIndex, 1);
  const TAttr fresh = Attr(70);
  engine.SelectFontMetrics(&fresh);
  // CurrentWidthIndex 2 matches WidthTables[1], so the array counts from zero while the index
  // counts from one; the 51 measurements are the fifty sizes plus size 70.
  EXPECT_EQ(engine.CurrentWidthIndex, 2);  // table 2 (size 7) is now the oldest
  EXPECT_EQ(engine.WidthTables[1].SizeKey, 70);
  EXPECT_EQ(host.Count("GetCharWidth"), 51u);
}

TEST_F(PaintEngineTest, ReferencePrinterWidthsScaleToLayoutUnitsAndFallBack) {
  TRecordingDevice& ref = UseReferencePrinter();
  const TAttr a = Attr(10);
  engine.SelectFontMetrics(&a);
  // Printer widths are scaled to the 96-dpi layout: 'W' is MulDiv(78, 96, 600) = 12 and the line
  // height MulDiv(96, 96, 600) = 15; only the printer is asked, never the host.
  EXPECT_EQ(engine.CurrentWidthTable->Widths['W'], MulDiv(78, 96, 600));
  EXPECT_EQ(engine.CurrentWidthTable->Widths['i'], 3);
  EXPECT_EQ(engine.CurrentWidthTable->LineHeight, MulDiv(93 + 3, 96, 600));
  EXPECT_EQ(ref.Count("GetCharWidth"), 1u);
  EXPECT_EQ(host.Count("GetCharWidth"), 0u);

  // With GetCharWidth failing, the bold table is filled another way: 'W' comes out one unit wider
  // than the scaled width, and character 0 gets no width.
  ref.Failing.insert("GetCharWidth");
  const TAttr b = Attr(10, Bit(afsBold));
  engine.SelectFontMetrics(&b);
  ref.Failing.clear();
  // Bold 'W' is 78 device units too; through the text extent it gains one layout unit.
  EXPECT_EQ(engine.CurrentWidthTable->Widths['W'], MulDiv(78, 96, 600) + 1);
  EXPECT_EQ(engine.CurrentWidthTable->Widths[0], 0);
}

// A no-break space (160) measures like a space, and in italic the apostrophe is widened to five
// quarters of its upright width.
TEST_F(PaintEngineTest, CharacterRules) {
  UseReferencePrinter();
  const TAttr upright = Attr(20);
  engine.SelectFontMetrics(&upright);
  const auto plain = engine.CurrentWidthTable->Widths;
  EXPECT_EQ(plain[160], plain[' ']);
  const TAttr italic = Attr(20, Bit(afsItalic));
  engine.SelectFontMetrics(&italic);
  const auto& slanted = engine.CurrentWidthTable->Widths;
  EXPECT_EQ(slanted['\''], MulDiv(plain['\''], 5, 4));
}

// Probing the symbol font stores SYMBOL_CHARSET in three places: the document's font table, the
// width table and the canvas font.
TEST_F(PaintEngineTest, ProbesEachFontsCharsetOnce) {
  engine.Header->FontTable[2] = "Wingdings";
  engine.Header->FontCharsets[2] = -1;
  const TAttr a = Attr(10, 0, 2);
  engine.SelectFontMetrics(&a);
  EXPECT_EQ(engine.Header->FontCharsets[2], SYMBOL_CHARSET);
  EXPECT_EQ(engine.CurrentWidthTable->Charset, SYMBOL_CHARSET);
  EXPECT_EQ(canvas.Font.Charset, SYMBOL_CHARSET);
}

// Hidden characters get zero width, height and ascent, so the 40-point hidden run leaves the line
// at the 10-point height; measuring also marks the paragraph for reformatting.
TEST_F(PaintEngineTest, HiddenTextTakesNoRoom) {
  PTParagraph par = engine.FirstPar;
  SetText(par->FirstLine, "abcd", {Attr(10), Attr(10), Attr(40, Bit(afsHidden)), Attr(40, Bit(afsHidden))});
  engine.MeasureParagraph(par);
  const TAttr* a = par->FirstLine->Attrs;
  EXPECT_GT(a[0].Width, 0);
  EXPECT_EQ(a[2].Width, 0);
  EXPECT_EQ(a[2].Height, 0);
  EXPECT_EQ(a[3].Ascent, 0);
  EXPECT_EQ(par->FirstLine->Height, 15);  // Arial 10 pt at 96 dpi; the 40-point hidden run adds nothing
  EXPECT_TRUE(par->Flags & pfNeedReformat);
}

TEST_F(PaintEngineTest, EmptyParagraphTakesItsEndAttrHeight) {
  PTParagraph first = engine.FirstPar;
  SetText(first->FirstLine, "x", {Attr(10)});
  PTParagraph p = first;
  // The new paragraph is placed after the first, which becomes its predecessor in the list.
  engine.InsertParagraph(p, 8);
  PTParagraph empty = first->Next;
  ASSERT_TRUE(empty && empty->FirstLine);
  empty->FirstLine->Len = 0;
  empty->EndAttr = Attr(30);
  engine.MeasureParagraph(first);
  engine.MeasureParagraph(empty);
  // The 30-point table is selected only after both paragraphs are measured, since selecting it
  // beforehand would change the current table measuring uses.
  const TAttr big = Attr(30);
  engine.SelectFontMetrics(&big);
  EXPECT_EQ(empty->FirstLine->Height, engine.CurrentWidthTable->LineHeight);
  EXPECT_GT(empty->FirstLine->Height, first->FirstLine->Height);
}

// The room a numbered paragraph's first line keeps for its number: the style's indent, a wider
// hanging indent, or, for a number text wider than that, up to the tab stop past it.
TEST_F(PaintEngineTest, NumberingWidthCases) {
  // Style with decimal numbering, "." after the number and a 360-twip indent, which is MulDiv(360,
  // 96, 1440) = 24 pixels at 96 dpi.
  TWPRTFNumberingStyle& style = engine.NumberStyles->Add();
  style.Style = wp_1;
  style.TextA = ".";
  style.Indent = 360;
  const int32_t resX = engine.Header->ResX;
  ASSERT_GT(resX, 0);

  PTParagraph par = engine.FirstPar;
  SetText(par->FirstLine, "text", {Attr(10)});
  par->Number = style.Number;
  par->NumberValue = 7;
  struct Case {
    const char* name;
    uint8_t align;
    int32_t indentFirst;
    std::string textB;  // makes the number text long
    int32_t expected;   // -1: the next default tab stop past the text and a space
  };
  // A hanging indent of 720 twips (48 pixels) wins over the style's 24, one of 200 twips does not,
  // justified text keeps the style's room, and right-aligned or centred paragraphs reserve none.
  const std::vector<Case> cases = {
      {"style indent", 0, 0, "", MulDiv(360, resX, 1440)},
      {"hanging indent wider than the style's", 0, -720, "", MulDiv(720, resX, 1440)},
      {"hanging indent narrower than the style's", 0, -200, "", MulDiv(360, resX, 1440)},
      {"justified", 3, 0, "", MulDiv(360, resX, 1440)},
      {"right aligned", 2, 0, "", 0},
      {"centred", 1, 0, "", 0},
      {"text wider than the indent", 0, 0, std::string(40, 'W'), -1},
  };
  for (const Case& c : cases) {
    par->Align = c.align;
    par->IndentFirst = c.indentFirst;
    style.TextB = c.textB;
    int32_t expected = c.expected;
    if (expected < 0) {
      // A label wider than its room keeps a space's width from the text, which starts at the
      // next default tab stop past both (no paragraph stops here, the label at the margin).
      const int32_t grid = MulDiv(engine.Header->DefaultTabstop(), resX, 1440);
      ASSERT_GT(grid, 0);
      // The label measured is the TextB text, the value 7 and the "."; with a 48-pixel grid and an
      // end at 470 pixels the expected room is (470 / 48 + 1) * 48 = 480.
      const int32_t end = engine.MeasureText(&par->FirstLine->Attrs[0], c.textB + "7.") +
                          engine.MeasureText(&par->FirstLine->Attrs[0], " ");
      expected = (end / grid + 1) * grid;
    }
    EXPECT_EQ(engine.GetNumberingWidth(par, par->FirstLine), expected) << c.name;
  }
  // Plain left-aligned state again, so the later checks test only line position, length and
  // numbering.
  style.TextB.clear();
  par->Align = 0;
  par->IndentFirst = 0;

  // Only the first line, only when it holds text, only for a numbered paragraph with a style.
  PTLine second = par->FirstLine;
  // InsertLine moves the variable to the new second line of the paragraph.
  engine.InsertLine(second, 8);
  SetText(second, "more", {Attr(10)});
  EXPECT_EQ(engine.GetNumberingWidth(par, second), 0);
  EXPECT_GT(engine.GetNumberingWidth(par, par->FirstLine), 0);
  const uint16_t len = par->FirstLine->Len;
  par->FirstLine->Len = 0;
  EXPECT_EQ(engine.GetNumberingWidth(par, par->FirstLine), 0);
  par->FirstLine->Len = len;
  par->Number = 0;
  EXPECT_EQ(engine.GetNumberingWidth(par, par->FirstLine), 0);

  // The caller's current width table stays current.
  const TAttr big = Attr(30);
  // A current table different from the numbering font's shows whether GetNumberingWidth puts the
  // caller's table back after measuring the label.
  engine.SelectFontMetrics(&big);
  TCharWidthTable* current = engine.CurrentWidthTable;
  par->Number = style.Number;
  style.TextB = "WWW";
  EXPECT_GT(engine.GetNumberingWidth(par, par->FirstLine), 0);
  EXPECT_EQ(engine.CurrentWidthTable, current);
}

TEST_F(PaintEngineTest, SelectPaintFontCases) {
  struct Case {
    const char* Name;
    TAttr A;
    int32_t Resizing;
    TEnginePaintFlags Flags;
    int32_t Height;
    TFontStyles Style;
    bool Super, Sub, Underline;
  };
  // At 96 dpi 10 pt gives 13 pixels, 150 per cent of that 20, and 12 pt 16; super- and subscript
  // runs use two thirds of 13, rounded to 9, and a footnote is drawn as superscript even when it
  // is also flagged as subscript.
  const Case cases[] = {
      {"size 0 is the default 10 pt", Attr(0), 100, 0, 13, 0, false, false, false},
      {"resizing 150", Attr(10), 150, 0, 20, 0, false, false, false},
      {"superscript two thirds", Attr(10, Bit(afsSuper)), 100, 0, 9, 0, true, false, false},
      {"footnote is superscript", Attr(10, Bit(afsIsFootnote) | Bit(afsSub)), 100, 0, 9, 0, true, false, false},
      {"subscript", Attr(10, Bit(afsSub)), 100, 0, 9, 0, false, true, false},
      {"bold italic strike", Attr(12, Bit(afsBold) | Bit(afsItalic) | Bit(afsStrikeOut)), 100, 0, 16,
       fsBold | fsItalic | fsStrikeOut, false, false, false},
      {"underline is the painter's", Attr(10, Bit(afsUnderline)), 100, 0, 13, 0, false, false, true},
      {"hyperlink set underlines", Attr(10, Bit(afsHyperLink)), 100, 0, 13, 0, false, false, true},
  };
  for (const Case& c : cases) {
    engine.Resizing = c.Resizing;
    engine.PaintFlags = c.Flags;
    engine.SelectPaintFont(&c.A, nullptr, 0, nullptr);
    // The canvas gets the negative height, the character-height form, while SelectedFontHeight
    // keeps the positive value.
    EXPECT_EQ(canvas.Font.Height, -c.Height) << c.Name;
    EXPECT_EQ(engine.SelectedFontHeight, c.Height) << c.Name;
    EXPECT_EQ(canvas.Font.Style, c.Style) << c.Name;
    EXPECT_EQ(engine.RunSuperscript, c.Super) << c.Name;
    EXPECT_EQ(engine.RunSubscript, c.Sub) << c.Name;
    // Underline is never part of the font style: it comes out as RunUnderline, set by the
    // attribute or by the hyperlink display set.
    EXPECT_EQ(engine.RunUnderline, c.Underline) << c.Name;
  }
  EXPECT_EQ(engine.UnderlineColor, clBlue);  // the hyperlink set's underline colour
}

// Hidden text takes its display set ahead of the hyperlink set; when printing, a set marked not
// for printout gives null, as do a null attribute and plain text, unless field-text mode supplies
// the field object set.
TEST_F(PaintEngineTest, DisplaySetsFollowPrintoutRule) {
  const TAttr hidden = Attr(10, Bit(afsHidden) | Bit(afsHyperLink));
  EXPECT_EQ(engine.GetSpecialTextAttr(&hidden), engine.HiddenTextAttr.get());
  engine.HiddenTextAttr->AlsoUseForPrintout = false;
  engine.PaintFlags = pfPrinting;
  EXPECT_EQ(engine.GetSpecialTextAttr(&hidden), nullptr);
  EXPECT_EQ(engine.GetSpecialTextAttr(nullptr), nullptr);
  const TAttr plain = Attr(10);
  EXPECT_EQ(engine.GetSpecialTextAttr(&plain), nullptr);
  engine.FieldTextMode = true;
  EXPECT_EQ(engine.GetSpecialTextAttr(&plain), engine.FieldObjectTextAttr.get());
}

TEST_F(PaintEngineTest, UnitStateRules) {
  // Zero and negative zoom values are ignored, leaving 100, and a zero resolution leaves 96.
  engine.SetZoom(0);
  engine.SetZoom(-5);
  EXPECT_EQ(engine.Zooming, 100);
  engine.SetResolution(0, 0);
  EXPECT_EQ(engine.Header->ResX, 96);
  EXPECT_EQ(engine.Header->ResY, 96);
  // Zoom 100 in rmNormal leaves the canvas in MM_TEXT.
  engine.UpdateCanvasScaling(1);
  // Zoom 100 sets no mapping mode; zoom 200 does, with a window extent of 48 by 48.
  EXPECT_EQ(host.Count("SetMapMode"), 0u);
  engine.SetZoom(200);
  engine.UpdateCanvasScaling(1);
  EXPECT_EQ(host.Calls("SetMapMode").back(), "SetMapMode 7");
  EXPECT_EQ(host.Calls("SetWindowExt").back(), "SetWindowExt 48,48");
  EXPECT_EQ(engine.GetPaperColor(), clWindow);
  engine.PaintFlags |= pfPrinting;
  EXPECT_EQ(engine.GetPaperColor(), clWhite);
  // Detaching the canvas puts the engine back into the held-off state.
  engine.SetCanvas(nullptr);
  EXPECT_EQ(engine.PaintFlags, pfOff);
}

TEST_F(PaintEngineTest, ResumingReinitialisesTheMetrics) {
  // Holding the engine off and resuming it measures the default line height again on the device.
  engine.CheckFormatState(pfOff);
  host.Clear();
  engine.CheckFormatState(0);
  EXPECT_GE(host.Count("GetTextExtentPoint32"), 1u);  // the default line height measured again
}

TEST_F(PaintEngineTest, ApplyAttrMaskRules) {
  TAttr target = Attr(10, Bit(afsItalic));
  const TAttr source = Attr(12, Bit(afsBold) | Bit(afsSub), 1);
  TLine line{};
  const uint8_t ch = 'W';
  // Mask bits 0x1, 0x2 and 0x40 take the font, the size and the bold flag from the source, set the
  // matching paragraph-style flags, and, with a line and a character given, measure the character
  // and give its height to the line.
  engine.ApplyAttrMask(&line, target, 0x1 | 0x2 | 0x40, source, &ch);
  EXPECT_EQ(target.Font, 1);
  EXPECT_EQ(target.Size, 12);
  EXPECT_TRUE(target.Flags & Bit(afsBold));
  EXPECT_TRUE(target.Flags & Bit(afsParStyleBold));
  EXPECT_TRUE(target.Flags & Bit(afsParStyleFont));
  EXPECT_TRUE(target.Flags & Bit(afsParStyleSize));
  EXPECT_GT(target.Width, 0);
  EXPECT_EQ(line.Height, target.Height);
  TAttr sized = Attr(3);
  // Mask 0x8 here, with no line and no character, takes the size-3 target to 1 and measures
  // nothing.
  engine.ApplyAttrMask(nullptr, sized, 0x8, Attr(10), nullptr);
  EXPECT_EQ(sized.Size, 1);
  TAttr both = Attr(10, Bit(afsSuper));
  // A superscript target does not take the source's subscript flag.
  engine.ApplyAttrMask(nullptr, both, 0x40, Attr(10, Bit(afsSub)), nullptr);
  EXPECT_FALSE(both.Flags & Bit(afsSub));
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// The cache key includes the face name at the font index, so the same TAttr remeasures when index
// 0 names another face; Courier New is fixed pitch, so 'W' and 'i' come out equal.
TEST_F(PaintEngineTest, CacheKeysOnTheFaceTheFontIndexNames) {
  const TAttr a = Attr(10);
  engine.SelectFontMetrics(&a);
  const int32_t arialW = engine.CurrentWidthTable->Widths['W'];
  engine.SelectFontMetrics(&a);
  EXPECT_EQ(host.Count("GetCharWidth"), 1u);
  // The next document names another face at index 0.
  engine.Header->FontTable[0] = "Courier New";
  engine.Header->FontCharsets[0] = -1;
  engine.SelectFontMetrics(&a);
  EXPECT_EQ(host.Count("GetCharWidth"), 2u);
  EXPECT_NE(engine.CurrentWidthTable->Widths['W'], arialW);
  EXPECT_EQ(engine.CurrentWidthTable->Widths['W'], engine.CurrentWidthTable->Widths['i']);  // fixed pitch
}

TEST_F(PaintEngineTest, TableChangedByTheEventIsMeasuredAgain) {
  int calls = 0;
  // Every measurement calls the handler; doubling the width multiplier turns the 12-pixel 10-point
  // 'W' into 24.
  engine.OnMeasureChar = [&calls](void*, bool& ignore, float& widthMul, float& heightMul, const TAttr*) {
    ++calls;
    ignore = false;
    widthMul = 2.0f;
    heightMul = 1.0f;
  };
  const TAttr a = Attr(10);
  engine.SelectFontMetrics(&a);
  EXPECT_EQ(engine.CurrentWidthTable->Widths['W'], 24);
  // EventMark records that the event changed the table, so the second selection measures again
  // (two GetCharWidth calls, two handler calls) rather than reusing it.
  EXPECT_EQ(engine.CurrentWidthTable->EventMark, 1);
  engine.SelectFontMetrics(&a);
  EXPECT_EQ(host.Count("GetCharWidth"), 2u);
  EXPECT_EQ(calls, 2);
  engine.OnMeasureChar = nullptr;
}

TEST_F(PaintEngineTest, BookmarkSpanningTwoParagraphsMarksBoth) {
  // Kind 3 makes the object a bookmark; \x02 in the first paragraph opens it and \x03 in the
  // second closes it.
  const int32_t id = engine.Objects->FindOrAddReference("mark", 1);
  TTextObj* obj = engine.Objects->FindObjectById(id);
  ASSERT_TRUE(obj);
  obj->Kind = 3;
  PTParagraph first = engine.FirstPar;
  TAttr code = Attr(10, Bit(afsIsObject));
  code.Id = static_cast<uint32_t>(id);
  SetText(first->FirstLine, "a\x02" "b", {Attr(10), code, Attr(10)});
  PTParagraph p = first;
  engine.InsertParagraph(p, 8);
  PTParagraph second = first->Next;
  ASSERT_TRUE(second && second->FirstLine && second->FirstLine->Attrs);
  SetText(second->FirstLine, "c\x03" "d", {Attr(10), code, Attr(10)});
  // Measuring the first paragraph leaves the open bookmark's depth on the next one, so paragraphs
  // must be measured in order for the second to start inside the span.
  engine.MeasureParagraph(first);
  EXPECT_EQ(second->BookmarkDepth, 1);
  engine.MeasureParagraph(second);
  const TAttr* a1 = first->FirstLine->Attrs;
  const TAttr* a2 = second->FirstLine->Attrs;
  EXPECT_FALSE(a1[0].Flags & Bit(afsBookmark));
  EXPECT_TRUE(a1[1].Flags & Bit(afsBookmark));
  EXPECT_TRUE(a1[2].Flags & Bit(afsBookmark));
  EXPECT_TRUE(a2[0].Flags & Bit(afsBookmark));
  EXPECT_TRUE(a2[1].Flags & Bit(afsBookmark));  // the closing code itself
  EXPECT_FALSE(a2[2].Flags & Bit(afsBookmark));
  EXPECT_TRUE(first->Flags & pfHasBookmark);
  // The bookmark codes are marked as part of the span and still measure zero width.
  EXPECT_EQ(a1[1].Width, 0);  // codes are not shown
}

TEST_F(PaintEngineTest, MissingTextObjectMeasuresZero) {
  TAttr code = Attr(10, Bit(afsIsObject));
  // No object has this id, so the object character gets no width but keeps the 10-point height.
  code.Id = 12345;
  SetText(engine.FirstPar->FirstLine, "\x01", {code});
  engine.MeasureParagraph(engine.FirstPar);
  EXPECT_EQ(engine.FirstPar->FirstLine->Attrs[0].Width, 0);
  EXPECT_GT(engine.FirstPar->FirstLine->Attrs[0].Height, 0);
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

TEST_F(PaintEngineTest, SpellCheckScanMarksWordsAndSkipsAddresses) {
  std::vector<std::string> asked;
  // Only "teh" is reported misspelled; for "hyphenate" the handler returns break positions counted
  // from the word's start.
  engine.OnSpellCheckWord = [&asked](void*, const std::string& word, TSpellCheckResult& res, TSpellCheckHyphen& hyphen) {
    asked.push_back(word);
    res = word == "teh" ? spMisspelled : 0;
    if (word == "hyphenate") {
      res = spHyphenate;
      hyphen = {0, 2, 5};
    }
  };
  PTParagraph par = engine.FirstPar;
  SetText(par->FirstLine, "teh cat, me@x.org www.a.b hyphenate", {Attr(10)});
  // The first scan returns true; the address and the www host are never sent to the handler, so
  // their characters stay unchecked.
  EXPECT_TRUE(engine.SpellCheckParagraph(par, false));
  EXPECT_EQ(asked, (std::vector<std::string>{"teh", "cat", "hyphenate"}));
  const TAttr* a = par->FirstLine->Attrs;
  EXPECT_TRUE(a[0].Flags & Bit(afsMisSpelled));
  EXPECT_TRUE(a[0].Flags & Bit(afsWasChecked));
  EXPECT_FALSE(a[4].Flags & Bit(afsMisSpelled));
  EXPECT_FALSE(a[9].Flags & Bit(afsWasChecked));  // the e-mail address is not asked about
  const int h = 26;                                // "hyphenate" starts here
  // Position 0 of the word gets no hyphen mark even though the handler gave it; 2 and 5 do.
  EXPECT_FALSE(a[h].Flags & Bit(afsHyphen));       // index 0 never
  EXPECT_TRUE(a[h + 2].Flags & Bit(afsHyphen));
  EXPECT_TRUE(a[h + 5].Flags & Bit(afsHyphen));
  // Checked words are not asked again.
  asked.clear();
  // Once every word is marked checked, the scan asks nothing and returns false, and it returns
  // false as well when there is no handler.
  EXPECT_FALSE(engine.SpellCheckParagraph(par, false));
  EXPECT_TRUE(asked.empty());
  engine.OnSpellCheckWord = nullptr;
  EXPECT_FALSE(engine.SpellCheckParagraph(par, false));
}

TEST_F(PaintEngineTest, FourthPageBufferIsNeverCreated) {
  // At most three buffers exist; touching page 0 again makes page 1's buffer the least recently
  // used, which page 5 then takes over.
  engine.GetPageBuffer(0);
  engine.GetPageBuffer(1);
  engine.GetPageBuffer(2);
  engine.GetPageBuffer(0);  // page 1's buffer is now the least recently used
  TWPPageBackgroundBuffer& reused = engine.GetPageBuffer(5);
  EXPECT_EQ(engine.PageBuffers().size(), 3u);
  // FirstPage counts from one, so the buffer for page index 5 reports 6.
  EXPECT_EQ(reused.FirstPage, 6);
  EXPECT_FALSE(engine.IsPageBufferValid(1));
  EXPECT_FALSE(engine.IsPageBufferValid(0));  // stale until prepared
  engine.PageBackgroundView = true;
  // Preparing with the background view on validates page 0's buffer, invalidating with -1 clears
  // that again, and preparing with the view off removes every buffer.
  engine.PreparePageBackground(false, 0);
  EXPECT_TRUE(engine.IsPageBufferValid(0));
  engine.InvalidatePageBuffer(-1);
  EXPECT_FALSE(engine.IsPageBufferValid(0));
  engine.PageBackgroundView = false;
  engine.PreparePageBackground(false, 0);
  EXPECT_TRUE(engine.PageBuffers().empty());
}

// Called directly, the bookmark opened by \x02 with no closing code runs to the end of the
// paragraph, so 'z' is marked; the return value is 1, the depth at the paragraph's end.
TEST_F(PaintEngineTest, MarkBookmarkSpansOutsideMeasuring) {
  const int32_t id = engine.Objects->FindOrAddReference("b", 1);
  engine.Objects->FindObjectById(id)->Kind = 3;
  TAttr code = Attr(10, Bit(afsIsObject));
  code.Id = static_cast<uint32_t>(id);
  SetText(engine.FirstPar->FirstLine, "x\x02yz", {Attr(10), code, Attr(10)});
  EXPECT_EQ(engine.MarkBookmarkSpans(engine.FirstPar, 0), 1);
  const TAttr* a = engine.FirstPar->FirstLine->Attrs;
  EXPECT_FALSE(a[0].Flags & Bit(afsBookmark));
  EXPECT_TRUE(a[3].Flags & Bit(afsBookmark));
}

}  // namespace
}  // namespace kelvra
