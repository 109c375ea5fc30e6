// The object list and the engine's object-code operations: shared objects, lookups, page
// reference texts, matching span tags across paragraphs and object preparation.
#include "model/text_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/rtf_text.h"
#include "model/wp_object.h"

namespace kelvra {
namespace {

struct CountedObject : TWPObject {
  explicit CountedObject(int* destroyed) : destroyed_(destroyed) {}
  ~CountedObject() override { ++*destroyed_; }
  int* destroyed_;
};

// Appends a paragraph to the engine's document. Every byte 1, 2 or 3 in text is an object code
// and takes the next id of ids.
PTParagraph AddPar(TWPRTFText& e, const std::string& text, std::vector<int32_t> ids = {}, bool first = false) {
  PTParagraph par = first ? e.FirstPar : TWPRTFText::LastParagraph(e.FirstPar);
  if (!first) e.InsertParagraph(par, static_cast<int32_t>(text.size()));
  PTLine line = par->FirstLine;
  e.SetLineCapacity(line, static_cast<int32_t>(text.size()) + 2);
  std::memcpy(line->Text, text.data(), text.size());
  line->Len = static_cast<uint16_t>(text.size());
  line->Text[line->Len] = 0;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    line->Attrs[i] = TAttr{};
    if (text[i] >= 1 && text[i] <= 3) {
      line->Attrs[i].Flags = Bit(afsIsObject);
      line->Attrs[i].Id = static_cast<uint32_t>(ids.at(next++));
    }
  }
  return par;
}

int32_t AddBookmark(TWPRTFText& e, const std::string& name) {
  const int32_t id = e.Objects->FindOrAddReference(name, TextObjTypeBookmark);
  e.Objects->FindObjectById(id)->Kind = TextObjKindField;
  return id;
}

TTextObj* AddPageRef(TWPRTFText& e, const std::string& name, const std::string& format) {
  TTextObj* ref = e.Objects->AddObject(nullptr);
  ref->Kind = TextObjKindField;
  ref->Type = TextObjTypePageRef;
  ref->Name = name;
  ref->Format = format;
  return ref;
}

TEST(ObjectList, SharedObjectIsFreedOnceWithOneEvent) {
  TWPRTFText e;
  int host = 0, events = 0, destroyed = 0;
  TWPObject* seen = nullptr;
  e.HostComponent = &host;
  e.OnTextObjectDestroying = [&](void* sender, TWPObject* obj) {
    EXPECT_EQ(sender, &host);
    seen = obj;
    ++events;
  };
  auto obj = std::make_shared<CountedObject>(&destroyed);
  TWPObject* raw = obj.get();
  e.Objects->AddObject(obj);
  e.Objects->AddObject(obj);
  obj.reset();
  e.Objects->DeleteItem(e.Objects->FindItemById(1));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(destroyed, 0);
  e.Objects->DeleteItem(e.Objects->FindItemById(2));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(seen, raw);
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectList, FreeQueryKeepsTheObjectAndNoHostMeansNoEvent) {
  int events = 0, keptDestroyed = 0, destroyed = 0;
  {
    TWPRTFText e;
    e.OnTextObjectDestroying = [&](void*, TWPObject*) { ++events; };
    // The list holds the only reference of each object.
    auto kept = std::make_shared<CountedObject>(&keptDestroyed);
    kept->OnQueryFree = [](TWPObject*, bool& canFree) { canFree = false; };
    e.Objects->AddObject(std::move(kept));
    e.Objects->AddObject(std::make_shared<CountedObject>(&destroyed));
    int host = 0;
    e.HostComponent = &host;
    e.Clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(keptDestroyed, 0);  // the answer "keep" keeps it alive
    EXPECT_EQ(events, 1);         // and a kept object is not announced as destroyed
    // Without a host, and while the host is being destroyed, nobody is told.
    e.HostComponent = nullptr;
    e.Objects->AddObject(std::make_shared<CountedObject>(&destroyed));
    e.Clear();
    e.HostComponent = &host;
    e.HostDestroying = true;
    e.Objects->AddObject(std::make_shared<CountedObject>(&destroyed));
    e.Clear();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(keptDestroyed, 0);
  }
  EXPECT_EQ(keptDestroyed, 1);  // freed with the engine that kept it
}

TEST(ObjectList, Lookups) {
  TWPRTFText e;
  int destroyed = 0;
  auto a = std::make_shared<CountedObject>(&destroyed);
  a->ObjName = "Picture1";
  TTextObj* first = e.Objects->AddObject(a);
  TTextObj* second = e.Objects->AddObject(nullptr);
  second->Kind = TextObjKindField;
  EXPECT_EQ(e.Objects->FindByObjName("PICTURE1"), first);
  EXPECT_EQ(e.Objects->CurrentId(), 1);
  EXPECT_EQ(e.Objects->FindByObjName("none"), nullptr);
  EXPECT_EQ(e.Objects->CurrentId(), 0);
  EXPECT_EQ(e.Objects->GetCurrent(), nullptr);
  EXPECT_EQ(e.Objects->FindByObject(a.get()), first);
  EXPECT_EQ(e.Objects->FindByObject(second), second);
  EXPECT_EQ(e.Objects->FindByObject(nullptr), nullptr);
  EXPECT_EQ(e.Objects->FindObjectId(a.get()), 1);
  EXPECT_EQ(e.Objects->FindObjectId(second), 2);
  EXPECT_EQ(e.Objects->FindObjectId(&destroyed), 0);
  std::vector<PTTextObj> fields;
  EXPECT_TRUE(e.Objects->CollectKind(fields, TextObjKindField));
  EXPECT_EQ(fields, std::vector<PTTextObj>{second});
  EXPECT_FALSE(e.Objects->CollectKind(fields, 2));
  // The id-list name of an entry is its Format.
  second->Format = "Extra";
  EXPECT_EQ(e.Objects->FindName("extra"), 2);
}

TEST(ObjectList, ReferencesAreFoundOnceAndByName) {
  TWPRTFText e;
  const int32_t id = e.Objects->FindOrAddReference("Mark1", TextObjTypeBookmark);
  e.Objects->FindObjectById(id)->Kind = TextObjKindField;
  EXPECT_EQ(e.Objects->FindOrAddReference("MARK1", TextObjTypeBookmark), id);
  EXPECT_EQ(e.Objects->Count(), 1);
  TTextObj* again = e.Objects->AddObject(nullptr);  // a second entry of the same name
  again->Kind = TextObjKindField;
  again->Type = TextObjTypeBookmark;
  again->Name = "mark1";
  EXPECT_NE(e.Objects->FindOrAddReference("Mark1", TextObjTypePageRef), id);
  std::vector<int32_t> ids{99};
  EXPECT_TRUE(e.Objects->FindReferences("mark1", TextObjTypeBookmark, &ids));
  EXPECT_EQ(ids, (std::vector<int32_t>{99, 1, 2}));
  EXPECT_TRUE(e.Objects->FindReferences("MARK1", TextObjTypeBookmark, nullptr));
  EXPECT_EQ(e.Objects->References, (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(e.Objects->FindReferences("other", TextObjTypeBookmark, nullptr));
  EXPECT_TRUE(e.Objects->References.empty());
}

TEST(ObjectList, HitTestAndRelease) {
  TWPRTFText e;
  int destroyed = 0;
  TTextObj* a = e.Objects->AddObject(std::make_shared<CountedObject>(&destroyed));
  TTextObj* b = e.Objects->AddObject(std::make_shared<CountedObject>(&destroyed));
  auto place = [](TTextObj* o, int32_t left) {
    o->PaintRect[0] = left;
    o->PaintRect[2] = o->PaintRect[3] = 10;
    o->Painted = 1;
  };
  place(a, 0);
  place(b, 20);
  EXPECT_EQ(e.Objects->HitTest(25, 5), 2);
  EXPECT_EQ(e.Objects->HitTest(5, 9), 1);
  EXPECT_EQ(e.Objects->HitTest(10, 5), 0);  // right edge excluded
  EXPECT_EQ(e.Objects->CurrentId(), 0);
  // Releasing entry 2 while entry 1 is current clears the released entry's flag only.
  e.Objects->SetCurrent(1);
  e.Objects->Release(2);
  EXPECT_EQ(a->Painted, 1);
  EXPECT_EQ(b->Painted, 0);
  EXPECT_EQ(e.Objects->HitTest(25, 5), 0);
  e.Objects->SnapshotFlag = 1;
  e.Objects->Release(1);
  EXPECT_EQ(a->Painted, 1);
}

TEST(ObjectList, CopiesNeverShareTheObject) {
  TWPRTFText e, other;
  int destroyed = 0;
  TTextObj* a = e.Objects->AddObject(std::make_shared<CountedObject>(&destroyed));
  a->Name = "n";
  a->Width = 300;
  other.Objects->Assign(*e.Objects);
  ASSERT_NE(other.Objects->FindObjectById(1), nullptr);
  EXPECT_EQ(other.Objects->FindObjectById(1)->Name, "n");
  EXPECT_EQ(other.Objects->FindObjectById(1)->Width, 300);
  EXPECT_EQ(other.Objects->FindObjectById(1)->Obj, nullptr);
  const int32_t mapped = other.Objects->AddData(e.Objects->FindItemById(1));
  EXPECT_EQ(other.Objects->FindObjectById(mapped)->Obj, nullptr);
}

TEST(ObjectList, NameLookupsFollowAdditionsRemovalsAndRenames) {
  TWPRTFText e;
  std::vector<int32_t> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(AddBookmark(e, "mark" + std::to_string(i)));
  const auto found = [&e](const std::string& name) {
    const TTextObj* obj = e.Objects->FindReference(name, TextObjTypeBookmark);
    return obj ? e.Objects->CurrentId() : 0;
  };
  EXPECT_EQ(found("MARK250"), ids[250]);
  EXPECT_EQ(found("mark300"), 0);
  // Entries added after a lookup, and filled in after they were added, are found.
  const int32_t late = AddBookmark(e, "late");
  EXPECT_EQ(found("Late"), late);
  TTextObj* second = e.Objects->AddObject(nullptr);
  second->Kind = TextObjKindField;
  second->Type = TextObjTypeBookmark;
  second->Name = "mark7";
  const int32_t secondId = e.Objects->CurrentId();
  EXPECT_EQ(found("mark7"), ids[7]);  // the first in list order
  std::vector<int32_t> both;
  EXPECT_TRUE(e.Objects->FindReferences("MARK7", TextObjTypeBookmark, &both));
  EXPECT_EQ(both, (std::vector<int32_t>{ids[7], secondId}));
  // A removed entry leaves its namesake behind it.
  e.Objects->DeleteItem(e.Objects->FindItemById(ids[7]));
  EXPECT_EQ(found("mark7"), secondId);
  // An entry renamed in place, as the list is told.
  e.Objects->FindObjectById(ids[3])->Name = "renamed";
  e.Objects->NamesChanged();
  EXPECT_EQ(found("RENAMED"), ids[3]);
  EXPECT_EQ(found("mark3"), 0);
  // Object names, also of an object that preparing the objects replaced.
  int destroyed = 0;
  auto picture = std::make_shared<CountedObject>(&destroyed);
  picture->ObjName = "Picture1";
  e.Objects->AddObject(picture);
  EXPECT_NE(e.Objects->FindByObjName("picture1"), nullptr);
  e.OnPrepareObject = [&destroyed](std::shared_ptr<TWPObject>& obj, bool&) {
    auto replacement = std::make_shared<CountedObject>(&destroyed);
    replacement->ObjName = "Replaced";
    obj = replacement;
  };
  e.PrepareObjects();
  EXPECT_EQ(e.Objects->FindByObjName("Picture1"), nullptr);
  EXPECT_NE(e.Objects->FindByObjName("REPLACED"), nullptr);
}

class PageReferences : public ::testing::Test {
 protected:
  void SetUp() override {
    mark = AddBookmark(e, "Target");
    AddPar(e, "intro", {}, true);
    AddPar(e, "more")->FirstLine->Page = 1;
    PTParagraph par = AddPar(e, "x\x02y\x03", {mark, mark});
    par->FirstLine->Page = 2;
  }
  std::string Text(const std::string& name, const std::string& format) {
    std::string text = "old";
    e.GetReferenceText(AddPageRef(e, name, format), nullptr, text, TextCodeObject, 0, nullptr);
    return text;
  }
  TWPRTFText e;
  int32_t mark = 0;
};

TEST_F(PageReferences, FollowEditsOfTheText) {
  // Where each bookmark lies is remembered between references; edits must not leave it stale.
  e.Inserting = 1;
  PTParagraph more = e.FirstPar->Next;
  PTParagraph marked = more->Next;
  EXPECT_EQ(Text("Target", ""), "3");
  // Text typed before the tag moves it within its paragraph.
  ASSERT_TRUE(e.InsertChar(marked, marked->FirstLine, TAttr{}, 'w', 0));
  EXPECT_EQ(Text("Target", ""), "3");
  // A start tag of the same bookmark typed into an earlier paragraph comes first.
  TAttr tag;
  tag.Flags = Bit(afsIsObject);
  tag.Id = static_cast<uint32_t>(mark);
  ASSERT_TRUE(e.InsertChar(more, more->FirstLine, tag, TextCodeObjectStart, 2));
  EXPECT_EQ(Text("Target", ""), "2");
  // Both tags deleted: the bookmark is nowhere.
  ASSERT_TRUE(e.DeleteChar(more, more->FirstLine, 2));
  EXPECT_EQ(Text("Target", ""), "3");
  ASSERT_EQ(marked->FirstLine->Text[2], TextCodeObjectStart);
  ASSERT_TRUE(e.DeleteChar(marked, marked->FirstLine, 2));
  EXPECT_EQ(Text("Target", ""), "[?]");
  // A paragraph that holds it again, made and linked in front of the others.
  PTParagraph head = nullptr;
  e.InsertParagraph(head, 8);
  head->Next = e.FirstPar;
  e.FirstPar->Prev = head;
  e.FirstPar = head;
  AddPar(e, "\x02", {mark}, true);
  EXPECT_EQ(Text("Target", ""), "1");
}

TEST_F(PageReferences, FormatsThePageNumberSafely) {
  struct Case {
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {"", "3"},
      {"%d", "3"},
      {"Page %d", "Page 3"},
      {"Page %d of the book", "Page 3 of the book"},
      {"%.3d", "003"},
      {"%-4d|", "3   |"},
      {"%4d", "   3"},
      {"%0:d%%", "3%"},
      {"%s%n%999999d", "3"},
      {"%999999d", "3"},
      {"%.99999d", "3"},
      {"%d %d", "3"},
      {"no number", "3"},
      {"%", "3"},
      {"%n", "3"},
      {"%x", "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text("Target", c.format), c.text) << c.format;
  EXPECT_EQ(Text("target", ""), "3");
  EXPECT_EQ(Text("Unknown", "Page %d"), "[?]");
}

struct ShowingCodes : TWPRTFText {
  bool ShowReferenceObjects() const override { return true; }
};

TEST(PageReferenceModes, ShowCodesEventsAndOtherFields) {
  ShowingCodes e;
  std::string text;
  e.GetReferenceText(AddPageRef(e, "Target", ""), nullptr, text, 1, 0, nullptr);
  EXPECT_EQ(text, "<PAGEREF Target>");
  e.GetReferenceText(AddPageRef(e, "Target", "\\* MERGEFORMAT"), nullptr, text, 1, 0, nullptr);
  EXPECT_EQ(text, "<PAGEREF Target> \\* MERGEFORMAT");

  TWPRTFText plain;
  plain.OnReferenceGetText = [](void*, const std::string& name, bool& done, std::string& display, TTextObj*,
                                const std::string&) {
    done = name == "Asked";
    display = "from host";
  };
  plain.GetReferenceText(AddPageRef(plain, "Asked", ""), nullptr, text, 1, 0, nullptr);
  EXPECT_EQ(text, "from host");
  plain.GetReferenceText(AddPageRef(plain, "Other", ""), nullptr, text, 1, 0, nullptr);
  EXPECT_EQ(text, "[?]");

  // Other field kinds show their name (bookmarks) or their format text, and the host may change it.
  TTextObj* bookmark = plain.Objects->FindObjectById(plain.Objects->FindOrAddReference("Here", 1));
  bookmark->Kind = TextObjKindField;
  plain.GetReferenceText(bookmark, nullptr, text, TextCodeObjectStart, 0, nullptr);
  EXPECT_EQ(text, "Here");
  TTextObj* field = plain.Objects->AddObject(nullptr);
  field->Kind = TextObjKindField;
  field->Type = 7;
  field->Format = "DATE";
  bool opening = false, closing = true;
  plain.OnCodeGetText = [&](void*, std::string& display, const std::string& name, const std::string& extra,
                            bool isOpening, bool isClosing, TTextObj*, PTParagraph, PTLine, int32_t) {
    opening = isOpening;
    closing = isClosing;
    display = "[" + name + extra + "]";
  };
  plain.GetReferenceText(field, nullptr, text, TextCodeObjectStart, 0, nullptr);
  EXPECT_EQ(text, "[DATE]");
  EXPECT_TRUE(opening);
  EXPECT_FALSE(closing);
  field->Kind = 0;
  plain.GetReferenceText(field, nullptr, text, 1, 0, nullptr);
  EXPECT_EQ(text, "");
  plain.GetReferenceText(nullptr, nullptr, text, 1, 0, nullptr);
  EXPECT_EQ(text, "");
}

TEST(ObjectCodes, NestedSpansMatchAcrossParagraphs) {
  TWPRTFText e;
  // Paragraph 1: outer start, inner start; paragraph 2: inner end; paragraph 3 (two lines):
  // the outer end at the start of its second line.
  PTParagraph p1 = AddPar(e, "a\x02" "b\x02", {7, 7}, true);
  PTParagraph p2 = AddPar(e, "c\x03" "d", {7});
  PTParagraph p3 = AddPar(e, "e", {});
  PTLine second = p3->FirstLine;
  e.InsertLine(second, 4);
  std::memcpy(second->Text, "\x03" "f", 2);
  second->Len = 2;
  second->Attrs[0] = TAttr{Bit(afsIsObject), 7, 0, 0, 0, 0, 0, 0, 0};
  second->Attrs[1] = TAttr{};

  PTParagraph par = p1;
  PTLine line = p1->FirstLine;
  int32_t index = 1;
  ASSERT_NE(e.FindMatchingTag(true, par, 7, index, line), nullptr);
  EXPECT_EQ(par, p3);
  EXPECT_EQ(line, second);
  EXPECT_EQ(index, 0);

  // From the outer end tag, which opens its line, backward to the outer start.
  ASSERT_NE(e.FindMatchingTag(false, par, 7, index, line), nullptr);
  EXPECT_EQ(par, p1);
  EXPECT_EQ(index, 1);

  // The inner pair.
  par = p1;
  line = p1->FirstLine;
  index = 3;
  ASSERT_NE(e.FindMatchingTag(true, par, 7, index, line), nullptr);
  EXPECT_EQ(par, p2);
  EXPECT_EQ(index, 1);
  ASSERT_NE(e.FindMatchingTag(false, par, 7, index, line), nullptr);
  EXPECT_EQ(par, p1);
  EXPECT_EQ(index, 3);

  // From nowhere: backward from the document's end finds the outer start; other ids find nothing.
  par = nullptr;
  line = nullptr;
  ASSERT_NE(e.FindMatchingTag(false, par, 7, index, line), nullptr);
  EXPECT_EQ(par, p1);
  EXPECT_EQ(index, 1);
  par = nullptr;
  EXPECT_EQ(e.FindMatchingTag(true, par, 8, index, line), nullptr);
  // A stale index past the line's end is safe.
  par = p2;
  line = p2->FirstLine;
  index = 5000;
  EXPECT_NE(e.FindMatchingTag(false, par, 7, index, line), nullptr);
}

TEST(ObjectCodes, FindNextObjectCodeAndDeletingASpanTag) {
  TWPRTFText e;
  AddPar(e, "a\x01", {3}, true);
  PTParagraph p2 = AddPar(e, "\x02" "b\x03", {5, 5});
  PTParagraph par = nullptr;
  PTLine line = nullptr;
  int32_t index = 0;
  EXPECT_EQ(e.FindNextObjectCode(par, line, {5, 9}, index), 5);
  EXPECT_EQ(par, p2);
  EXPECT_EQ(index, 0);
  index = 1;
  EXPECT_EQ(e.FindNextObjectCode(par, line, {5}, index), 0);  // end tags do not count
  par = nullptr;
  EXPECT_EQ(e.FindNextObjectCode(par, line, {3}, index), 3);

  // Removing the start tag releases its id and marks the end tag for deletion.
  TTextObj* span = e.Objects->AddObject(nullptr);  // ids 1..5 so that id 5 exists
  for (int i = 0; i < 4; ++i) span = e.Objects->AddObject(nullptr);
  EXPECT_EQ(e.Objects->ReleaseLineIds(p2, p2->FirstLine, 0, 1, afsIsObject), 1);
  EXPECT_EQ(p2->FirstLine->Attrs[0].Id, 0u);
  EXPECT_TRUE(p2->FirstLine->Attrs[2].Flags & Bit(afsDelete));
  EXPECT_TRUE(p2->Flags & pfHasDeleted);
  EXPECT_TRUE(p2->Flags & pfNeedReformat);
  EXPECT_EQ(e.DeletePending, 1);
  EXPECT_EQ(e.MarkMatchingTagDeleted(true, e.FirstPar, 42, 0, nullptr), nullptr);
  (void)span;
}

TEST(ObjectEngine, PrepareResetAndSize) {
  TWPRTFText e;
  int destroyed = 0;
  auto a = std::make_shared<CountedObject>(&destroyed);
  auto b = std::make_shared<CountedObject>(&destroyed);
  TTextObj* ea = e.Objects->AddObject(a);
  TTextObj* eb = e.Objects->AddObject(b);
  std::vector<TTextObj*> seen;
  e.OnPrepareObject = [&](std::shared_ptr<TWPObject>& obj, bool& callAgain) {
    seen.push_back(obj->TextObject);
    if (obj == b) callAgain = true;
  };
  e.PrepareObjects();
  EXPECT_EQ(seen, (std::vector<TTextObj*>{ea, eb}));
  EXPECT_TRUE(a->Prepared);
  EXPECT_FALSE(b->Prepared);
  EXPECT_EQ(a->TextObject, nullptr);
  e.PrepareObjects();  // only b again
  EXPECT_EQ(seen.size(), 3u);
  // An event may remove the object.
  e.OnPrepareObject = [](std::shared_ptr<TWPObject>& obj, bool&) { obj.reset(); };
  b.reset();
  e.PrepareObjects();
  EXPECT_EQ(eb->Obj, nullptr);
  EXPECT_EQ(destroyed, 1);

  a->PrintMark = 17;
  e.ResetObjectMarks();
  EXPECT_EQ(a->PrintMark, -1);

  // Size: a flowing object marks the paragraphs holding its code.
  PTParagraph p1 = AddPar(e, "x", {}, true);
  PTParagraph p2 = AddPar(e, "\x01", {1});
  p1->Flags = p2->Flags = 0;
  e.SetObjectSize(ea, 500, 400);
  EXPECT_EQ(ea->Width, 500);
  EXPECT_EQ(ea->Height, 400);
  EXPECT_FALSE(p1->Flags & pfNeedReformat);
  EXPECT_TRUE(p2->Flags & pfNeedReformat);
  TTextObj stranger{};
  e.SetObjectSize(&stranger, 1, 1);
  EXPECT_EQ(stranger.Width, 0);
  ea->Kind = 2;
  p2->Flags = 0;
  e.SetObjectSize(ea, 10, 10);
  EXPECT_FALSE(p2->Flags & pfNeedReformat);
}

}  // namespace
}  // namespace kelvra
