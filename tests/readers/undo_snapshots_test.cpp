// Undo snapshots that need the loading level: the host's style collection, and the whole text
// read back from RTF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/text_header.h"
#include "model/undo_stack.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"

namespace kelvra {
namespace {

std::vector<std::string> Texts(const TWPRTFText& e) {
  std::vector<std::string> out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    std::string s;
    for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> Names(const TWPStyleCollection& c) {
  std::vector<std::string> names;
  for (int i = 0; i < c.Count(); ++i) names.push_back(c.Items(i).Name());
  return names;
}

constexpr const char* kStyles =
    "[ZEDOZED-STYLES]\r\n[Body]\r\nIndentLeft=720\r\nIsDefault=1\r\n[Head]\r\nBold=1\r\nStyleNextName=Body\r\n";

TEST(StyleUndo, ValuesComeBackOnUndoAndGoAgainOnRedo) {
  TWPRTFTextIo e;
  TWPStyleCollection styles;
  e.StyleCollection = &styles;
  e.EditOptions |= wpActivateUndo;
  styles.LoadStylesFromString(kStyles);
  // Loading style text makes no default style, even one whose lines say so; the user makes one.
  EXPECT_EQ(styles.DefaultStyle, nullptr);
  styles.Find("Body")->SetIsDefaultStyle(true);
  e.FirstPar->StyleId = e.NameToId("Head");
  e.FirstPar->Flags &= ~pfNeedReformat;

  e.SaveObjectUndo(&styles, 17, 0);
  styles.Find("Body")->SetValue("IndentLeft", "1440");
  e.SaveObjectUndo(&styles, 17, 0);  // merges: the first snapshot holds the styles before both changes
  styles.Find("head")->DeleteValue("Bold");
  styles.GetOrAddStyle("Quote")->SetValue("Italic", "1");
  ASSERT_EQ(e.GetUndoStack()->UndoCount(), 1);

  e.Undo();
  EXPECT_EQ(Names(styles), (std::vector<std::string>{"Body", "Head"}));
  EXPECT_EQ(styles.Find("Body")->GetValue("IndentLeft"), "720");
  EXPECT_EQ(styles.Find("Head")->GetValue("Bold"), "1");
  EXPECT_EQ(styles.Find("Head")->NextStyle(), "Body");
  EXPECT_EQ(styles.DefaultStyle, styles.Find("Body"));  // the restored styles are live objects again
  EXPECT_TRUE(e.FirstPar->Flags & pfNeedReformat);      // its style may have changed under it

  e.Redo();
  EXPECT_EQ(Names(styles), (std::vector<std::string>{"Body", "Head", "Quote"}));
  EXPECT_EQ(styles.Find("Body")->GetValue("IndentLeft"), "1440");
  EXPECT_EQ(styles.Find("Head")->GetValue("Bold"), "");
  EXPECT_EQ(styles.Find("Quote")->GetValue("Italic"), "1");
  e.Undo();
  EXPECT_EQ(styles.Find("Body")->GetValue("IndentLeft"), "720");
  EXPECT_EQ(styles.Find("Quote"), nullptr);
  e.StyleCollection = nullptr;
}

TEST(StyleUndo, OnlyTheHostsCollectionIsRecorded) {
  TWPRTFTextIo e;
  TWPStyleCollection own, other;
  e.EditOptions |= wpActivateUndo;
  own.LoadStylesFromString(kStyles);
  e.SaveObjectUndo(&own, 17, 0);  // the host has no collection yet
  e.StyleCollection = &own;
  e.SaveObjectUndo(&other, 17, 0);
  e.SaveObjectUndo(&own, 16, 0);  // the kind of the style collection is 17 only
  EXPECT_FALSE(e.GetUndoStack()->CanUndo());
  e.EditOptions &= ~wpActivateUndo;
  e.SaveObjectUndo(&own, 17, 0);
  e.SaveUndo(e.FirstPar, 17, 0);
  EXPECT_FALSE(e.GetUndoStack()->CanUndo());

  // A paragraph snapshot of kind 17 records the host's collection as well.
  e.EditOptions |= wpActivateUndo;
  e.SaveUndo(e.FirstPar, 17, 0);
  own.Find("Head")->SetValue("Bold", "");
  e.Undo();
  EXPECT_EQ(own.Find("Head")->GetValue("Bold"), "1");
  e.StyleCollection = nullptr;
}

TEST(WholeTextRtf, RestoreReadsTheStreamFromItsStartAsRtf) {
  TWPRTFTextIo e;
  e.TextLoadFormat = "ANSI";
  e.EditOptions |= wpActivateUndo;
  const int32_t left = e.Header->PageBlock.Left;
  e.Header->SetLeftMargin(left + 360);
  e.SaveUndo(e.FirstPar, 6, 0);

  TMemoryStream stream("{\\rtf1 Hello\\par World}");
  stream.Seek(0, TSeekOrigin::soEnd);
  e.KeepHeaderOnClear = 1;  // as the undo object calls it: page settings and history survive
  e.RestoreTextFromRTF(&stream);
  e.KeepHeaderOnClear = 0;
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"Hello", "World"}));
  EXPECT_EQ(e.TextLoadFormat, "ANSI");
  EXPECT_EQ(e.Header->PageBlock.Left, left + 360);
  EXPECT_TRUE(e.GetUndoStack()->CanUndo());

  e.RestoreTextFromRTF(nullptr);  // no stream: the cleared document
  EXPECT_EQ(Texts(e), std::vector<std::string>{""});
  EXPECT_FALSE(e.GetUndoStack()->CanUndo());
}

TEST(WholeTextRtf, SavingRaisesForTheMissingWriterAndKeepsTheStream) {
  TWPRTFTextIo e;
  TMemoryStream stream("kept");
  try {
    e.SaveTextAsRTF(stream);
    FAIL() << "no exception";
  } catch (const EClassNotFound& ex) {
    EXPECT_STREQ(ex.what(), "Class TWPRTFWriter not found");
  }
  EXPECT_EQ(stream.Data(), "kept");
}

}  // namespace
}  // namespace kelvra
