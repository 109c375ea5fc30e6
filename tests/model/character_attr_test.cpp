/*
 * Checks the character attribute set: its starting values, which setters report through OnChange
 * and with what reformat flag, what Assign copies, and the seven sets a text engine creates on
 * construction. Recorder hooks OnChange and logs each call as an Event holding the kinds mask and
 * the reformat flag. A test then compares the whole sequence of notifications against an expected
 * list. All checks go through the public getters, so a setter's effect shows up as the stored
 * value plus the logged events.
 */
#include "model/character_attr.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/rtf_text.h"

namespace kelvra {
namespace {

// One OnChange call: the kinds mask passed and whether the change asked for reformatting. The
// defaulted equality lets whole vectors of events be compared with EXPECT_EQ.
struct Event {
  uint32_t kinds;
  bool reformat;
  bool operator==(const Event&) const = default;
};

struct Recorder {
  std::vector<Event> events;
  // Replaces any handler already on the set. The lambda captures this, so the Recorder must
  // outlive every setter call on the bound set.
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
  // Each event carries a mask with the bit of the set's own kind, here the bookmark bit.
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
  // Trace: bold and hidden report reformat true, and the repeated SetBold adds nothing. Underline,
  // strike-out, text colour and switching its Use flag off each report false. The last
  // SetTextColor with an unchanged colour adds nothing, giving six events from eight calls.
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
  // Double underline also sets Underline to tsTRUE and notifies once. That makes the later
  // Use-flag change count as a visible one.
  a.SetDoubleUnderline(true);
  EXPECT_EQ(a.Underline(), tsTRUE);
  EXPECT_EQ(rec.events.size(), 1u);
  a.SetUseUnderlineColor(false);  // underlined now: event
  EXPECT_EQ(rec.events.size(), 2u);
  // Setting a background colour switches its Use flag on as well and notifies, bringing the count
  // to three.
  a.SetBackgroundColor(clYellow);
  EXPECT_TRUE(a.UseBackgroundColor());
  EXPECT_EQ(rec.events.size(), 3u);

  // Hot colours switch their Use flag and HotStyleIsActive on. Neither these calls nor the hot
  // effect calls below add to the event count.
  a.SetHotTextColor(clBlue);
  a.SetHotTextColor(clBlue);
  EXPECT_TRUE(a.UseHotTextColor());
  EXPECT_TRUE(a.HotStyleIsActive);
  // The effect colour follows from the effect chosen: popup gives clBtnFace, while outline gives
  // the other value checked below.
  a.SetHotEffect(wpeffPopup);
  EXPECT_EQ(a.HotEffectColor(), clBtnFace);
  a.SetHotEffect(wpeffOutline);
  EXPECT_EQ(a.HotEffectColor(), 0x00FFFF);
  EXPECT_EQ(rec.events.size(), 3u);  // hot values never notify
}

TEST(CharacterAttr, AssignCopiesDisplayValues) {
  // src gets values Assign should copy and values it should leave alone, so one Assign shows both
  // sides.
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
  // Assign keeps dst's own kind and raises no OnChange event, although nearly every display value
  // changes.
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
  // The hot effect and its colour stay at their constructed values, like the spell-check flag
  // below.
  EXPECT_EQ(dst.HotEffect(), wpeffNone);
  EXPECT_EQ(dst.HotEffectColor(), 0);
  EXPECT_FALSE(dst.NotUsedForSpellAsYouGo);
}

// The seven sets differ from a new set only in the hidden flag, text colour and underline colour.
// A zero in the table means unused, so the loop derives the Use flags and Underline from the
// colours.
TEST(CharacterAttr, AnEngineStartsWithItsSevenSets) {
  TWPRTFText e;
  struct Expected {
    const TCharacterAttr* set;
    TOneWrtStyle kind;
    bool hidden;
    TColor textColor;      // 0: none, UseTextColor off
    TColor underlineColor; // 0: none, UseUnderlineColor off and no underline
  } sets[] = {
      {e.InsertPointAttr.get(), afsIsInsertpoint, false, clRed, 0},
      {e.HiddenTextAttr.get(), afsHidden, true, 0, 0},
      {e.AutomaticTextAttr.get(), afsAutomatic, false, 0, 0},
      {e.HyperlinkTextAttr.get(), afsHyperLink, false, 0, clBlue},
      {e.ProtectedTextAttr.get(), afsProtected, false, 0, 0},
      {e.BookmarkTextAttr.get(), afsBookmark, false, 0, clGreen},
      {e.FieldObjectTextAttr.get(), afsIsObject, false, 0, 0},
  };
  for (const Expected& x : sets) {
    ASSERT_NE(x.set, nullptr);
    const TCharacterAttr& s = *x.set;
    SCOPED_TRACE(static_cast<int>(x.kind));
    EXPECT_EQ(s.Kind(), x.kind);
    EXPECT_EQ(s.Hidden(), x.hidden);
    EXPECT_EQ(s.TextColor(), x.textColor);
    // A non-zero expected colour implies its Use flag. For the underline colour it also implies
    // Underline tsTRUE, otherwise tsIgnore.
    EXPECT_EQ(s.UseTextColor(), x.textColor != 0);
    EXPECT_EQ(s.UnderlineColor(), x.underlineColor);
    EXPECT_EQ(s.UseUnderlineColor(), x.underlineColor != 0);
    EXPECT_EQ(s.Underline(), x.underlineColor != 0 ? tsTRUE : tsIgnore);
    // Everything else as a new set has it.
    EXPECT_EQ(s.Bold(), tsIgnore);
    EXPECT_EQ(s.Italic(), tsIgnore);
    EXPECT_EQ(s.StrikeOut(), tsIgnore);
    EXPECT_EQ(s.SuperScript(), tsIgnore);
    EXPECT_EQ(s.SubScript(), tsIgnore);
    EXPECT_FALSE(s.DoubleUnderline());
    EXPECT_FALSE(s.UseBackgroundColor());
    EXPECT_EQ(s.BackgroundColor(), 0);
    EXPECT_FALSE(s.HotStyleIsActive);
    EXPECT_EQ(s.HotEffect(), wpeffNone);
    EXPECT_TRUE(s.AlsoUseForPrintout);
  }
}

}  // namespace
}  // namespace kelvra
