#include "model/character_attr.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvra {
namespace {

struct Event {
  uint32_t kinds;
  bool reformat;
  bool operator==(const Event&) const = default;
};

struct Recorder {
  std::vector<Event> events;
  void Bind(TCharacterAttr& a) {
    a.OnChange = [this](uint32_t k, bool r) { events.push_back({k, r}); };
  }
};

TEST(CharacterAttr, ConstructionValues) {
  TCharacterAttr a(afsHyperLink);
  EXPECT_EQ(a.Kind(), afsHyperLink);
  EXPECT_EQ(a.Bold(), tsIgnore);
  EXPECT_EQ(a.TextColor(), 0);
  EXPECT_FALSE(a.UseTextColor());
  EXPECT_FALSE(a.Hidden());
  EXPECT_EQ(a.HotEffect(), wpeffNone);
  EXPECT_TRUE(a.AlsoUseForPrintout);
}

TEST(CharacterAttr, SettersFireOnChangeOnly) {
  TCharacterAttr a(afsBookmark);
  Recorder rec;
  rec.Bind(a);
  const uint32_t kind = 1u << afsBookmark;
  a.SetBold(tsTRUE);
  a.SetBold(tsTRUE);
  a.SetHidden(true);
  a.SetUnderline(tsFALSE);
  a.SetStrikeOut(tsTRUE);
  a.SetTextColor(clRed);
  EXPECT_TRUE(a.UseTextColor());
  a.SetUseTextColor(false);
  a.SetTextColor(clRed);  // unchanged: no event, the Use flag stays off
  EXPECT_FALSE(a.UseTextColor());
  const std::vector<Event> expected = {{kind, true}, {kind, true}, {kind, false}, {kind, false},
                                       {kind, false}, {kind, false}};
  EXPECT_EQ(rec.events, expected);
}

TEST(CharacterAttr, SpecialSetters) {
  TCharacterAttr a(afsHyperLink);
  Recorder rec;
  rec.Bind(a);
  a.SetUseUnderlineColor(true);  // not underlined: stored, no event
  EXPECT_TRUE(a.UseUnderlineColor());
  EXPECT_TRUE(rec.events.empty());
  a.SetDoubleUnderline(true);
  EXPECT_EQ(a.Underline(), tsTRUE);
  EXPECT_EQ(rec.events.size(), 1u);
  a.SetUseUnderlineColor(false);  // underlined now: event
  EXPECT_EQ(rec.events.size(), 2u);
  a.SetBackgroundColor(clYellow);
  EXPECT_TRUE(a.UseBackgroundColor());
  EXPECT_EQ(rec.events.size(), 3u);

  a.SetHotTextColor(clBlue);
  a.SetHotTextColor(clBlue);
  EXPECT_TRUE(a.UseHotTextColor());
  EXPECT_TRUE(a.HotStyleIsActive);
  a.SetHotEffect(wpeffPopup);
  EXPECT_EQ(a.HotEffectColor(), clBtnFace);
  a.SetHotEffect(wpeffOutline);
  EXPECT_EQ(a.HotEffectColor(), 0x00FFFF);
  EXPECT_EQ(rec.events.size(), 3u);  // hot values never notify
}

TEST(CharacterAttr, AssignCopiesDisplayValues) {
  TCharacterAttr src(afsHidden);
  src.SetBold(tsTRUE);
  src.SetItalic(tsFALSE);
  src.SetSuperScript(tsTRUE);
  src.SetUnderlineColor(clGreen);
  src.SetTextColor(clNavy);
  src.SetHotBackgroundColor(clAqua);
  src.SetDoubleUnderline(true);
  src.SetHotEffect(wpeffPopup);
  src.NotUsedForSpellAsYouGo = true;
  src.HotUnderline = tsTRUE;
  src.AlsoUseForPrintout = false;

  TCharacterAttr dst(afsProtected);
  Recorder rec;
  rec.Bind(dst);
  dst.Assign(src);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(dst.Kind(), afsProtected);
  EXPECT_EQ(dst.Bold(), tsTRUE);
  EXPECT_EQ(dst.Italic(), tsFALSE);
  EXPECT_EQ(dst.SuperScript(), tsTRUE);
  EXPECT_EQ(dst.Underline(), tsTRUE);
  EXPECT_EQ(dst.UnderlineColor(), clGreen);
  EXPECT_TRUE(dst.UseUnderlineColor());
  EXPECT_EQ(dst.TextColor(), clNavy);
  EXPECT_EQ(dst.HotBackgroundColor(), clAqua);
  EXPECT_TRUE(dst.UseHotBackgroundColor());
  EXPECT_TRUE(dst.HotStyleIsActive);
  EXPECT_EQ(dst.HotUnderline, tsTRUE);
  EXPECT_FALSE(dst.AlsoUseForPrintout);
  // Not copied.
  EXPECT_FALSE(dst.DoubleUnderline());
  EXPECT_EQ(dst.HotEffect(), wpeffNone);
  EXPECT_EQ(dst.HotEffectColor(), 0);
  EXPECT_FALSE(dst.NotUsedForSpellAsYouGo);
}

TEST(CharacterAttr, EngineSets) {
  TWPCharAttrSets s;
  EXPECT_EQ(s.InsertPointAttr.Kind(), afsIsInsertpoint);
  EXPECT_EQ(s.InsertPointAttr.TextColor(), clRed);
  EXPECT_TRUE(s.InsertPointAttr.UseTextColor());
  EXPECT_TRUE(s.HiddenTextAttr.Hidden());
  EXPECT_EQ(s.HyperlinkTextAttr.UnderlineColor(), clBlue);
  EXPECT_TRUE(s.HyperlinkTextAttr.UseUnderlineColor());
  EXPECT_EQ(s.HyperlinkTextAttr.Underline(), tsTRUE);
  EXPECT_EQ(s.BookmarkTextAttr.UnderlineColor(), clGreen);
  EXPECT_EQ(s.BookmarkTextAttr.Underline(), tsTRUE);
  EXPECT_EQ(s.FieldObjectTextAttr.Kind(), afsIsObject);
  EXPECT_FALSE(s.AutomaticTextAttr.UseTextColor());
  EXPECT_EQ(s.ProtectedTextAttr.Kind(), afsProtected);
}

}  // namespace
}  // namespace kelvra
