// The id lists: ids, the cursor and lookup cache, reference counts, copies between lists and
// the release of the ids that removed characters hold.
#include "model/id_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/exceptions.h"

namespace kelvra {
namespace {

// Each Add returns the next id of a counter; deleting an item does not lower it, and Clear starts
// it again at 1.
TEST(IdLists, IdsGrowAndStartAgainAfterClear) {
  TWPTableList list;
  EXPECT_EQ(list.Add("a", "", 0, 0, 0), 1);
  EXPECT_EQ(list.Add("b", "", 0, 0, 0), 2);
  EXPECT_EQ(list.Add("c", "", 0, 0, 0), 3);
  EXPECT_EQ(list.CurrentId(), 3);
  list.DeleteItem(list.FindItemById(3));
  EXPECT_EQ(list.Add("d", "", 0, 0, 0), 4);  // never reused before Clear
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Add("e", "", 0, 0, 0), 1);
}

TEST(IdLists, CursorAfterDeletingMiddleAndLast) {
  TWPFootnoteList list;
  for (const char* t : {"1", "2", "3"}) list.Add(t, 0, 0);
  struct Case {
    int32_t deleteId;
    int32_t currentBefore;
    int32_t currentAfter;
  };
  // The cases run in order on ids 1, 2, 3, and each one deletes the current item. Deleting 2 moves
  // the cursor to 3, deleting the last item moves it to the one left (1), and deleting that one
  // leaves 0.
  const Case cases[] = {{2, 2, 3}, {3, 3, 1}, {1, 1, 0}};
  for (const Case& c : cases) {
    list.SetCurrent(c.currentBefore);
    list.DeleteItem(list.FindItemById(c.deleteId));
    EXPECT_EQ(list.CurrentId(), c.currentAfter) << "deleting " << c.deleteId;
    EXPECT_EQ(list.FindItemById(c.deleteId), nullptr);
    EXPECT_TRUE(list.EndOfList());
  }
  EXPECT_EQ(list.Count(), 0);
}

TEST(IdLists, LookupsAndCacheAfterDeleteAndMiss) {
  TWPInsertpointList list;
  // Item n holds the name "n" followed by n−1 and the kind n−1, so GetKind(3) is 2 and GetName(2)
  // is "n1".
  for (int i = 0; i < 6; ++i) list.Add("n" + std::to_string(i), "t2", "t3", i);
  EXPECT_EQ(list.GetKind(3), 2);
  EXPECT_EQ(list.GetKind(4), 3);  // a neighbour of the cached item
  EXPECT_FALSE(list.EndOfList());
  list.DeleteItem(list.FindItemById(4));  // the cached item goes
  EXPECT_EQ(list.FindItemById(4), nullptr);
  EXPECT_TRUE(list.EndOfList());
  EXPECT_EQ(list.FindItemById(99), nullptr);  // a miss leaves the cache empty
  EXPECT_EQ(list.GetKind(5), 4);
  EXPECT_EQ(list.GetKind(3), 2);
  // Ids start at 1. A missing id gives an empty string from the text getters and 0 from GetKind.
  EXPECT_EQ(list.FindItemById(0), nullptr);
  EXPECT_EQ(list.FindItemById(-1), nullptr);
  EXPECT_EQ(list.GetText2(1), "t2");
  EXPECT_EQ(list.GetText3(99), "");
  EXPECT_EQ(list.GetKind(99), 0);
  EXPECT_EQ(list.GetName(2), "n1");
  list.SetName(2, "renamed");
  EXPECT_EQ(list.GetName(2), "renamed");
  EXPECT_EQ(list.GetName(99), "");
}

// On a hit, FindName makes the item current and returns its id; on a miss it returns 0.
TEST(IdLists, FindNameIgnoresCase) {
  TWPInsertpointList list;
  list.Add("first", "", "", 0);
  list.Add("MARK1", "", "", 0);
  list.SetCurrent(1);
  EXPECT_EQ(list.FindName("Mark1"), 2);
  EXPECT_EQ(list.CurrentId(), 2);
  list.SetCurrent(1);
  EXPECT_EQ(list.FindName("none"), 0);
  EXPECT_EQ(list.CurrentId(), 1);  // unchanged
}

// A new item's count is 1, and releases keep counting below zero. With AutoFree off the item
// stays; once AutoFree is on, the release from -1 to -2 removes it. Unknown ids give 0.
TEST(IdLists, ReferenceCounts) {
  TWPTableList list;
  list.Add("t", "", 0, 0, 0);
  EXPECT_EQ(list.AddRef(1), 2);
  EXPECT_EQ(list.Release(1), 1);
  EXPECT_EQ(list.Release(1), 0);
  EXPECT_EQ(list.Release(1), -1);
  EXPECT_EQ(list.Count(), 1);  // kept while AutoFree is off
  EXPECT_EQ(list.Release(7), 0);
  EXPECT_EQ(list.AddRef(7), 0);
  list.AutoFree = true;
  EXPECT_EQ(list.Release(1), -2);
  EXPECT_EQ(list.Count(), 0);
}

TEST(IdLists, Moves) {
  TWPFootnoteList list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_TRUE(list.EndOfList());
  for (const char* t : {"1", "2", "3"}) list.Add(t, 0, 0);
  EXPECT_EQ(list.First()->Id, 1);
  EXPECT_EQ(list.Next()->Id, 2);
  EXPECT_EQ(list.Last()->Id, 3);
  // Next past the last item gives null, sets the end flag and clears the current id.
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_TRUE(list.EndOfList());
  EXPECT_EQ(list.CurrentId(), 0);
  EXPECT_EQ(list.Prior()->Id, 3);  // no current item: the last one
  EXPECT_TRUE(list.EndOfList());   // Prior leaves the end flag
  EXPECT_EQ(list.Prior()->Id, 2);
  EXPECT_EQ(list.DeleteLast()->Id, 2);
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_EQ(list.DeleteLast(), nullptr);
}

TEST(IdLists, ReuseCurrentAndOwnerFilter) {
  TWPTableList list;
  list.Add("a", "", 0, 0, 0);
  // With ReuseCurrent set, the base Add returns the current id, 1, and leaves the counter as it
  // is, so b and c get 2 and 3.
  list.ReuseCurrent = true;
  EXPECT_EQ(list.TWPCustomList::Add(), 1);
  list.ReuseCurrent = false;
  list.Add("b", "", 0, 0, 0);
  list.Add("c", "", 0, 0, 0);
  list.FindItemById(1)->Owner = 5;
  list.FindItemById(2)->Owner = 6;
  list.FindItemById(3)->Owner = 5;
  for (int id = 1; id <= 3; ++id) list.FindItemById(id)->Mark = 3;
  list.OwnerFilter = 5;
  // Only owner 5's marks change; item 1 goes from 3 to 2.
  list.ClearMarks();
  EXPECT_EQ(list.FindItemById(1)->Mark, 2);
  EXPECT_EQ(list.FindItemById(2)->Mark, 3);
  // Deleting the current item skips items of other owners.
  list.SetCurrent(1);
  list.DeleteItem(list.FindItemById(1));
  EXPECT_EQ(list.CurrentId(), 3);
  list.Clear();  // only owner 5's items
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.HighestId(), 2);
  list.OwnerFilter = 0;
  // With only item 2 left, Add returns 3, one above the highest id left, not 4.
  EXPECT_EQ(list.Add("d", "", 0, 0, 0), 3);
}

