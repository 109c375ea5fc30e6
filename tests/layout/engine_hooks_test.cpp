// The hooks and overrides the layout level offers: every event an application assigns is called
// at its step with its arguments, and the painting level's overrides of the store's operations
// measure, break and paginate what they change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/layout_engine_fixture.h"
#include "layout/printer_engine.h"
#include "model/character_attr.h"
#include "model/engine_defaults.h"
#include "model/id_lists.h"
#include "model/text_objects.h"
#include "platform/win_math.h"

namespace kelvra {
namespace {

// Registers host_ as the engine's host component, so every hook receives its address as sender.
// Who turns that address into "host" in the logged calls, and any other sender logs "?".
class EngineHooks : public test::LayoutEngineTest {
 protected:
  void SetUp() override {
    LayoutEngineTest::SetUp();
    engine.HostComponent = &host_;
  }
  // Measured characters of Arial 10 pt (the canvas' widths, as formatting takes them).
  PTParagraph Measured(const std::string& text) {
    // Measuring right after appending gives the characters their widths before a test reads them
    // or formats the paragraph.
    PTParagraph par = Append(text);
    engine.MeasureParagraph(par);
    return par;
  }
  void Log(const std::string& entry) { calls.push_back(entry); }
  static std::string S(int64_t v) { return std::to_string(v); }
  std::string Who(void* sender) const { return sender == &host_ ? "host" : "?"; }

