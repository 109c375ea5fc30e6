// Engine copy and text transfer: Assign with its font, tab and colour maps, the copy of
// paragraphs, cells and headers, and the character stream of GetNextChar and AppendChar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/attr_kinds.h"
#include "model/field_objects.h"
#include "model/header_footers.h"
#include "model/id_lists.h"
#include "model/object_registry.h"
#include "model/par_props.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "readers/rtf_text_io.h"

namespace kelvra {
namespace {

// Joins the text of every line of the paragraph, so a paragraph split over several lines reads as
// one string.
std::string ParText(PTParagraph p) {
  std::string s;
  for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
  return s;
}

// Gives one string per paragraph, following Next from first to the end of the chain.
std::vector<std::string> Texts(PTParagraph first) {
  std::vector<std::string> out;
  for (PTParagraph p = first; p; p = p->Next) out.push_back(ParText(p));
  return out;
}

// Appends a paragraph (or fills the empty first one) with text, every character with attr.
PTParagraph AddParagraph(TWPRTFText& e, const std::string& text, const TAttr& attr) {
  // A lone empty last paragraph, such as the one a new engine starts with, is filled in place. Any
  // other last paragraph gets InsertParagraph called with room for the text and four characters
  // more.
  PTParagraph par = TWPRTFText::LastParagraph(e.FirstPar);
  if (par->FirstLine->Len > 0 || par->Next) e.InsertParagraph(par, static_cast<int32_t>(text.size()) + 4);
  PTLine line = par->FirstLine;
  // Room for the text plus spare slots, so the terminator and its attribute slot fit.
  e.SetLineCapacity(line, static_cast<int32_t>(text.size()) + 4);
  std::memcpy(line->Text, text.data(), text.size());
  line->Len = static_cast<uint16_t>(text.size());
  // The zero after the last character is a rule the copy tests check on every line.
  line->Text[line->Len] = 0;
  // The loop runs to text.size() inclusive: the attribute slot at the terminator is set too.
  for (size_t i = 0; i <= text.size(); ++i) line->Attrs[i] = attr;
  return par;
}

// A copy target that keeps its own font and colour tables, already holding fonts and a colour
// of its own, so that copied indexes must be mapped.
void KeepOwnTables(TWPRTFTextIo& target) {
  // These settings make the target keep its own fonts and colour through Assign, so indexes from
  // the source cannot match by chance.
  target.FullColors = 1;
  target.Header->LoadOptions |= Bit(loIgnorePageSize);
  target.KeepHeaderOnClear = 1;
  // Two fonts take the first slots of the table, so a source's font at slot 0 or 1 has to move.
  target.Header->GetFontIndex("Times New Roman", 0);
  target.Header->GetFontIndex("Symbol", 2);
  // This colour takes an index of the target's own before anything is copied.
  target.ColorToIndex(0x654321);
}

// With a null source, Assign empties the engine down to one empty paragraph.
TEST(EngineCopy, AssignWithoutSourceLeavesOneEmptyParagraph) {
  TWPRTFTextIo e;
  AddParagraph(e, "old", TAttr{});
  e.Assign(static_cast<const TPersistent*>(nullptr));
  EXPECT_EQ(Texts(e.FirstPar), std::vector<std::string>{""});
}

TEST(EngineCopy, ParagraphsWithFontsAndColoursIntoOtherTables) {
  TWPRTFTextIo source;
  source.FullColors = 1;
  // Arial and Courier New take the source's first font slots; the target has other fonts there.
  const int32_t arial = source.Header->GetFontIndex("Arial", 0);
  const int32_t courier = source.Header->GetFontIndex("Courier New", 0);
  const int32_t red = source.ColorToIndex(0x123456);
  TAttr a{};
  a.Font = static_cast<uint8_t>(arial);
  a.Size = 12;
  a.Color = static_cast<uint8_t>(red);
  TAttr b = a;
  b.Font = static_cast<uint8_t>(courier);
  // Colour 0 is expected to come through unmapped, as 0 in the target.
  b.Color = 0;
  PTParagraph p1 = AddParagraph(source, "first", a);
  PTParagraph p2 = AddParagraph(source, "second", b);
  PTParagraph p3 = AddParagraph(source, "third", a);
  p1->Align = 1;
  p2->Flags |= pfProtected | pfPageBreakBefore;
  p3->IndentLeft = 720;

  TWPRTFTextIo target;
  KeepOwnTables(target);
  // A second colour of the target's own, so 0x123456 has to be found or added behind both.
  target.ColorToIndex(0x0000FF);
  // Assign maps every attribute through the target's tables, not by index.
  target.Assign(source);

  ASSERT_EQ(Texts(target.FirstPar), (std::vector<std::string>{"first", "second", "third"}));
  PTParagraph t1 = target.FirstPar, t2 = t1->Next, t3 = t2->Next;
  const TAttr& ta = t1->FirstLine->Attrs[0];
  const TAttr& tb = t2->FirstLine->Attrs[0];
  EXPECT_EQ(target.Header->FontTable[ta.Font], "Arial");
  EXPECT_EQ(target.Header->FontTable[tb.Font], "Courier New");
  EXPECT_EQ(target.Header->FontTable[t3->FirstLine->Attrs[4].Font], "Arial");
  EXPECT_EQ(target.IndexToColor(ta.Color), 0x123456);
  EXPECT_NE(ta.Color, red);  // found or added behind the target's own colours
  EXPECT_EQ(tb.Color, 0);
  EXPECT_EQ(ta.Size, 12);
  EXPECT_EQ(t1->Align, 1);
  EXPECT_EQ(t3->IndentLeft, 720);
  // Copies lose protection, keep the page break and need formatting.
  EXPECT_FALSE(t2->Flags & pfProtected);
  EXPECT_TRUE(t2->Flags & pfPageBreakBefore);
  EXPECT_TRUE(t2->Flags & pfNeedReformat);
  // After the copy, Index counts paragraphs from zero, the cursor rests on the first paragraph and
  // TransferSource is cleared.
  EXPECT_EQ(t3->Index, 2);
  EXPECT_EQ(target.CursorPar, target.FirstPar);
  EXPECT_EQ(target.TransferSource, nullptr);
}

// CopyParagraphsFrom is run with TransferSource set to the source and cleared after; fonts map
// through the target's FontMap, indexed by source font.
TEST(EngineCopy, CopyParagraphsFromMapsIntoTheEnginesOwnTables) {
  TWPRTFTextIo source;
  const int32_t arial = source.Header->GetFontIndex("Arial", 0);
  TAttr a{};
  a.Font = static_cast<uint8_t>(arial);
  AddParagraph(source, "text", a);
  TWPRTFTextIo target;
  target.Header->GetFontIndex("Times New Roman", 0);
  target.Header->GetFontIndex("Symbol", 2);
  target.TransferSource = &source;
  target.CopyParagraphsFrom(source.FirstPar);
  target.TransferSource = nullptr;
  const TAttr& copied = target.FirstPar->FirstLine->Attrs[0];
  EXPECT_EQ(target.Header->FontTable[copied.Font], "Arial");
  EXPECT_NE(copied.Font, arial);
  // FontMap keeps, at the source's font index, the font index chosen in the target.
  EXPECT_EQ(target.FontMap[static_cast<size_t>(arial)], copied.Font);
}

// A source's stops mapped into a target whose table fills up on the way: the stops mapped
// earlier keep their entries although no target paragraph uses them yet; the last finds none.
TEST(EngineCopy, TabMapKeepsEarlierEntriesWhenTheTargetTableFills) {
  TWPRTFTextIo source, target;
  source.Header->ResX = target.Header->ResX = 1440;
  // 62 stops fill the target's table up to two entries short of the 64 that the four 16-bit Tabs
  // words address.
  for (int i = 0; i < 62; ++i) target.Header->AddTabStop(90 * (i + 1), 0);
  // Marks bits 0 to 61, so every stop in the table is in use by the first paragraph.
  SetTabSet(*target.FirstPar, (uint64_t{1} << 62) - 1);
  // The positions are past the target's last stop (62 x 90 = 5580), so none matches a stop already
  // there. Stops 62 and 63 are added for the first two; the third finds no room, and its TabMap
  // entry is negative.
  for (int32_t position : {7000, 7090, 7180}) source.Header->AddTabStop(position, 0);
  // BuildTransferMaps fills TabMap from the source's stop table.
  target.BuildTransferMaps(&source);
  std::vector<int32_t> mapped;
  for (int i = 0; i < 3; ++i) {
    const int32_t entry = target.TabMap[static_cast<size_t>(i)];
    // A negative entry stands for a stop that was not mapped; -1 records it.
    mapped.push_back(entry < 0 ? -1 : target.Header->TabStopTable[static_cast<size_t>(entry)].Position);
  }
  EXPECT_EQ(mapped, (std::vector<int32_t>{source.Header->TabStopTable[0].Position,
                                          source.Header->TabStopTable[1].Position, -1}));
}

// 1000 characters are expected back in several lines of at most 500, each with room left for its
// terminator.
TEST(EngineCopy, LongParagraphIsCopiedIntoShortLines) {
  TWPRTFTextIo source;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  AddParagraph(source, text, TAttr{});
  TWPRTFTextIo target;
  target.Assign(source);
  EXPECT_EQ(ParText(target.FirstPar), text);
  int lines = 0;
  for (PTLine l = target.FirstPar->FirstLine; l; l = l->Next) {
    ++lines;
    EXPECT_LE(l->Capacity, 500);
    EXPECT_LT(l->Len, l->Capacity);
    EXPECT_EQ(l->Text[l->Len], 0);
  }
  EXPECT_GT(lines, 1);
}

TEST(EngineCopy, CellsTabsAndHeaders) {
  TWPRTFTextIo source;
  source.NewTable("grid", "", 1, 2, 3);
  std::vector<TParProps> cells(3);
  cells[0].Text = "x";
  cells[1].Text = "y";
  cells[2].Text = "z";
  PTParagraph row = source.FirstPar;
  source.InsertTableRow(row, 3, cells.data());
  // AddTabStop returns the stop's index; its bit is bit tab % 16 of word tab / 16.
  const int32_t tab = source.Header->AddTabStop(1440, 1);
  source.FirstPar->Tabs[tab / 16] |= static_cast<uint16_t>(1u << (tab % 16));
  TWPSpecialTextProperty& header = source.HeaderFooters->Add();
  header.Kind = wpIsHeader;
  header.Range = wpraOnAllPages;
  source.InsertParagraph(header.Paragraphs, 10);
  // Five bytes copy "Head" and its terminator; Len then counts four.
  std::memcpy(header.Paragraphs->FirstLine->Text, "Head", 5);
  header.Paragraphs->FirstLine->Len = 4;

  TWPRTFTextIo target;
  // The target already holds a table, so the copied cells must carry an id that names "grid" in
  // the target.
  target.Tables->Add("other", "", 0, 0, 0);
  target.Assign(source);
  ASSERT_EQ(Texts(target.FirstPar), (std::vector<std::string>{"x", "y", "z"}));
  PTParagraph c = target.FirstPar;
  for (int i = 0; i < 3; ++i, c = c->Next) {
    ASSERT_NE(c->CellInfo, nullptr);
    EXPECT_EQ(c->CellInfo->CellWidth, 85);
    EXPECT_EQ(c->CellInfo->CellLeft, 85 * i);
    const TWPTable* table = target.Tables->GetTable(static_cast<int32_t>(c->CellInfo->TableId));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Name, "grid");
  }
  bool hasTab = false;
  // Each set bit overwrites hasTab, so it ends up telling whether the highest set stop is at 1440.
  for (int i = 0; i < 64; ++i)
    if (target.FirstPar->Tabs[i / 16] & (1u << (i % 16)))
      hasTab = target.Header->TabStopTable[static_cast<size_t>(i)].Position == 1440;
  EXPECT_TRUE(hasTab);
  ASSERT_EQ(target.HeaderFooters->Count(), 1);
  EXPECT_EQ(target.HeaderFooters->Items(0)->Range, wpraOnAllPages);
  ASSERT_NE(target.HeaderFooters->Items(0)->Paragraphs, nullptr);
  EXPECT_EQ(Texts(target.HeaderFooters->Items(0)->Paragraphs), std::vector<std::string>{"Head"});
  // The first copied paragraph has no predecessor.
  EXPECT_EQ(target.FirstPar->Prev, nullptr);
}

TEST(EngineCopy, ParagraphEndsAndStylesGoThroughTheTargetsTables) {
  TWPRTFTextIo source;
  source.FullColors = 1;
  const int32_t arial = source.Header->GetFontIndex("Arial", 0);
  const int32_t colour = source.ColorToIndex(0x123456);
  TAttr end{};
  end.Font = static_cast<uint8_t>(arial);
  end.Size = 14;
  end.Color = static_cast<uint8_t>(colour);
  end.BGColor = static_cast<uint8_t>(colour);
  PTParagraph p1 = AddParagraph(source, "a", TAttr{});
  // End-of-paragraph attributes go through the same font and colour mapping as character
  // attributes.
  p1->EndAttr = end;
  // NameToId gives each name a position in the engine's name table.
  p1->StyleId = source.NameToId("Heading");
  PTParagraph p2 = AddParagraph(source, "b", TAttr{});
  p2->EndAttr = end;
  // kEndAttrFontUnset is not a font index and must come through unchanged.
  p2->EndAttr.Font = kEndAttrFontUnset;
  p2->StyleId = source.NameToId("Body");

  TWPRTFTextIo target;
  KeepOwnTables(target);
  target.NameToId("x");
  target.NameToId("y");
  // x, y and body take the target's ids. "Body" matches body (3), "Heading" is added after it (4),
  // and names come back lowercase.
  target.NameToId("body");
  target.Assign(source);

  PTParagraph t1 = target.FirstPar, t2 = t1->Next;
  ASSERT_NE(t2, nullptr);
  for (PTParagraph t : {t1, t2}) {
    EXPECT_EQ(t->EndAttr.Size, 14);
    EXPECT_EQ(target.IndexToColor(t->EndAttr.Color), 0x123456);
    EXPECT_EQ(target.IndexToColor(t->EndAttr.BGColor), 0x123456);
  }
  EXPECT_NE(t1->EndAttr.Color, colour);
  EXPECT_EQ(target.Header->FontTable[t1->EndAttr.Font], "Arial");
  EXPECT_EQ(t2->EndAttr.Font, kEndAttrFontUnset);  // an unset font stays unset
  // Style ids are positions in each engine's name table: the names carry over.
  EXPECT_EQ(target.IdToName(t1->StyleId), "heading");
  EXPECT_EQ(t1->StyleId, 4);
  EXPECT_EQ(t2->StyleId, 3);

  // Into an engine that keeps fonts of its own (Assign empties the font table first).
  TWPRTFTextIo appended;
  // The copy goes into an engine that keeps a font of its own, so EndAttr's Arial must move to a
  // new index.
  appended.Header->GetFontIndex("Times New Roman", 0);
  appended.TransferSource = &source;
  appended.CopyParagraphsFrom(source.FirstPar);
  appended.TransferSource = nullptr;
  const TAttr& mapped = appended.FirstPar->EndAttr;
  EXPECT_EQ(appended.Header->FontTable[mapped.Font], "Arial");
  EXPECT_NE(mapped.Font, arial);
}

TEST(EngineCopy, ObjectsAreCopiedIntoTheTargetUnlessOneOfTheNameIsThere) {
  StartObjectUnit();
  // The source is held by a pointer so that it can be destroyed before the last checks.
  auto source = std::make_unique<TWPRTFTextIo>();
  TWPRTFTextIo target;
  // Source: a tag field in two places, a named rule, and a form-like object that keeps to itself.
  auto tag = std::make_shared<TWPTagField>();
  tag->SetTagText("T");
  auto rule = std::make_shared<TWPOHorzLine>();
  rule->ObjName = "Rule1";
  auto control = std::make_shared<TWPTagField>();
  control->ObjName = "Edit1";
  std::vector<int32_t> ids;
  // The tag field is added twice, giving two entries that share one object. Each entry's width,
  // 700 plus its position, tells the entries apart after the copy.
  for (const std::shared_ptr<TWPObject>& obj : std::vector<std::shared_ptr<TWPObject>>{tag, tag, rule, control}) {
    TTextObj* entry = source->Objects->AddObject(obj);
    obj->Engine = source.get();
    entry->Width = 700 + static_cast<int32_t>(ids.size());
    entry->Height = 300;
    ids.push_back(source->Objects->CurrentId());
  }
  // Four object characters, each flagged as an object and pointing by Id to one entry.
  PTParagraph par = AddParagraph(*source, "\x01\x01\x01\x01", TAttr{});
  for (int i = 0; i < 4; ++i) {
    par->FirstLine->Attrs[i].Flags = Bit(afsIsObject);
    par->FirstLine->Attrs[i].Id = static_cast<uint32_t>(ids[static_cast<size_t>(i)]);
  }
  target.Assign(*source);
  // A second target already holds a rule and a control of those names.
  TWPRTFTextIo second;
  auto ownRule = std::make_shared<TWPOHorzLine>();
  ownRule->ObjName = "Rule1";
  ownRule->Engine = &second;
  auto ownControl = std::make_shared<TWPTagField>();
  ownControl->ObjName = "Edit1";
  // Exclusive marks the control as one that keeps to itself, so a copy of the name is made beside
  // it.
  ownControl->Exclusive = true;
  ownControl->Engine = &second;
  second.Objects->AddObject(ownRule);
  second.Objects->AddObject(ownControl);
  second.TransferSource = source.get();
  second.CopyParagraphsFrom(source->FirstPar);
  second.TransferSource = nullptr;

  // Reads the four object characters of the last paragraph, looks each up by id in the engine's
  // list, and checks the entry's width came along.
  auto objectsOf = [](TWPRTFTextIo& e) {
    std::vector<TWPObject*> found;
    PTParagraph p = TWPRTFText::LastParagraph(e.FirstPar);
    EXPECT_EQ(p->FirstLine->Len, 4);
    for (int i = 0; i < p->FirstLine->Len; ++i) {
      const TAttr& a = p->FirstLine->Attrs[i];
      EXPECT_TRUE(a.Flags & Bit(afsIsObject));
      TTextObj* entry = e.Objects->FindObjectById(static_cast<int32_t>(a.Id));
      EXPECT_NE(entry, nullptr);
      // Stops at a missing entry rather than reading through a null pointer.
      if (!entry) return found;
      EXPECT_EQ(entry->Width, 700 + i);
      found.push_back(entry->Obj.get());
    }
    return found;
  };
  const std::vector<TWPObject*> copied = objectsOf(target);
  ASSERT_EQ(copied.size(), 4u);
  // Every object is the target's own copy, none the source's.
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_NE(copied[i], nullptr);
    EXPECT_NE(copied[i], source->Objects->FindObjectById(ids[i])->Obj.get());
    EXPECT_EQ(copied[i]->Engine, &target);
    EXPECT_EQ(copied[i]->ClassName(), source->Objects->FindObjectById(ids[i])->Obj->ClassName());
  }
  auto* tagCopy = dynamic_cast<TWPTagField*>(copied[0]);
  ASSERT_NE(tagCopy, nullptr);
  EXPECT_EQ(tagCopy->TagText(), "T");
  EXPECT_EQ(tagCopy->WidthTW(), 700);  // sized to the source reference
  EXPECT_EQ(tagCopy->HeightTW(), 300);
  // Where an object of the name is there already, it is used again unless it keeps to itself.
  const std::vector<TWPObject*> intoSecond = objectsOf(second);
  ASSERT_EQ(intoSecond.size(), 4u);
  // The existing rule of the name is used in place of a copy.
  EXPECT_EQ(intoSecond[2], ownRule.get());
  // The control is Exclusive, so a new copy is made and given to the second engine.
  EXPECT_NE(intoSecond[3], ownControl.get());
  ASSERT_NE(intoSecond[3], nullptr);
  EXPECT_EQ(intoSecond[3]->Engine, &second);
  // Nothing in the targets refers to the source once it is gone.
  source.reset();
  for (TWPObject* obj : copied) EXPECT_EQ(obj->Engine, &target);
}

