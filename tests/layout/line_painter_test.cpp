/*
 * Checks how TWPRTFTextPaint::PaintLine turns a hand-built line into an ordered series of paint
 * items, such as text runs, tabs, hyphens, object boxes, underlines and border sides, and where
 * each one is placed. The engine hands every item to Record, which appends a copy to the fixture's
 * vector through the global gRecorded pointer. SetUp must point that global at the vector before
 * any PaintLine call, and TearDown clears it. Each test fills lines with SetLine and AddLine,
 * paints one line, and then compares the kind sequence from Kinds or selected items from OfKind.
 */
#include "layout/line_painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layout/rtf_text_paint.h"
#include "model/reference_printer.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/recording_device.h"

namespace kelvra {
namespace {

// One callback call as the receiver saw it.
struct TRecorded {
  TPaintItem Item;
  TRect Rect;
  std::string Text;
  std::vector<int32_t> Advances;
  // Set only when the engine passed an advances array, so a run painted without per-character
  // advances can be told apart from one whose array is empty.
  bool HasAdvances = false;
};

// Global because the callback is a plain function with no context argument; Record dereferences
// it, so it must be set before painting.
std::vector<TRecorded>* gRecorded = nullptr;

// Copies the item and rect by value, so later changes the engine makes to its own PaintItem do not
// alter what a test sees; count gives the length of both the text and the advances. Always returns
// 0.
uint8_t Record(TWPRTFText*, TPaintItem& item, TRect& rect, const char* text, int32_t count, const int32_t* advances) {
  TRecorded r;
  r.Item = item;
  r.Rect = rect;
  // Uses count rather than the terminator because a run taken from inside the line is not
  // terminated at its end.
  if (text) r.Text.assign(text, static_cast<size_t>(count));
  if (advances) {
    r.HasAdvances = true;
    r.Advances.assign(advances, advances + count);
  }
  gRecorded->push_back(std::move(r));
  return 0;
}

// The export's paint-flags word: printing, no horizontal offset, no window fill, no background painter.
constexpr TEnginePaintFlags kExportFlags = 0x1010982;

// Width is the per-character advance in device units; the default ascent 12 and height 15 match
// the line metrics SetLine writes.
TAttr Attr(uint16_t width, uint32_t flags = 0, uint16_t ascent = 12, uint16_t height = 15) {
  TAttr a{};
  a.Size = 10;
  a.Flags = flags;
  a.Width = width;
  a.Ascent = ascent;
  a.Height = height;
  return a;
}

// An engine on a recording 96-dpi canvas whose lines are laid out by hand: the tests set the
// widths, heights and justification that line breaking would have set.
class LinePainterTest : public ::testing::Test {
 protected:
  // Painting stays off while the canvas is bound and the format state is checked, and the export
  // flags are set only afterwards.
  void SetUp() override {
    ReferencePrinter().DC.reset();
    engine.Header->FontTable[0] = "Arial";
    engine.Header->FontCharsets[0] = 0;
    engine.PaintFlags = pfOff;
    engine.SetCanvas(&canvas);
    engine.CheckFormatState(0);
    engine.PaintFlags = kExportFlags;
    engine.TextWidth = 600;
    engine.DrawCallback = &Record;
    gRecorded = &recorded;
    engine.FullColors = 1;
    // Drops device calls made during setup, so the canvas test sees only what PaintLine draws.
    host.Clear();
  }
  void TearDown() override { gRecorded = nullptr; }

