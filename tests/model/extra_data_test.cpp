/*
 * Checks the collection of named extra-data items. Lookups ignore case and match on mode. Text is
 * set or appended, creating an item only when needed. Option bits decide what survives a clear for
 * a new document. It also checks item copying, display names and the fixed list of document-info
 * names.
 */
#include <gtest/gtest.h>

#include "model/extra_data.h"

namespace kelvra {

TEST(ExtraData, LookupsIgnoreCaseAndMode) {
  TWPRTFExtraDataCollection c(nullptr);
  TWPRTFExtraDataItem& bin = c.Add();
  bin.Name = "Title";
  bin.Mode = 1;
  bin.Data = "xyz";
  TWPRTFExtraDataItem& text = c.Add();
  text.Name = "Title";
  text.Text = "Report";
  EXPECT_EQ(c.FindItem("title", 0), &text);  // the binary item of that name is skipped
  // With mode 1 the first item is found, the one whose Mode was set to 1, so a lookup matches mode
  // as well as name.
  EXPECT_EQ(c.FindItem("TITLE", 1), &bin);
  EXPECT_EQ(c.FindItem("Author", 0), nullptr);
  // GetItemText gives the Text of the mode-0 item, "Report", never the Data "xyz" of the mode-1
  // item of the same name.
  EXPECT_EQ(c.GetItemText("tItLe"), "Report");
  // A name with no item gives an empty string rather than failing.
  EXPECT_EQ(c.GetItemText("missing"), "");
  // GetItem indexes in the order of Add, so index 1 is the second item added.
  EXPECT_EQ(&c.GetItem(1), &text);
}

TEST(ExtraData, SetAndAddItemText) {
  TWPRTFExtraDataCollection c(nullptr);
  c.SetItemText("Author", "");  // nothing to empty, nothing added
  EXPECT_EQ(c.Count(), 0);
  c.SetItemText("Author", "Ann");
  ASSERT_EQ(c.Count(), 1);
  // An item created by SetItemText gets both the save-to-RTF and load-from-RTF bits.
  EXPECT_EQ(c.Items(0).Options, Bit(wpxSaveToRTF) | Bit(wpxLoadFromRTF));
  c.SetItemText("AUTHOR", "");  // an existing item is emptied, not removed
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(c.Items(0).Text, "");
  // The lookup by "AUTHOR" leaves the stored spelling as it was.
  EXPECT_EQ(c.Items(0).Name, "Author");

  c.AddItemText("Note", "", false);  // added even when empty
  ASSERT_EQ(c.Count(), 2);
  c.AddItemText("note", "ab", false);
  // With true the text is appended: "ab" replaced the empty text, then "cd" is added, giving
  // "abcd".
  c.AddItemText("NOTE", "cd", true);
  EXPECT_EQ(c.GetItemText("Note"), "abcd");
  // With false the whole text is replaced, so "abcd" becomes "x"; all calls reached one item, so
  // the count stays 2.
  c.AddItemText("Note", "x", false);
  EXPECT_EQ(c.GetItemText("Note"), "x");
  EXPECT_EQ(c.Count(), 2);
}

TEST(ExtraData, ClearOptionMatrix) {
  struct Case {
    TWPRTFExtraDataOptions options;
    bool stays;
    const char* text;  // after the clear
  };
  // Only wpxDoNotRemoveOnClear keeps an item, and wpxDoNotClear alone does not. With both bits the
  // value survives; with DoNotRemoveOnClear alone only Text and Data are emptied, while name,
  // subtype and options stay.
  const Case cases[] = {
      {0, false, ""},
      {Bit(wpxDoNotClear), false, ""},
      {Bit(wpxDoNotRemoveOnClear), true, ""},
      {static_cast<TWPRTFExtraDataOptions>(Bit(wpxDoNotClear) | Bit(wpxDoNotRemoveOnClear)), true, "v"},
      {static_cast<TWPRTFExtraDataOptions>(Bit(wpxDoNotRemoveOnClear) | Bit(wpxSaveToRTF)), true, ""},
  };
  for (const Case& k : cases) {
    TWPRTFExtraDataCollection c(nullptr);
    TWPRTFExtraDataItem& item = c.Add();
    item.Name = "N";
    item.Text = "v";
    item.Data = "bytes";
    item.SubType = wpxNumber;
    item.Options = k.options;
    c.Add().Name = "Other";  // default options: always removed
    c.ClearForNewDocument();
    SCOPED_TRACE(static_cast<int>(k.options));
    ASSERT_EQ(c.Count(), k.stays ? 1 : 0);
    if (!k.stays) continue;
    EXPECT_EQ(c.Items(0).Name, "N");
    EXPECT_EQ(c.Items(0).Text, k.text);
    // A nonempty expected text means the value was kept, so the bytes must be back too; an empty
    // one means Data was cleared with Text.
    EXPECT_EQ(c.Items(0).Data, k.text[0] ? "bytes" : "");
    EXPECT_EQ(c.Items(0).SubType, wpxNumber);
    EXPECT_EQ(c.Items(0).Options, k.options);
  }
}

TEST(ExtraData, AssignDisplayNameAndDocumentInfo) {
  TWPRTFExtraDataItem src;
  src.Name = "Pic";
  src.Text = "t";
  src.Data = "12345";
  src.Options = Bit(wpxInvisible);
  src.SubType = wpxDate;
  TWPRTFExtraDataItem dst;
  dst.Data = "old";
  dst.Assign(src);  // text mode: bytes not copied
  EXPECT_EQ(dst.Name, "Pic");
  EXPECT_EQ(dst.Text, "t");
  EXPECT_EQ(dst.Data, "");
  EXPECT_EQ(dst.Options, Bit(wpxInvisible));
  EXPECT_EQ(dst.SubType, wpxDate);
  // A text-mode item shows its name, "= " and the text in quotes.
  EXPECT_EQ(dst.GetDisplayName(), "Pic= \"t\"");
  src.Mode = 1;
  dst.Assign(src);
  EXPECT_EQ(dst.Data, "12345");
  // A binary item shows its byte count, 5 for "12345".
  EXPECT_EQ(dst.GetDisplayName(), "Pic (5 Bytes)");
  dst.ClearValue();
  EXPECT_EQ(dst.GetDisplayName(), "Pic <empty>");

  ASSERT_EQ(DocumentInfoNames.size(), 10u);
  EXPECT_EQ(DocumentInfoNames[0], "Title");
  EXPECT_EQ(DocumentInfoNames[9], "HLinkBase");
  // IsDocumentInfo compares the name with the list without regard to case.
  dst.Name = "hlinkbase";
  EXPECT_TRUE(dst.IsDocumentInfo());
  dst.Name = "Revision";
  EXPECT_FALSE(dst.IsDocumentInfo());
}

}  // namespace kelvra