  int host_ = 0;
  std::vector<std::string> calls;
};

struct HookCase {
  const char* name;
  std::function<void()> run;  // assigns the hook and makes the engine call it
  std::vector<std::string> expected;      // the calls as the hook logged them
};

TEST_F(EngineHooks, EachHookIsCalledWithItsArguments) {
  // The loop below gives each case an empty document and no hooks. Each case's run builds its
  // text, assigns one hook and makes the engine call it.
  const std::vector<HookCase> cases = {
      {"OnMeasurePage, pagination: stored page in twips, once per page",
       [this] {
         // Six one-line paragraphs of 20 units make 120 units. A page of 1500 twips is 100 units
         // at 15 twips per unit (1440 / 96), so five lines fill page 0 and the sixth starts page
         // 1, hence two calls.
         for (int i = 0; i < 6; ++i) AppendLines(1, 20);
         engine.OnMeasurePage = [this](void* s, int32_t page, int32_t& h, int32_t& top, int32_t& bottom) {
           Log(Who(s) + " " + S(page) + " " + S(h) + " " + S(top) + " " + S(bottom));
         };
         engine.CalcTotalTextHeight(0);
       },
       {"host 0 1500 0 0", "host 1 1500 0 0"}},
      {"OnMeasurePage, page printing: the printer's host and the page index",
       [this] {
         AppendLines(1, 20);
         engine.CalcTotalTextHeight(0);
         TWPPrinterEngine printer;
         printer.Engine = &engine;
         printer.Host = &host_;
         engine.OnMeasurePage = [this](void* s, int32_t page, int32_t& h, int32_t& top, int32_t& bottom) {
           Log(Who(s) + " " + S(page) + " " + S(h) + " " + S(top) + " " + S(bottom));
         };
         // The printer's Host is also host_, so the logged sender is "host". Printing one page
         // gives one call, for page 0.
         printer.PaintPageToCanvas(nullptr, TRect{0, 0, 816, 1056}, 0, pmExport, 100);
       },
       {"host 0 1500 0 0"}},
      {"OnGetAttrColor: the set's kind, the run state, paragraph, line and index",
       [this] {
         PTParagraph par = Append("link");
         TCharacterAttr& set = *engine.HyperlinkTextAttr;
         set.SetUnderline(tsTRUE);
         set.UseOnGetAttrColorEvent = true;
         TAttr a = par->FirstLine->Attrs[2];
         // a copies the attributes of character 2 and marks them as a hyperlink, so the hook logs
         // the hyperlink kind and index 2.
         a.Flags |= Bit(afsHyperLink);
         engine.OnGetAttrColor = [this, par](void* s, int kind, TCanvas* canvas, bool& underline, bool& dbl,
                                             bool& background, bool hot, PTParagraph p, PTLine l, int32_t pos) {
           Log(Who(s) + " kind " + S(kind) + (canvas == engine.Canvas() ? " canvas" : " ?") + " u" +
                 S(underline) + " d" + S(dbl) + " b" + S(background) + " hot" + S(hot) +
                 (p == par && l == par->FirstLine ? " par line " : " ? ") + S(pos));
           // The values written back through the references reach the engine: underline off, a
           // special background brush, and the pen colour used as the underline colour, as the
           // checks after the call show.
           underline = false;
           background = true;
           canvas->Pen.Color = 0x123456;
         };
         engine.SelectPaintFont(&a, par, 2, par->FirstLine);
         EXPECT_FALSE(engine.RunUnderline);
         EXPECT_TRUE(engine.SpecialBrush);
         EXPECT_EQ(engine.UnderlineColor, 0x123456u);
         // Without a line (measuring, a number text) it is not asked.
         engine.SelectPaintFont(&a, par, 2, nullptr);
       },
       {"host kind " + S(afsHyperLink) + " canvas u1 d0 b0 hot0 par line 2"}},
      {"OnEditFieldGetSize: the insert point's name, marker width and the span between the markers",
       [this] {
         const int32_t id = engine.InsertPoints->Add("Field", "", "", 0);
         const uint8_t open = EngineDefaults().InsertPointMarkerStart, close = EngineDefaults().InsertPointMarkerEnd;
         // Indices: 0 is a, 1 the opening marker, 2 and 3 are b and c, 4 the closing marker and 5
         // is d. Entries 1 to 4 carry the insert point's flag and id.
         PTParagraph par = Append(std::string("a") + char(open) + "bc" + char(close) + "d");
         for (int i = 1; i <= 4; ++i) {
           par->FirstLine->Attrs[i].Flags |= Bit(afsIsInsertpoint);
           par->FirstLine->Attrs[i].Id = static_cast<uint32_t>(id);
         }
         engine.OnEditFieldGetSize = [this, par](void* s, const std::string& name, int32_t& widthTW,
                                                 TWPEditFieldAlignOpt& option, int32_t spanTW, int32_t count,
                                                 PTParagraph p, PTLine l, int32_t pos) {
           Log(Who(s) + " " + name + " option " + S(option) + " count " + S(count) +
                 (p == par && l == par->FirstLine ? " par line " : " ? ") + S(pos));
           // The widths in twips are those of the measured characters.
           const TCharWidthTable& w = *engine.CurrentWidthTable;
           // Each width is converted from units to twips on its own, so the span is the sum of two
           // rounded values, not the conversion of their sum.
           EXPECT_EQ(widthTW, MulDiv(w.Widths[0xBB], 1440, 96));
           EXPECT_EQ(spanTW, MulDiv(w.Widths['b'], 1440, 96) + MulDiv(w.Widths['c'], 1440, 96));
           // The returned 300 twips become 300 * 96 / 1440 = 20 units on the closing marker, which
           // is also flagged afsUserdefined.
           widthTW = 300;
           option = 1;
         };
         engine.MeasureParagraph(par);
         EXPECT_EQ(par->FirstLine->Attrs[4].Width, MulDiv(300, 96, 1440));
         EXPECT_TRUE(par->FirstLine->Attrs[4].Flags & Bit(afsUserdefined));
       },
       {"host Field option 0 count 2 par line 5"}},
      {"OnSpellCheckWord: formatting on screen and the progress reformat, never while printing",
       [this] {
         // The hook logs the incoming result 1 and answers 0. Formatting with pfPrinting set asks
         // nothing, and the next formatting asks "one" and "two". The two progress reformats
         // together ask only the new word "three", once.
         PTParagraph par = Measured("one two");
         engine.OnSpellCheckWord = [this](void* s, const std::string& word, TSpellCheckResult& res,
                                          TSpellCheckHyphen&) {
           Log(Who(s) + " " + word + " " + S(res));
           res = 0;  // checked, correct
         };
         uint8_t result = 0;
         engine.PaintFlags |= pfPrinting;
         engine.FormatParagraph(par, false, result);
         engine.PaintFlags &= ~static_cast<TEnginePaintFlags>(pfPrinting);
         engine.FormatParagraph(par, false, result);
         // Checked words are not asked again; a new word is, from the progress reformat's follow-up.
         engine.PerParagraphFollowUp = false;
         Append("three");
         engine.ReformatWithProgress(0);
         engine.PerParagraphFollowUp = true;
         // With the appended paragraph no longer marked for reformat, the second progress reformat
         // adds no call to the log.
         engine.FirstPar->Next->Flags &= ~pfNeedReformat;
         engine.ReformatWithProgress(0);
       },
       {"host one 1", "host two 1", "host three 1"}},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // Freeing all paragraphs gives each case an empty document. The hooks are cleared afterwards
    // so that a hook, which may hold its case's paragraph, is not called during the next case.
    engine.FreeAllParagraphs(false);
    c.run();
    EXPECT_EQ(calls, c.expected);
    engine.OnMeasurePage = nullptr;
    engine.OnGetAttrColor = nullptr;
    engine.OnEditFieldGetSize = nullptr;
    engine.OnSpellCheckWord = nullptr;
  }
}

TEST_F(EngineHooks, MeasuredPageHeightChangesOnlyItsPage) {
  // Ten one-line paragraphs of 20 units each. Page 0 holds five (100 units). Page 1 holds only
  // two, because three lines (60 units) would exceed 50. Page 2, back at full height, takes the
  // remaining three.
  for (int i = 0; i < 10; ++i) AppendLines(1, 20);
  engine.OnMeasurePage = [](void*, int32_t page, int32_t& h, int32_t&, int32_t&) {
    if (page == 1) h = 750;  // 50 units: two lines of 20
  };
  engine.CalcTotalTextHeight(0);
  std::vector<int> pages;
  for (PTParagraph p = engine.FirstPar; p; p = p->Next) pages.push_back(p->FirstLine->Page);
  EXPECT_EQ(pages, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 2, 2, 2}));
}