  // Fills a line with text and one attribute per character (the last repeated).
  PTLine SetLine(PTLine line, const std::string& text, const std::vector<TAttr>& attrs, int32_t y = 0) {
    // The extra capacity leaves room for the terminator written at Text[size].
    EXPECT_TRUE(engine.SetLineCapacity(line, static_cast<int32_t>(text.size()) + 4));
    std::memcpy(line->Text, text.data(), text.size());
    line->Text[text.size()] = 0;
    // attrs must hold at least one entry; a shorter list repeats its last attribute, so {Attr(4)}
    // covers all of "a b c".
    for (size_t i = 0; i < text.size(); ++i) line->Attrs[i] = attrs[std::min(i, attrs.size() - 1)];
    line->Len = static_cast<uint16_t>(text.size());
    line->Y = y;
    // With Ascent 12 the baseline sits at Y + 12, which the script and underline tests rely on.
    line->Height = 15;
    line->Ascent = 12;
    return line;
  }
  // Inserts a new line after `after` and returns it as after->Next.
  PTLine AddLine(PTLine after) {
    PTLine line = after;
    engine.InsertLine(line, 8);
    return after->Next;
  }

  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const auto& r : recorded) kinds.push_back(r.Item.Kind);
    return kinds;
  }
  // The pointers point into `recorded`, so they become invalid once it is cleared or grows.
  std::vector<const TRecorded*> OfKind(int kind) const {
    std::vector<const TRecorded*> out;
    for (const auto& r : recorded)
      if (r.Item.Kind == kind) out.push_back(&r);
    return out;
  }

  // Declaration order is initialisation order: the canvas takes &host and the engine is bound to
  // the canvas, so host must come first.
  TRecordingDevice host{HostDeviceSpec()};
  TCanvas canvas{&host};
  TWPRTFTextPaint engine;
  std::vector<TRecorded> recorded;
};

// A justified space advances by JustifyExtra instead of its own width, and the first JustifyRest
// spaces get one unit more; each word run keeps its trailing space.
TEST_F(LinePainterTest, JustifiedWordsTravelWithTheirSpace) {
  PTParagraph par = engine.FirstPar;
  par->Align = 3;
  PTLine line = SetLine(par->FirstLine, "a b c", {Attr(4)});
  line->JustifyFrom = 0;
  line->JustifyExtra = 5;
  line->JustifyRest = 1;
  AddLine(line);  // not the paragraph's last line
  engine.PaintLine(par, line);

  // Line start (7), three word runs, line end (8).
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 0, 0, 0, 8}));
  const auto runs = OfKind(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->Text, "a ");
  EXPECT_EQ(runs[0]->Advances, (std::vector<int32_t>{4, 6}));  // one unit more while JustifyRest lasts
  EXPECT_EQ(runs[1]->Text, "b ");
  EXPECT_EQ(runs[1]->Advances, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(runs[2]->Text, "c");
  EXPECT_EQ(runs[0]->Rect.Left, 0);
  // 0 + 4 for "a" + 6 for its space = 10.
  EXPECT_EQ(runs[1]->Rect.Left, 10);
  // 10 + 4 + 5 = 19.
  EXPECT_EQ(runs[2]->Rect.Left, 19);
  EXPECT_EQ(runs[1]->Item.FirstChar, 2);
}

