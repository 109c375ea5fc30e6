// The engine object: construction, Clear, width tables, units, colours, the name table and the
// progress stack.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "model/extra_data.h"
#include "model/header_footers.h"
#include "model/id_lists.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "model/undo_stack.h"

namespace kelvra {
namespace {

// Builds a small document: three paragraphs, a header item, fonts, tables, objects, named data.
void Load(TWPRTFText& e) {
  PTParagraph p = e.FirstPar;
  // Each call inserts a new paragraph after p and moves p onto it, so after the loop p is the
  // third and last paragraph, and "abc" lands there.
  for (int i = 0; i < 2; ++i) e.InsertParagraph(p, 10);
  // Only Len marks the end of the copied text here; no terminator is written after it.
  std::memcpy(p->FirstLine->Text, "abc", 3);
  p->FirstLine->Len = 3;
  // The header item gets a standalone paragraph made from a null pointer, outside the body chain,
  // so Clear must drop chains it does not reach through FirstPar.
  e.HeaderFooters->Add().Paragraphs = [&] {
    PTParagraph h = nullptr;
    e.InsertParagraph(h, 4);
    return h;
  }();
  e.Header->FontTable[0] = "Arial";
  e.Header->FontTable[3] = "Courier New";
  e.Header->SetLeftMargin(100);
  e.Header->SetLandscape(true);
  e.Header->TabStopTable[0] = {720, 48, tkLeft};
  e.Tables->Add("t", "", 0, 0, 0);
  e.Footnotes->Add("f", 0, 1);
  e.InsertPoints->Add("ip", "", "", 0);
  e.Objects->AddObject(nullptr);
  e.ExtraData->Add().Name = "Title";
  TWPRTFExtraDataItem& kept = e.ExtraData->Add();
  kept.Name = "Keep";
  kept.Text = "value";
  // Marks the item that must survive Clear; ClearAfterALoadedDocument expects it kept but with its
  // text emptied, while the unmarked "Title" item goes.
  kept.Options = Bit(wpxDoNotRemoveOnClear);
  e.LineGrid = 1;
  // Clear turns the current attribute into the default one; the tests after Clear expect
  // DefaultAttr.Font to be 3.
  e.CurrentAttr.Font = 3;
  // What a reader leaves in the page block, the tab and name tables and the header and footer
  // printing, next to the values a host configured.
  e.Header->DefaultDefaultTabstop = 254;
  e.Header->SetDefaultTabstop(2880);
  e.Header->PageBlock.TitlePage = e.Header->PageBlock.FacingPages = true;
  e.Header->SetMarginMirror(true);
  e.Header->RunningTabSet = 1;
  // Registers "heading" as name id 1, which ClearKeepsPageSettingsWhenAsked later looks up by id.
  e.NameToId("heading");
  e.PrintHeaderMode = 3;
}

// The capacity differs by path: a new engine's first line has 44, a cleared engine's has 104, so
// callers pass the one they expect.
void ExpectOneEmptyParagraph(const TWPRTFText& e, uint16_t capacity) {
  ASSERT_NE(e.FirstPar, nullptr);
  EXPECT_EQ(e.FirstPar->Next, nullptr);
  EXPECT_EQ(e.FirstPar->Prev, nullptr);
  ASSERT_NE(e.FirstPar->FirstLine, nullptr);
  EXPECT_EQ(e.FirstPar->FirstLine->Next, nullptr);
  EXPECT_EQ(e.FirstPar->FirstLine->Len, 0);
  EXPECT_EQ(e.FirstPar->FirstLine->Capacity, capacity);
  EXPECT_TRUE(e.IsEmpty());
}

TEST(Engine, FreshState) {
  TWPRTFText e;
  // Apart from the capacity, a fresh engine has to look exactly like a cleared one.
  ExpectOneEmptyParagraph(e, 44);
  EXPECT_EQ(e.ParCounter, 1u);
  EXPECT_EQ(e.FirstPar->UniqueId, 1u);
  EXPECT_EQ(e.Zooming, 100);
  EXPECT_EQ(e.FormatOptions, wpfDontBreakTableRows);
  EXPECT_EQ(e.EditOptions, wpObjectDeletion);
  EXPECT_EQ(e.MemoryFormat(), fmRichText);
  EXPECT_EQ(e.CurrentAttr.Size, 10);
  EXPECT_EQ(e.FirstPar->FirstLine->Attrs[0].Size, 10);
  EXPECT_EQ(e.DefaultLineHeight, 16);
  EXPECT_EQ(e.WidthTableCount, 50);
  EXPECT_EQ(e.AttachmentLineHeight, 283);
  EXPECT_EQ(e.AttachmentFontSize, 11);
  EXPECT_EQ(e.NumberIndent, -360);
  EXPECT_EQ(e.Inserting, 1);
  EXPECT_EQ(e.HTMLFlag, 1);
  EXPECT_EQ(e.EditTargetEnabled, 1);
  EXPECT_EQ(e.FullColors, 0);
  EXPECT_EQ(e.Header->UsedUnit, UnitIn);
  EXPECT_EQ(e.Twips1440, 1440);
  EXPECT_EQ(e.ScreenPPI, 96);
}

TEST(Engine, ClearAfterALoadedDocument) {
  TWPRTFText e;
  Load(e);
  e.Clear();
  // Clear must leave the same single empty paragraph as construction, with ids and the paragraph
  // counter restarted at 1 and the paragraph marked for reformatting.
  ExpectOneEmptyParagraph(e, 104);
  EXPECT_EQ(e.FirstPar->UniqueId, 1u);
  EXPECT_EQ(e.ParCounter, 1u);
  EXPECT_NE(e.FirstPar->Flags & pfNeedReformat, 0u);
  EXPECT_EQ(e.HeaderFooters->Count(), 0);
  for (int i = 0; i < kFontTableSize; ++i) {
    EXPECT_TRUE(e.Header->FontTable[static_cast<size_t>(i)].empty());
    // Every font slot is emptied and its charset set back to -1, not only the slots Load wrote.
    EXPECT_EQ(e.Header->FontCharsets[static_cast<size_t>(i)], -1);
  }
  EXPECT_EQ(e.Header->TabStopTable[0].Position, 0);
  // With KeepHeaderOnClear off, page settings return to their defaults: left margin 1880,
  // portrait, and the DefaultDefaultTabstop of 254 rather than 2880.
  EXPECT_EQ(e.Header->LeftMargin(), 1880);
  EXPECT_FALSE(e.Header->Landscape());
  EXPECT_EQ(e.Header->DefaultTabstop(), 254);
  EXPECT_FALSE(e.Header->PageBlock.TitlePage);
  EXPECT_FALSE(e.Header->PageBlock.FacingPages);
  EXPECT_FALSE(e.Header->MarginMirror());
  EXPECT_EQ(e.Header->RunningTabSet, 0u);
  EXPECT_TRUE(e.NameTable.empty());
  EXPECT_EQ(e.PrintHeaderMode, e.DefaultPrintHeaderMode);
  EXPECT_EQ(e.Tables->Count(), 0);
  EXPECT_EQ(e.Footnotes->Count(), 0);
  EXPECT_EQ(e.InsertPoints->Count(), 0);
  EXPECT_EQ(e.Objects->Count(), 0);
  // Objects->Add returning 1 shows Clear also resets the object id counter, not only the list.
  EXPECT_EQ(e.Objects->Add(), 1);  // ids start again
  ASSERT_EQ(e.ExtraData->Count(), 1);
  EXPECT_EQ(e.ExtraData->Items(0).Name, "Keep");
  // The kept item survives by name, but its text is still emptied.
  EXPECT_EQ(e.ExtraData->Items(0).Text, "");
  EXPECT_EQ(e.LineGrid, 0);
  EXPECT_EQ(e.DefaultAttr.Font, 3);
  EXPECT_EQ(e.DefaultAttr.Size, 10);
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  EXPECT_EQ(e.CursorLine, e.FirstPar->FirstLine);
}

TEST(Engine, ClearKeepsPageSettingsWhenAsked) {
  TWPRTFText e;
  Load(e);
  e.KeepHeaderOnClear = 1;
  e.Clear();
  EXPECT_EQ(e.Header->LeftMargin(), 100);
  EXPECT_TRUE(e.Header->Landscape());
  EXPECT_EQ(e.Header->DefaultTabstop(), 2880);
  EXPECT_TRUE(e.Header->PageBlock.TitlePage);
  // Name ids survive a Clear that keeps the header, so id 1 still resolves to "heading".
  EXPECT_EQ(e.IdToName(1), "heading");  // the undo history may still refer to it
  EXPECT_EQ(e.PrintHeaderMode, 3);
  ExpectOneEmptyParagraph(e, 104);
}

TEST(Engine, ClearWhileBusyChangesNothing) {
  TWPRTFText e;
  Load(e);
  PTParagraph first = e.FirstPar;
  // A busy engine must ignore Clear entirely; the first paragraph, the header item and the font
  // table stay untouched.
  e.Busy = 1;
  e.Clear();
  EXPECT_EQ(e.FirstPar, first);
  EXPECT_EQ(e.HeaderFooters->Count(), 1);
  EXPECT_EQ(e.Header->FontTable[3], "Courier New");
}

// An undo stack whose history cannot be cleared.
class TFailingUndoStack final : public TWPUndoStack {
 public:
  // Both overrides throw so the test can check that Clear finishes its later steps even when the
  // undo stack fails.
  void Clear() override { throw std::runtime_error("undo failed"); }
  void ClearHost(const void*) override { throw std::runtime_error("undo failed"); }
};

TEST(Engine, ClearFinishesWhenAStepRaises) {
  TWPRTFText e;
  Load(e);
  TFailingUndoStack stack;
  e.ExternalUndoStack = &stack;
  // Clear passes the exception on, but the checks after it show the document, the header and the
  // cursor were still reset.
  EXPECT_THROW(e.Clear(), std::runtime_error);
  ExpectOneEmptyParagraph(e, 104);
  EXPECT_FALSE(e.Header->Landscape());
  EXPECT_EQ(e.Header->TabStopTable[0].Position, 0);
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  // Locals are destroyed in reverse order, so the engine outlives this stack and must not keep
  // pointing at it.
  e.ExternalUndoStack = nullptr;  // the stack goes before the engine
}

TEST(Engine, WidthTablesAndUnits) {
  TWPRTFText e;
  // A count of 0 is raised to 1, and the current width table then points at the one remaining
  // entry.
  e.SetWidthTableCount(0);
  EXPECT_EQ(e.WidthTableCount, 1);
  ASSERT_EQ(e.WidthTables.size(), 1u);
  EXPECT_EQ(e.CurrentWidthTable, &e.WidthTables[0]);
  // Every character, including index 256 beyond one byte, starts at width 16, with line height 16
  // and ascent 14.
  EXPECT_EQ(e.CurrentWidthTable->Widths[65], 16);
  EXPECT_EQ(e.CurrentWidthTable->Widths[256], 16);
  EXPECT_EQ(e.CurrentWidthTable->LineHeight, 16);
  EXPECT_EQ(e.CurrentWidthTable->Ascent, 14);

  EXPECT_EQ(e.ScreenToLayout(50), 50);
  EXPECT_EQ(e.LayoutToScreen(25), 25);
  // At a zoom of 200, 50 screen units become 25 layout units and back, so the two conversions
  // divide and multiply by zoom/100.
  e.Zooming = 200;
  EXPECT_EQ(e.ScreenToLayout(50), 25);
  EXPECT_EQ(e.LayoutToScreen(25), 50);
  e.IgnoreZoom = 1;
  EXPECT_EQ(e.ScreenToLayout(50), 50);
  // In screen resolution mode the ratio LayoutPPI/ScreenPPI applies: 96 screen pixels at 96 PPI
  // become 1440 layout units at 1440 PPI.
  e.ScreenResMode = 1;
  e.LayoutPPI = 1440;
  EXPECT_EQ(e.ScreenToLayout(96), 1440);
  EXPECT_EQ(e.LayoutToScreen(1440), 96);
}

TEST(Engine, ColoursAndNames) {
  TWPRTFText e;
  // Indexes outside the colour table, whether 255 or -1, map to 0 rather than failing.
  EXPECT_EQ(e.IndexToColor(255), 0);
  EXPECT_EQ(e.IndexToColor(-1), 0);
  EXPECT_EQ(e.IndexToColor(1), clRed);
  EXPECT_EQ(e.ColorToIndex(wpNoColor), 0);
  EXPECT_EQ(e.ColorToIndex(clRed), 1);

  // The empty name gets id 0; real names are numbered from 1 in order of first use.
  EXPECT_EQ(e.NameToId(""), 0);
  const int32_t id = e.NameToId("Heading 1");
  EXPECT_EQ(id, 1);
  // Lookup ignores case, and IdToName returns the stored lower-case form.
  EXPECT_EQ(e.NameToId("HEADING 1"), id);
  EXPECT_EQ(e.NameToId("Normal"), 2);
  EXPECT_EQ(e.IdToName(id), "heading 1");
  EXPECT_EQ(e.IdToName(0), "");
  EXPECT_EQ(e.IdToName(3), "");
}

TEST(Engine, SingleDecimalTab) {
  TWPRTFText e;
  e.Header->TabStopTable[0] = {720, 48, tkDecimal};
  e.Header->TabStopTable[1] = {1440, 96, tkLeft};
  e.Header->TabStopTable[2] = {2160, 0, tkDecimal};  // no device position: not counted
  PTParagraph p = e.FirstPar;
  // Each bit of Tabs selects one tab-stop table entry; 0x7 picks entries 0, 1 and 2.
  p->Tabs[0] = 0x7;
  // The single decimal tab is entry 0: the left tab does not disqualify the paragraph, and entry 2
  // is ignored while it has no device position.
  EXPECT_TRUE(e.IsSingleDecimalTab(p, p->FirstLine));
  e.Header->TabStopTable[2].DevPosition = 144;
  // Once entry 2 has a device position there are two decimal tabs, so the answer turns false.
  EXPECT_FALSE(e.IsSingleDecimalTab(p, p->FirstLine));
  PTLine second = p->FirstLine;
  e.InsertLine(second, 4);
  // Only the paragraph's first line qualifies; asked about a later line the answer is false.
  EXPECT_FALSE(e.IsSingleDecimalTab(p, second));
}

TEST(Engine, ProgressSteps) {
  TWPRTFText e;
  int host = 0;
  e.HostComponent = &host;
  std::vector<int> reports;
  e.OnSetGaugeValue = [&](void*, int percent) { reports.push_back(percent); };
  // For 200 steps the call returns 2, and that many steps make up one percent: the report of 1
  // arrives only once the count reaches 2.
  EXPECT_EQ(e.BeginProgress(200), 2);
  e.StepProgress(1);
  EXPECT_TRUE(reports.empty());
  e.StepProgress(2);
  EXPECT_EQ(reports, std::vector<int>{1});
  // Ending reports 100, then 0 to clear the gauge.
  e.EndProgress();
  EXPECT_EQ(reports, (std::vector<int>{1, 100, 0}));

  reports.clear();
  e.BeginProgress(100);
  // The outer task gives half its range to the inner one; when the inner task ends the gauge
  // reports the outer task at 50, then the outer end reports 100 and 0.
  e.SetProgressShare(50);
  e.BeginProgress(10);
  e.EndProgress();
  e.EndProgress();
  EXPECT_EQ(reports, (std::vector<int>{50, 100, 0}));

  // A total of 0 returns -1, and steps after it report nothing until ClearProgress resets the
  // gauge to 0.
  EXPECT_EQ(e.BeginProgress(0), -1);
  reports.clear();
  e.StepProgress(1000);
  EXPECT_TRUE(reports.empty());
  e.ClearProgress();
  EXPECT_EQ(reports, std::vector<int>{0});
}

TEST(Engine, IdListsCountAndRelease) {
  TWPRTFText e;
  EXPECT_EQ(e.Tables->Add("a", "", 0, 0, 0), 1);
  EXPECT_EQ(e.Tables->Add("B", "", 0, 0, 0), 2);
  EXPECT_EQ(e.Tables->FindName("b"), 2);
  // Release returns the remaining count, 0, then -1 for a second release, and the item stays in
  // the list until DeleteItem removes it.
  EXPECT_EQ(e.Tables->Release(1), 0);
  EXPECT_EQ(e.Tables->Release(1), -1);
  EXPECT_EQ(e.Tables->Count(), 2);
  e.Tables->DeleteItem(e.Tables->FindItemById(2));
  EXPECT_EQ(e.Tables->FindItemById(2), nullptr);
  EXPECT_TRUE(e.Tables->EndOfList());
  e.Tables->Clear();
  // After Clear the list restarts its ids at 1.
  EXPECT_EQ(e.Tables->Add("c", "", 0, 0, 0), 1);

  const int32_t ref = e.Objects->FindOrAddReference("Mark1", 1);
  e.Objects->FindObjectById(ref)->Kind = 3;
  // The match ignores case and does not depend on the object's Kind field, while a different
  // second argument gives a new reference for the same name.
  EXPECT_EQ(e.Objects->FindOrAddReference("MARK1", 1), ref);
  EXPECT_NE(e.Objects->FindOrAddReference("Mark1", 3), ref);
}

}  // namespace
}  // namespace kelvra