// Paragraph ends come back as "\r". Before a paragraph that starts on a new page, the end comes as
// "\f". The call at the end returns 0 with a zero character.
TEST(EngineCopy, GetNextCharDeliversParagraphEnds) {
  TWPRTFTextIo e;
  AddParagraph(e, "ab", TAttr{});
  AddParagraph(e, "c", TAttr{});
  PTParagraph third = AddParagraph(e, "", TAttr{});
  third->Flags |= pfPageBreakBefore;
  e.CursorPar = e.FirstPar;
  e.CursorLine = e.FirstPar->FirstLine;
  e.CursorPos = 0;
  // The paragraph record of each paragraph entered is copied into buffer; the last is the third,
  // with its page break.
  TParagraph buffer{};
  TAttr attr{};
  uint8_t ch = 0;
  std::string got;
  int results = 0;
  for (int i = 0; i < 10; ++i) {
    const int r = e.GetNextChar(attr, ch, &buffer);
    results += r;
    got += static_cast<char>(ch);
    if (r == 0) break;
  }
  EXPECT_EQ(got, std::string("ab\rc\f") + '\0');
  // The five calls before the end return values that add up to 5.
  EXPECT_EQ(results, 5);
  EXPECT_TRUE(buffer.Flags & pfPageBreakBefore);

  // A paragraph that names itself as its successor.
  TWPRTFTextIo broken;
  AddParagraph(broken, "x", TAttr{});
  // A paragraph that is its own successor: GetNextChar throws EWPEngineError and cuts the link,
  // leaving Next null.
  broken.FirstPar->Next = broken.FirstPar;
  broken.CursorPar = broken.FirstPar;
  broken.CursorLine = broken.FirstPar->FirstLine;
  // The cursor sits after "x", so the next call has to move on to the following paragraph.
  broken.CursorPos = 1;
  try {
    broken.GetNextChar(attr, ch, &buffer);
    FAIL() << "no exception";
  } catch (const EWPEngineError& ex) {
    EXPECT_STREQ(ex.what(), "Next paragraph error");
  }
  EXPECT_EQ(broken.FirstPar->Next, nullptr);
}