TEST_F(LinePainterTest, SpacesOutsideTheJustifiedPartAdvanceByTheirWidth) {
  struct TCase {
    const char* name;
    uint8_t align;
    uint16_t justifyFrom, justifyExtra;
    std::vector<int32_t> spaceAdvances;
  } cases[] = {
      {"left aligned", 0, 0, 0, {3, 3}},
      {"justified from the second space", 3, 3, 7, {3, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    recorded.clear();
    PTParagraph par = engine.FirstPar;
    par->Align = c.align;
    TAttr letter = Attr(4), space = Attr(3);
    PTLine line = SetLine(par->FirstLine, "a b c", {letter, space, letter, space, letter});
    line->JustifyFrom = c.justifyFrom;
    line->JustifyExtra = c.justifyExtra;
    engine.PaintLine(par, line);
    std::vector<int32_t> spaces;
    // Collects the advance of every space across all runs, however the line was split.
    for (const auto* r : OfKind(0))
      for (size_t i = 0; i < r->Text.size(); ++i)
        if (r->Text[i] == ' ') spaces.push_back(r->Advances[i]);
    EXPECT_EQ(spaces, c.spaceAdvances);
  }
}

// 700 characters of width 1 split into runs of 300, 300 and 100.
TEST_F(LinePainterTest, LongRunsSplitAtThreeHundredCharacters) {
  PTParagraph par = engine.FirstPar;
  PTLine line = SetLine(par->FirstLine, std::string(700, 'x'), {Attr(1)});
  engine.PaintLine(par, line);
  const auto runs = OfKind(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->Text.size(), 300u);
  EXPECT_EQ(runs[1]->Text.size(), 300u);
  EXPECT_EQ(runs[2]->Text.size(), 100u);
  EXPECT_EQ(runs[1]->Item.FirstChar, 300);
  // The third run starts at 300 + 300 = 600, which equals TextWidth, so its rect is clipped to
  // zero width.
  EXPECT_EQ(runs[2]->Rect.Left, 600);
  EXPECT_EQ(runs[2]->Rect.Right, 600);  // cut at the text area's right edge
}

// The tab is painted as a single space whose advance is the tab attribute's width, 37, and its
// item is marked TabOrPositioned.
TEST_F(LinePainterTest, PrintedTabIsARunOfItsOwn) {
  PTParagraph par = engine.FirstPar;
  TAttr letter = Attr(5), tab = Attr(37);
  PTLine line = SetLine(par->FirstLine, "ab\tcd", {letter, letter, tab, letter, letter});
  engine.PaintLine(par, line);
  const auto runs = OfKind(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->Text, "ab");
  EXPECT_EQ(runs[0]->Item.TabOrPositioned, 0);
  EXPECT_EQ(runs[1]->Text, " ");
  EXPECT_EQ(runs[1]->Advances, (std::vector<int32_t>{37}));
  EXPECT_EQ(runs[1]->Item.TabOrPositioned, 1);
  EXPECT_EQ(runs[2]->Text, "cd");
  // 5 + 5 + 37 = 47.
  EXPECT_EQ(runs[2]->Rect.Left, 47);
}

// A line of the plain memory format has no attribute entries: its tabs go to the paragraph's
// stops as line breaking measures them, not only to the default grid.
TEST_F(LinePainterTest, PlainFormatTabGoesToTheParagraphStop) {
  // Switching to the plain format leaves the line with no attribute array, which the next
  // assertion checks.
  engine.SetMemoryFormat(fmPlainText);
  PTParagraph par = engine.FirstPar;
  PTLine line = par->FirstLine;
  ASSERT_EQ(line->Attrs, nullptr);
  ASSERT_TRUE(engine.SetLineCapacity(line, 8));
  std::memcpy(line->Text, "ab\tc", 5);
  line->Len = 4;
  line->Height = 15;
  line->Ascent = 12;
  // 1440 twips is one inch, which is 96 units on the 96-dpi canvas.
  const int32_t entry = engine.Header->AddTabStop(1440, tkLeft);  // 96 units
  ASSERT_GE(entry, 0);
  // par->Tabs is a bit set of 16-bit words, so entry 18 would set bit 2 of word 1.
  par->Tabs[entry / 16] |= static_cast<uint16_t>(1u << (entry % 16));
  engine.PaintLine(par, line);
  const auto runs = OfKind(pikTextRun);
  ASSERT_FALSE(runs.empty());
  const TRecorded& last = *runs.back();
  EXPECT_EQ(last.Text, "c");
  // Measured from the first run, so "c" must land exactly on the stop.
  EXPECT_EQ(last.Rect.Left - runs.front()->Rect.Left, 96);
}

TEST_F(LinePainterTest, HyphenatedLineEndsWithATextBox) {
  PTParagraph par = engine.FirstPar;
  PTLine line = SetLine(par->FirstLine, "hyph", {Attr(5)});
  line->Flags |= lfHyphenated;
  engine.PaintLine(par, line);
  // The hyphen arrives as a third item of the text kind, after the word's run.
  ASSERT_EQ(Kinds(), (std::vector<int>{7, 0, 0, 8}));
  const TRecorded& hyphen = recorded[2];
  EXPECT_EQ(hyphen.Text, "-");
  // Options 15 marks a text box with no advances, as the number text also shows.
  EXPECT_EQ(hyphen.Item.Options, 15);
  EXPECT_FALSE(hyphen.HasAdvances);
  // Four characters of width 5 end at 20.
  EXPECT_EQ(hyphen.Rect.Left, 20);
  EXPECT_EQ(engine.PaintItem.Options, 0);  // reset after the call
}

TEST_F(LinePainterTest, HiddenOnlyLineYieldsLineStartAndEnd) {
  PTParagraph par = engine.FirstPar;
  // Zero-width hidden characters produce no runs, only the line start and end.
  PTLine line = SetLine(par->FirstLine, "secret", {Attr(0, Bit(afsHidden))});
  engine.PaintLine(par, line);
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 8}));
}