TEST_F(EngineHooks, SetCharAttrAppliesTheMaskAndMeasuresAgain) {
  PTParagraph par = Measured("ab");
  PTLine line = par->FirstLine;
  TAttr source{};
  source.Size = 20;
  engine.SetCharAttr(line, 1, 0x2, source);  // the size only
  EXPECT_EQ(line->Attrs[1].Size, 20);
  EXPECT_TRUE(line->Attrs[1].Flags & Bit(afsParStyleSize));
  EXPECT_GT(line->Attrs[1].Width, line->Attrs[0].Width);  // "b" at 20 pt is wider than "a" at 10
  EXPECT_EQ(line->Height, line->Attrs[1].Height);
  const TAttr before = line->Attrs[0];
  // An index equal to the line's Capacity is out of range. The byte comparison shows that
  // character 0 is untouched.
  engine.SetCharAttr(line, line->Capacity, 0x2, source);  // out of the line: nothing
  EXPECT_EQ(std::memcmp(&line->Attrs[0], &before, sizeof(TAttr)), 0);
  // A line without entries changes the current attribute.
  engine.SetCharAttr(nullptr, 0, 0x2, source);
  EXPECT_EQ(engine.CurrentAttr.Size, 20);
}

TEST_F(EngineHooks, RequestRepaintForgetsThePaintedObjectsUnlessPaintingIsOff) {
  TTextObj obj;
  engine.ObjectWindows = {&obj};
  // While NoPainting is nonzero, the list of painted objects survives the request; at zero it is
  // emptied. obj lives on the stack, and the list holds only its address.
  engine.NoPainting = 1;
  engine.RequestRepaint();
  EXPECT_EQ(engine.ObjectWindows.size(), 1u);
  engine.NoPainting = 0;
  engine.RequestRepaint();
  EXPECT_TRUE(engine.ObjectWindows.empty());
}

TEST_F(EngineHooks, ReplaceLineTextMeasuresBreaksAndPaginates) {
  // A width of 60 units makes the replacement text wrap. The first paragraph is formatted and
  // paginated first, so par's position follows it.
  engine.TextWidth = 60;
  PTParagraph first = Measured("aa");
  PTParagraph par = Measured("x");
  uint8_t result = 0;
  engine.FormatParagraph(first, false, result);
  engine.FormatParagraph(par, false, result);
  engine.CalcTotalTextHeight(0);
  // While Busy is nonzero, the replacement returns 0 and leaves the line's text as it was.
  engine.Busy = 1;
  EXPECT_EQ(engine.ReplaceLineText(par, par->FirstLine, "ignored", 1, 0), 0);
  EXPECT_EQ(TextOf(par->FirstLine), "x");
  engine.Busy = 0;
  engine.ReplaceLineText(par, par->FirstLine, "many words to wrap", 1, 0);
  ASSERT_TRUE(par->FirstLine->Next);  // broken into lines at the 60-unit width
  EXPECT_FALSE(par->Flags & pfNeedReformat);
  for (PTLine l = par->FirstLine; l; l = l->Next) EXPECT_GT(l->Attrs[0].Width, 0);  // measured
  EXPECT_EQ(par->FirstLine->Next->Y, par->FirstLine->Y + par->FirstLine->Height);  // paginated
  // par starts where the one-line first paragraph ends, so its first line's Y equals that line's
  // height.
  EXPECT_EQ(par->FirstLine->Y, first->FirstLine->Height);
}

}  // namespace
}  // namespace kelvra