TEST(IdLists, AssignCopiesItemsOfTheSameKindOnly) {
  TWPTableList source;
  source.Add("a", "cmd", 1, 2, 3);
  source.Add("b", "", 4, 5, 6);
  source.DeleteItem(source.FindItemById(1));
  source.FindItemById(2)->Mark = 1;
  TWPTableList target;
  target.Add("old", "", 0, 0, 0);
  // Assign drops the target's own item and copies the source's ids, gap included, with their
  // numbers and Mark; the next Add goes on at 3.
  target.Assign(source);
  EXPECT_EQ(target.Count(), 1);
  EXPECT_EQ(target.GetTable(1), nullptr);
  ASSERT_NE(target.GetTable(2), nullptr);
  EXPECT_EQ(target.GetTable(2)->Name, "b");
  EXPECT_EQ(target.GetNumber3(2), 6);
  EXPECT_EQ(target.FindItemById(2)->Mark, 1);
  EXPECT_EQ(target.Add("c", "", 0, 0, 0), 3);

  TWPFootnoteList other;
  other.Add("f", 0, 0);
  // Assigning a list of another kind throws, and the target keeps its item.
  try {
    other.Assign(source);
    FAIL() << "assigned a list of another kind";
  } catch (const EWPEngineModeError& e) {
    EXPECT_STREQ(e.what(), "TWPList was not created with correct Item");
  }
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(other.GetName(1), "f");
}

TEST(IdLists, AddDataMapsCopiesToTheirSources) {
  TWPInsertpointList a, b;
  a.Add("x", "", "", 1);
  a.Add("y", "", "", 2);
  b.Add("own", "", "", 0);
  const TWPListItem* y = a.FindItemById(2);
  // FindData maps a source pointer to the id of its copy. It gives 0 for items never copied and
  // for null.
  const int32_t id = b.AddData(y);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(b.GetName(id), "y");
  EXPECT_EQ(b.GetKind(id), 2);
  EXPECT_EQ(b.FindData(y), id);
  EXPECT_EQ(b.FindData(a.FindItemById(1)), 0);
  EXPECT_EQ(b.FindData(nullptr), 0);
  EXPECT_EQ(b.AddData(nullptr), 0);
}