TEST_F(LinePainterTest, SuperAndSubscriptMoveTheRunBaseline) {
  PTParagraph par = engine.FirstPar;
  // The normal character has ascent 12; the super and sub characters have ascent 9.
  TAttr normal = Attr(5, 0, 12), super = Attr(4, Bit(afsSuper), 9), sub = Attr(4, Bit(afsSub), 9);
  PTLine line = SetLine(par->FirstLine, "absc", {normal, super, super, sub});
  line->Y = 100;
  engine.PaintLine(par, line);
  const auto runs = OfKind(0);
  ASSERT_EQ(runs.size(), 3u);
  const int32_t baseline = 100 + 12;
  EXPECT_EQ(runs[0]->Item.TextY, baseline);
  // 112 - (12 - 9) = 109.
  EXPECT_EQ(runs[1]->Item.TextY, baseline - (12 - 9));  // after a normal run: the ascents' difference
  EXPECT_EQ(runs[1]->Item.Style, pisSuperscript);
  // The subscript drops by a fifth of its ascent: 112 + 9 / 5 = 113.
  EXPECT_EQ(runs[2]->Item.TextY, baseline + 9 / 5);
  EXPECT_EQ(runs[2]->Item.Style, pisSubscript);
  // The item's Y stays on the line baseline while only TextY moves.
  EXPECT_EQ(runs[1]->Item.Y, baseline);

  recorded.clear();
  SetLine(par->FirstLine, "s", {super}, 100);
  engine.PaintLine(par, line);
  ASSERT_EQ(OfKind(0).size(), 1u);
  // 112 - 9 / 3 = 109.
  EXPECT_EQ(OfKind(0)[0]->Item.TextY, baseline - 9 / 3);  // no normal run before: a third of its ascent
}

TEST_F(LinePainterTest, UnderlinedRunIsFollowedByItsUnderline) {
  PTParagraph par = engine.FirstPar;
  PTLine line = SetLine(par->FirstLine, "ul", {Attr(5, Bit(afsUnderline))});
  line->Y = 40;
  engine.PaintLine(par, line);
  // An underline item (10) follows its run and repeats that run's text and rect.
  ASSERT_EQ(Kinds(), (std::vector<int>{7, 0, 10, 8}));
  // The underline sits one pen unit below the baseline 40 + 12.
  EXPECT_EQ(recorded[2].Item.TextY, 40 + 12 + engine.PenUnit());
  EXPECT_EQ(recorded[2].Text, "ul");
  EXPECT_EQ(recorded[2].Rect, recorded[1].Rect);
  EXPECT_EQ(recorded[1].Item.Style, pisUnderline);
}

TEST_F(LinePainterTest, BoxParagraphPassesItsSidesInOrder) {
  PTParagraph par = engine.FirstPar;
  par->BrdLines = brdOn | brdBox;
  PTLine first = SetLine(par->FirstLine, "one", {Attr(5)}, 0);
  PTLine second = SetLine(AddLine(first), "two", {Attr(5)}, 15);
  engine.PaintLine(par, first);
  // The first line of a box gets the top side (3) plus the left and right sides, but no bottom.
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 0, 3, 4, 6, 8}));
  recorded.clear();
  engine.PaintLine(par, second);
  // The last line gets the bottom side (5) instead of the top.
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 0, 5, 4, 6, 8}));
  const auto bottom = OfKind(5);
  ASSERT_EQ(bottom.size(), 1u);
  EXPECT_EQ(bottom[0]->Item.BorderWidth, 1);  // 15 twips at 96 dpi
  // Line Y 15 + height 15 - width 1 = 29, so the bottom line lies inside the line's rect.
  EXPECT_EQ(bottom[0]->Item.Y, 15 + 15 - 1);
  EXPECT_EQ(bottom[0]->Item.BorderLength, 600);
  EXPECT_EQ(bottom[0]->Item.BorderColor, 0);
  // The side's rect covers the whole line, from 0 to TextWidth and from Y to Y + Height.
  EXPECT_EQ(bottom[0]->Rect, Rect(0, 15, 600, 30));
}