TEST(EngineCopy, AppendChar) {
  TWPRTFTextIo e;
  AddParagraph(e, "x", TAttr{});
  TParagraph record{};
  record.IndentLeft = 360;
  record.Flags = pfKeepTogether;
  TAttr attr{};
  attr.Size = 11;
  // Character 13 starts a new paragraph. It takes the record's indent and flags, is marked for
  // reformatting, and has no page break unless asked.
  e.AppendChar(attr, 13, &record);
  e.AppendChar(attr, 'A', nullptr);
  // A zero character adds no text.
  e.AppendChar(attr, 0, nullptr);
  ASSERT_EQ(Texts(e.FirstPar), (std::vector<std::string>{"x", "A"}));
  PTParagraph second = e.FirstPar->Next;
  EXPECT_EQ(second->IndentLeft, 360);
  EXPECT_TRUE(second->Flags & pfKeepTogether);
  EXPECT_TRUE(second->Flags & pfNeedReformat);
  EXPECT_FALSE(second->Flags & pfPageBreakBefore);
  EXPECT_EQ(second->FirstLine->Attrs[0].Size, 11);
  // Character 12 starts a paragraph with a page break before it.
  e.AppendChar(attr, 12, nullptr);
  EXPECT_TRUE(second->Next->Flags & pfPageBreakBefore);
  // Many characters never grow one line past its 16-bit fields.
  for (int i = 0; i < 70000; ++i) e.AppendChar(attr, 'z', nullptr);
  EXPECT_EQ(ParText(second->Next), std::string(70000, 'z'));
  for (PTLine l = second->Next->FirstLine; l; l = l->Next) EXPECT_LT(l->Len, l->Capacity);
}

}  // namespace
}  // namespace kelvra