TEST(IdLists, TableNumbers) {
  TWPTableList list;
  list.Add("t", "", 1, 2, 3);
  int32_t n1 = -1, n2 = -1;
  // GetTableInfo writes Number1 and Number2 (1 + 2 = 3) and returns true. A missing id returns
  // false and overwrites both outputs.
  EXPECT_TRUE(list.GetTableInfo(1, n1, n2));
  EXPECT_EQ(n1 + n2, 3);
  EXPECT_FALSE(list.GetTableInfo(9, n1, n2));
  EXPECT_EQ(n1 + n2, 0);
  list.SetNumber1(1, 10);
  list.SetNumber2(1, 20);
  list.SetNumber3(1, 30);
  // Setters on a missing id are ignored.
  list.SetNumber3(9, 30);
  EXPECT_EQ(list.GetNumber1(1) + list.GetNumber2(1) + list.GetNumber3(1), 60);
  EXPECT_EQ(list.GetNumber2(9), 0);
  EXPECT_EQ(list.GetCurrentTable()->Number1, 10);
}

// A line of text whose characters x carry the insert-point bit and the given ids.
struct TestLine {
  // Text gets a trailing zero, which Len leaves out and Capacity counts. Both fields are uint16_t,
  // so the text stays below 65535 characters.
  explicit TestLine(const std::string& text) : text_(text + '\0'), attrs_(text.size() + 1) {
    line.Text = reinterpret_cast<uint8_t*>(text_.data());
    line.Attrs = attrs_.data();
    line.Len = static_cast<uint16_t>(text.size());
    line.Capacity = static_cast<uint16_t>(text.size() + 1);
  }
  std::string text_;
  std::vector<TAttr> attrs_;
  TLine line{};
};

TEST(IdLists, ReleaseLineIds) {
  TWPInsertpointList list;
  list.Add("a", "", "", 0);
  list.Add("b", "", "", 0);
  TestLine l("xyxx");
  // Characters 0, 2 and 3 are marked, with ids 1, 2 and 2.
  const uint32_t ids[] = {1, 0, 2, 2};
  for (int i = 0; i < 4; ++i) {
    l.attrs_[static_cast<size_t>(i)].Id = ids[i];
    if (ids[i]) l.attrs_[static_cast<size_t>(i)].Flags = Bit(afsIsInsertpoint);
  }
  EXPECT_EQ(list.ReleaseLineIds(nullptr, &l.line, 5, 9, afsIsInsertpoint), 0);  // beyond the line
  EXPECT_EQ(list.ReleaseLineIds(nullptr, &l.line, 2, 2, afsIsInsertpoint), 0);
  EXPECT_EQ(list.ReleaseLineIds(nullptr, nullptr, 0, 4, afsIsInsertpoint), 0);
  // The range excludes its end. 1 to 3 covers characters 1 and 2, so only character 2 is released:
  // its id is cleared and item 2's count goes from 1 to 0. 2 to 2 covers nothing.
  EXPECT_EQ(list.ReleaseLineIds(nullptr, &l.line, 1, 3, afsIsInsertpoint), 1);
  EXPECT_EQ(l.attrs_[2].Id, 0u);
  EXPECT_EQ(list.FindItemById(2)->RefCount, 0);
  // Cut to the line; every marked character counts, also one whose id is cleared already.
  EXPECT_EQ(list.ReleaseLineIds(nullptr, &l.line, -5, 100, afsIsInsertpoint), 3);
  // Cut to 0 to 4, the call releases ids 1 and 2 at characters 0 and 3, taking item 1 to 0 and
  // item 2 to -1.
  EXPECT_EQ(list.FindItemById(1)->RefCount, 0);
  EXPECT_EQ(list.FindItemById(2)->RefCount, -1);
  EXPECT_EQ(list.ReleaseLineIds(nullptr, &l.line, 0, 4, afsIsInsertpoint), 3);
  EXPECT_EQ(list.FindItemById(1)->RefCount, 0);  // cleared ids release nothing
  EXPECT_EQ(list.FindItemById(2)->RefCount, -1);
  TLine plain{};
  EXPECT_EQ(list.ReleaseLineIds(nullptr, &plain, 0, 4, afsIsInsertpoint), 0);  // no attributes

  TParagraph par{};
  TestLine second("x");
  second.attrs_[0] = {Bit(afsIsInsertpoint), 1, 0, 0, 0, 0, 0, 0, 0};
  // Flags comes first, then Id. After this line, l again has marked characters 0, 2 and 3, with id
  // 2 only at 0.
  l.attrs_[0] = {Bit(afsIsInsertpoint), 2, 0, 0, 0, 0, 0, 0, 0};
  l.line.Next = &second.line;
  par.FirstLine = &l.line;
  // The walk follows FirstLine and each Next. It finds three marked characters in l and one in
  // second, so items 1 and 2 each lose one more.
  EXPECT_EQ(list.ReleaseParagraphIds(&par, afsIsInsertpoint), 4);
  EXPECT_EQ(list.FindItemById(1)->RefCount, -1);
  EXPECT_EQ(list.FindItemById(2)->RefCount, -2);
  EXPECT_EQ(list.ReleaseParagraphIds(nullptr, afsIsInsertpoint), 0);
}

}  // namespace
}  // namespace kelvra