TEST_F(LinePainterTest, DoubleBoxPassesEachSideTwiceMovedInwards) {
  PTParagraph par = engine.FirstPar;
  par->BrdLines = brdOn | brdBox | brdDouble;
  par->BrdWidth = 60;  // 60 twips at 96 dpi, halved: 2
  PTLine line = SetLine(par->FirstLine, "only", {Attr(5)}, 0);
  line->Height = 30;
  engine.PaintLine(par, line);
  // A single line that is both first and last gets every side twice, outer before inner, in the
  // order bottom, top, left, right.
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 0, 5, 5, 3, 3, 4, 4, 6, 6, 8}));
  const int32_t w = 2;
  const auto top = OfKind(3);
  EXPECT_EQ(top[0]->Item.BorderWidth, w);
  // The inner top line is moved down by 2w = 4 and shortened by w twice at each end.
  EXPECT_EQ(top[1]->Item.Y, top[0]->Item.Y + 2 * w);
  EXPECT_EQ(top[1]->Item.BorderLength, top[0]->Item.BorderLength - 4 * w);
  const auto bottom = OfKind(5);
  // The inner bottom line is moved up by the same 2w.
  EXPECT_EQ(bottom[1]->Item.Y, bottom[0]->Item.Y - 2 * w);
  // The inner left and right lines start below the inner top line and end above the inner bottom.
  const auto left = OfKind(4);
  EXPECT_EQ(left[1]->Item.Y, left[0]->Item.Y + w + w);
  EXPECT_EQ(left[1]->Item.BorderLength, left[0]->Item.BorderLength - 4 * w);
}

TEST_F(LinePainterTest, ObjectDataFlagPersistsOnLaterItems) {
  PTTextObj obj = engine.Objects->AddObject(nullptr);
  // In twips: 1440 wide and 720 high give 96 by 48 on this canvas.
  obj->Width = 1440;
  obj->Height = 720;
  const int32_t id = engine.Objects->CurrentId();
  ASSERT_GT(id, 0);
  PTParagraph par = engine.FirstPar;
  TAttr object = Attr(96, Bit(afsIsObject), 48, 48);
  object.Id = static_cast<uint32_t>(id);
  // The object is the character \x01 carrying the object attribute; "ab" follows as plain text.
  PTLine line = SetLine(par->FirstLine, "\x01" "ab", {object, Attr(5), Attr(5)});
  line->Ascent = 48;
  line->Height = 51;
  engine.PaintLine(par, line);
  // The object is reported as kind 2, before the text run.
  ASSERT_EQ(Kinds(), (std::vector<int>{7, 2, 0, 8}));
  const TRecorded& item = recorded[1];
  EXPECT_EQ(item.Item.ObjectWidth, 96);
  EXPECT_EQ(item.Item.ObjectHeight, 48);
  EXPECT_EQ(item.Item.Tag, PaintItemTagRawData);
  EXPECT_EQ(item.Item.TextObject, obj);
  EXPECT_EQ(item.Rect, Rect(0, 0, 96, 48));
  // The engine clears its own TextObject after the call, while the recorded copy keeps it.
  EXPECT_EQ(engine.PaintItem.TextObject, nullptr);
  // Painting records the paragraph on the object.
  EXPECT_EQ(obj->Par, par);
  EXPECT_TRUE(recorded[2].Item.ItemFlags & pifObjectData);

  recorded.clear();
  SetLine(par->FirstLine, "plain", {Attr(5)});
  engine.PaintLine(par, par->FirstLine);
  ASSERT_EQ(OfKind(0).size(), 1u);
  // pifObjectData stays set for a later PaintLine on a line with no object.
  EXPECT_EQ(OfKind(0)[0]->Item.ItemFlags, pifObjectData | pifFontName);
}

