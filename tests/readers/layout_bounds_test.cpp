// Indents giving way to a word that the least room they leave cannot take.
#include <gtest/gtest.h>

#include "model/records.h"
#include "model/text_header.h"
#include "readers/layout_bounds.h"
#include "readers/rtf/rtf_load.h"

namespace kelvra {
namespace {

TEST(LayoutBounds, IndentsGiveWayToAWord) {
  const struct {
    const char* name;
    int16_t left, first, right;
    bool label;
    int32_t needFirst, needRest;
    int16_t wantLeft, wantFirst, wantRight;
  } cases[] = {
      {"the left indent gives", 7760, 0, 0, false, 500, 500, 7260, 0, 0},
      {"the right indent gives what the left lacks", 300, 0, 5000, false, 500, 500, 0, 0, 4800},
      {"a first line of its own start gives alone", 0, 7760, 0, false, 500, 0, 0, 7260, 0},
      {"a hanging first line keeps its hang", 7760, -360, 0, false, 0, 500, 7260, -360, 0},
      {"a first line further in gives more", 6000, 1000, 0, false, 900, 200, 5800, 300, 0},
      {"a label's first line starts with the others", 7760, -360, 0, true, 200, 500, 7260, -360, 0},
      {"an indent into the margin stays", 0, 0, -500, false, 500, 500, 0, 0, -500},
      {"none below 0", 300, 0, 200, false, 1000, 1000, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TParagraph par{};
    par.IndentLeft = c.left;
    par.IndentFirst = c.first;
    par.IndentRight = c.right;
    if (c.label) par.Flags |= pfShowsLabel;
    GiveIndentsWay(par, c.needFirst, c.needRest);
    EXPECT_EQ(par.IndentLeft, c.wantLeft);
    EXPECT_EQ(par.IndentFirst, c.wantFirst);
    EXPECT_EQ(par.IndentRight, c.wantRight);
  }
}

// Indents are bounded against the text of the sheet as laid out: a left indent of 11000 twips
// leaves its text room across landscape letter paper (12960 twips of text), not on the portrait
// sheet (9360), whether or not that is flagged landscape.
TEST(LayoutBounds, IndentsKeepTheRoomOfTheSheetAsLaidOut) {
  const struct {
    const char* page;
    int16_t left;
  } cases[] = {
      {R"(\paperw15840\paperh12240\landscape)", 11000},
      {R"(\paperw15840\paperh12240\lndscpsxn)", 11000},
      {R"(\paperw15840\paperh12240)", 11000},
      {R"(\paperw12240\paperh15840\landscape)", 9360 - kMinTextRoom},
      {R"(\paperw12240\paperh15840)", 9360 - kMinTextRoom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    auto e = LoadRtf(std::string(R"({\rtf1)") + c.page + R"(\margl1440\margr1440\li11000 x\par})");
    ASSERT_TRUE(e->FirstPar);
    EXPECT_EQ(e->FirstPar->IndentLeft, c.left);
  }
}

}  // namespace
}  // namespace kelvra