TEST_F(LinePainterTest, LineStartCarriesTheParagraphBackground) {
  PTParagraph par = engine.FirstPar;
  PTLine line = SetLine(par->FirstLine, "x", {Attr(5)});
  engine.PaintLine(par, line);
  ASSERT_FALSE(recorded.empty());
  const TPaintItem& start = recorded[0].Item;
  EXPECT_EQ(start.Kind, pikLineStart);
  // The background value is compared as an unsigned word because BackColor may hold a flagged
  // value.
  EXPECT_EQ(static_cast<uint32_t>(start.BackColor), 0xFF000005u);
  EXPECT_EQ(start.HasParColor, 0);
  EXPECT_EQ(start.InHeaderFooter, 0);
  EXPECT_EQ(start.Paragraph, par);
  EXPECT_EQ(start.Attr, line->Attrs);
  EXPECT_EQ(start.LineText, line->Text);

  // Giving the paragraph a colour and shading changes the line start's background and sets
  // HasParColor.
  engine.Header->ColorTable[3] = {255, 0, 0, false};
  par->Color = 3;
  par->Shading = 50;
  engine.PaintingHeaderFooter = 1;
  recorded.clear();
  engine.PaintLine(par, line);
  EXPECT_EQ(recorded[0].Item.BackColor, RGB(255, 127, 127));  // 255 - 50 * 255 / 100, rounded
  EXPECT_EQ(recorded[0].Item.HasParColor, 1);
  EXPECT_EQ(recorded[0].Item.InHeaderFooter, 1);
}

TEST_F(LinePainterTest, LinkTargetIsTheHiddenTextAfterTheLink) {
  PTParagraph par = engine.FirstPar;
  const TAttr link = Attr(5, Bit(afsHyperLink)), target = Attr(0, Bit(afsHidden) | Bit(afsHyperLink)),
              plain = Attr(5);
  std::vector<TAttr> attrs(5, link);
  attrs.insert(attrs.end(), 17, target);
  attrs.insert(attrs.end(), 5, plain);
  PTLine line = SetLine(par->FirstLine, "clickhttp://k.example/ rest", attrs);
  engine.PaintLine(par, line);
  const auto runs = OfKind(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->Text, "click");
  std::string text = "stale";
  // GetLinkTarget overwrites text; for a run with no link it leaves it empty, replacing "stale".
  GetLinkTarget(engine, runs[0]->Item, text);
  EXPECT_EQ(text, "http://k.example/");
  GetLinkTarget(engine, runs[2]->Item, text);
  EXPECT_EQ(text, "");
}

TEST_F(LinePainterTest, NumberTextGoesBeforeTheText) {
  // The hook supplies "1." with an empty font name.
  engine.PaintHooks.GetNumberText = [](PTParagraph, std::string& text, std::string& font) {
    text = "1.";
    font.clear();
  };
  PTParagraph par = engine.FirstPar;
  par->Number = 1;
  PTLine line = SetLine(par->FirstLine, "item", {Attr(5)});
  engine.PaintLine(par, line);
  ASSERT_EQ(Kinds(), (std::vector<int>{7, 0, 0, 8}));
  EXPECT_EQ(recorded[1].Text, "1.");
  EXPECT_EQ(recorded[1].Item.Options, 15);
  EXPECT_EQ(recorded[1].Rect.Left, 0);
  // The text run starts where the number box ends.
  EXPECT_EQ(recorded[2].Rect.Left, recorded[1].Rect.Right);

  // Centred: the number sits immediately before the shifted text.
  par->Align = 1;
  recorded.clear();
  engine.PaintLine(par, line);
  ASSERT_EQ(Kinds(), (std::vector<int>{7, 0, 0, 8}));
  // Text width 4 × 5 = 20, centred in 600: (600 - 20) / 2 = 290.
  EXPECT_EQ(recorded[2].Rect.Left, (600 - 20) / 2);
  EXPECT_EQ(recorded[1].Rect.Right, recorded[2].Rect.Left);

  // An empty numbered paragraph shows no number.
  line->Len = 0;
  line->Text[0] = 0;
  recorded.clear();
  engine.PaintLine(par, line);
  // With no characters, neither the number nor any run is painted.
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 8}));
}

TEST_F(LinePainterTest, CellKeepsTheNeighboursBorderInPlaceOfItsInnerLine) {
  PTParagraph first = engine.FirstPar;
  PTParagraph second = first;
  engine.InsertParagraph(second, 8);
  for (PTParagraph cell : {first, second}) {
    cell->Flags |= pfTableCell;
    cell->BrdLines = brdOn | brdBox | brdDouble;
    // Cell info is read after the cell and border flags are set, so it reflects them.
    engine.GetCellInfo(cell);
  }
  first->Flags |= pfCellHasNext;
  second->Flags |= pfCellNotFirst;
  SetLine(first->FirstLine, "a", {Attr(5)});
  PTLine line = SetLine(second->FirstLine, "b", {Attr(5)});
  // Only the second cell is painted; pfCellNotFirst marks that a cell comes before it.
  engine.PaintLine(second, line);
  // Alone in its table: the row is the first and last on the page, so top and bottom stay
  // double; the left inner line gives way to the cell before it.
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 0, 5, 5, 3, 3, 4, 4, 6, 6, 8}));
  const auto left = OfKind(4);
  // The inner left line keeps the outer line's Y and length, unlike the plain double box.
  EXPECT_EQ(left[1]->Item.Y, left[0]->Item.Y);
  EXPECT_EQ(left[1]->Item.BorderLength, left[0]->Item.BorderLength);
  const auto top = OfKind(3);
  EXPECT_EQ(top[1]->Item.Y, top[0]->Item.Y + 2);
}

TEST_F(LinePainterTest, ParagraphTextAndLabel) {
  PTParagraph par = engine.FirstPar;
  std::string text = "stale";
  SetLine(par->FirstLine, "", {Attr(5)});
  // An empty line gives an empty string, replacing the old contents.
  engine.GetParagraphText(par, text);
  EXPECT_EQ(text, "");
  SetLine(par->FirstLine, "a\tb", {Attr(5)});
  SetLine(AddLine(par->FirstLine), "\x01" "c", {Attr(5)});
  engine.GetParagraphText(par, text);
  // Text is joined across both lines, and the tab and the \x01 character are dropped: "a\tb" +
  // "\x01c" gives "abc".
  EXPECT_EQ(text, "abc");
  par->Index = 12;
  engine.GetParagraphLabel(par, text);
  // The label is the paragraph's Index written in decimal.
  EXPECT_EQ(text, "12");
}

TEST_F(LinePainterTest, NothingIsPaintedWhilePaintingIsOff) {
  PTParagraph par = engine.FirstPar;
  PTLine line = SetLine(par->FirstLine, "x", {Attr(5)});
  // Both pfOff and lfNotPainted stop all output; the two calls are checked together by the empty
  // record.
  engine.PaintFlags = pfOff;
  engine.PaintLine(par, line);
  engine.PaintFlags = kExportFlags;
  line->Flags |= lfNotPainted;
  engine.PaintLine(par, line);
  EXPECT_TRUE(recorded.empty());
}

TEST_F(LinePainterTest, WithoutCallbackTheCanvasDrawsRunsAndBorders) {
  engine.DrawCallback = nullptr;
  PTParagraph par = engine.FirstPar;
  par->BrdLines = brdOn | brdBottom;
  PTLine line = SetLine(par->FirstLine, "ab cd", {Attr(5)});
  engine.PaintLine(par, line);
  EXPECT_TRUE(recorded.empty());
  const auto texts = host.Calls("ExtTextOut");
  ASSERT_EQ(texts.size(), 1u);  // one run: without a callback words are not split
  EXPECT_NE(texts[0].find("\"ab cd\""), std::string::npos);
  // Five characters of width 5 each give five advances of 5.
  EXPECT_NE(texts[0].find("dx=5,5,5,5,5"), std::string::npos);
  // The bottom border is drawn as a fill on the canvas.
  EXPECT_GE(host.Count("FillRect"), 1u);
}

}  // namespace
}  // namespace kelvra
