#include "layout/line_fitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/records.h"
#include "model/text_header.h"

namespace kelvra {
namespace {

// A paragraph whose characters are all 10 units wide unless a test says otherwise.
struct Text {
  explicit Text(std::string s, int32_t width = 10) : codes(s.begin(), s.end()), flags(s.size()), widths(s.size(), width) {}
  TFitText view() {
    TFitText t;
    t.Codes = codes.data();
    t.Flags = flags.data();
    t.Widths = widths.data();
    t.Count = static_cast<int32_t>(codes.size());
    return t;
  }
  std::vector<uint8_t> codes;
  std::vector<uint32_t> flags;
  std::vector<int32_t> widths;
};

std::vector<std::string> Lines(const Text& text, const std::vector<TLineFit>& fits) {
  std::vector<std::string> out;
  for (const TLineFit& f : fits)
    out.emplace_back(text.codes.begin() + f.Start, text.codes.begin() + f.Start + f.Count);
  return out;
}

std::vector<TLineFit> Fit(Text& text, int32_t available, const TFitRules& rules = {}, const TFitTabs& tabs = {}) {
  TFitText view = text.view();
  const TFitLineGeometry geo{available, 0};
  return FitParagraph(view, geo, geo, rules, tabs, tabs);
}

struct BreakCase {
  const char* name;
  std::string text;
  int32_t available;
  std::vector<std::string> lines;
};

TEST(LineFitting, BreakingTable) {
  const std::vector<BreakCase> cases = {
      // A character is taken only while the width stays below the room.
      {"exact fill breaks before the last character", "abcde", 50, {"abcd", "e"}},
      {"fits with room to spare", "abcd", 50, {"abcd"}},
      // Fewer than two characters before the space: it is no break point, the word is cut.
      {"one-letter word then a long word", "a bbbbbbbbbb", 50, {"a bb", "bbbb", "bbbb"}},
      {"break at the last space", "aaa bbb ccc", 75, {"aaa bbb ", "ccc"}},
      // Spaces may run past the edge; the next word starts the next line.
      {"trailing spaces hang past the edge", "aaa bbb   ccc", 95, {"aaa bbb   ", "ccc"}},
      {"a line-break code ends the line", "ab\ncd", 100, {"ab\n", "cd"}},
      {"a final line-break code adds an empty line", "ab\n", 100, {"ab\n", ""}},
      {"empty text is one empty line", "", 100, {""}},
      {"a word longer than the column is cut", "abcdefghij", 35, {"abc", "def", "ghi", "j"}},
  };
  for (const BreakCase& c : cases) {
    Text text(c.text);
    EXPECT_EQ(Lines(text, Fit(text, c.available)), c.lines) << c.name;
  }
}

TEST(LineFitting, WidthLeavesTheTrailingSpaceOut) {
  Text text("aaa bbb   ccc");
  const auto fits = Fit(text, 95);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0].Width, 70);
  EXPECT_EQ(fits[1].Width, 30);
}

TEST(LineFitting, AtLeastOneCharacterWhenNothingFits) {
  Text text("abc", 40);
  EXPECT_EQ(Lines(text, Fit(text, 16)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LineFitting, NoWordWrapKeepsOneLine) {
  Text text("aaa bbb ccc ddd");
  TFitRules rules;
  rules.NoWordWrap = true;
  EXPECT_EQ(Fit(text, 30, rules).size(), 1u);
}

TEST(LineFitting, KeepBreaksFollowsTheOldLineEnds) {
  Text text("aaaa bbbb cccc");
  TFitRules rules;
  rules.KeepBreaks = true;
  rules.OldLineLengths = {3, 11};
  EXPECT_EQ(Lines(text, Fit(text, 40, rules)), (std::vector<std::string>{"aaa", "a bbbb cccc"}));
}

TEST(LineFitting, HiddenCharactersAddNothing) {
  Text text("abcdef");
  text.flags[1] = text.flags[2] = Bit(afsHidden);
  TFitRules rules;
  rules.HiddenMask = Bit(afsHidden);
  EXPECT_EQ(Lines(text, Fit(text, 50, rules)), (std::vector<std::string>{"abcdef"}));
}

// The 16-bit length and capacity of a line would wrap past 65,535.
TEST(LineFitting, ALineNeverHoldsMoreThanTheLengthFieldTakes) {
  Text text(std::string(140000, 'x'), 1);
  TFitRules rules;
  rules.NoWordWrap = true;
  const auto fits = Fit(text, 100, rules);
  ASSERT_EQ(fits.size(), 3u);
  int32_t total = 0;
  for (const TLineFit& f : fits) {
    EXPECT_LE(f.Count, kMaxLineChars);
    total += f.Count;
  }
  EXPECT_EQ(total, 140000);
}

// ---- tabs ----

struct TabCase {
  const char* name;
  std::string text;
  std::vector<TFitTabStop> stops;
  int32_t defaultWidth;
  bool dontIgnoreInMargin;
  uint8_t decimal;
  int32_t tabIndex;
  int32_t expectedWidth;
  int32_t marginSlack = 0;  // the right margin lies this far beyond the right edge
};

TEST(LineFitting, TabTable) {
  const std::vector<TabCase> cases = {
      {"left stop", "ab\tc", {{100, tkLeft}}, 0, false, '.', 2, 80},
      {"default grid", "ab\tc", {}, 48, false, '.', 2, 28},
      {"default grid at a stop moves on", "abcd\tc", {}, 40, false, '.', 4, 40},
      {"no stop and no grid", "ab\tc", {}, 0, false, '.', 2, 0},
      // A stop beyond the right edge gives the tab no width; or the grid applies.
      {"stop past the edge", "ab\tc", {{300, tkLeft}}, 48, false, '.', 2, 0},
      {"stop past the edge, grid kept", "ab\tc", {{300, tkLeft}}, 48, true, '.', 2, 28},
      {"right stop", "\tabc", {{80, tkRight}}, 0, false, '.', 0, 50},
      {"right stop, text too wide", "ab\tcdefghijk", {{80, tkRight}}, 0, false, '.', 2, 0},
      {"decimal stop", "\t12.50", {{100, tkDecimal}}, 0, false, '.', 0, 80},
      {"decimal stop, document character", "\t1,5", {{100, tkDecimal}}, 0, false, ',', 0, 90},
      {"decimal stop ends at a bracket", "\t(12)", {{100, tkDecimal}}, 0, false, '.', 0, 70},
      {"centre stop", "\tabcd", {{100, tkCenter}}, 0, false, '.', 0, 80},
      {"stops left of x are skipped", "abcde\tx", {{30, tkLeft}, {90, tkLeft}}, 0, false, '.', 5, 40},
      // The right edge keeps two units off the margin: a stop up to the margin still counts.
      {"stop at the margin", "ab\tc", {{202, tkLeft}}, 0, false, '.', 2, 182, 2},
      {"right stop at the margin", "ab\tc", {{202, tkRight}}, 0, false, '.', 2, 172, 2},
      {"stop past the margin", "ab\tc", {{203, tkLeft}}, 0, false, '.', 2, 0, 2},
  };
  for (const TabCase& c : cases) {
    Text text(c.text);
    TFitTabs tabs;
    tabs.Stops = c.stops;
    tabs.DefaultWidth = c.defaultWidth;
    tabs.DontIgnoreTabsInRightMargin = c.dontIgnoreInMargin;
    tabs.DecimalChar = c.decimal;
    tabs.RightLimit = 200;
    tabs.MarginSlack = c.marginSlack;
    Fit(text, 200, {}, tabs);
    EXPECT_EQ(text.widths[static_cast<size_t>(c.tabIndex)], c.expectedWidth) << c.name;
  }
}

// Text a right stop at the margin aligns ends there, past the right edge: it stays on the line,
// even when its last character is narrow.
TEST(LineFitting, TextAlignedAtTheMarginDoesNotWrap) {
  for (int32_t slack : {0, 2}) {
    SCOPED_TRACE(slack);
    Text text("ab\txy.");
    text.widths[5] = 2;
    TFitTabs tabs;
    tabs.Stops = {{200 + slack, tkRight}};
    tabs.RightLimit = 200;
    tabs.MarginSlack = slack;
    const auto fits = Fit(text, 200, {}, tabs);
    EXPECT_EQ(Lines(text, fits), (std::vector<std::string>{"ab\txy."}));
    EXPECT_EQ(text.widths[2], 200 + slack - 22 - 20);
  }
}

// Text after a right, centre or decimal stop (characters 10 units wide, '.' 2) on a line of 200
// units: it stays whole on its line when it ends at or inside the margin, however far the margin
// lies past the right edge (the text width rounds down; a cell's edge lies past its room) and
// however narrow its last character; a centre or decimal stop's text that its alignment would
// carry past the margin (nothing lies beyond it here, as in a cell) ends on its stop instead, as
// a right stop's; text that does not fit there moves to the next line whole; only a word wider
// than the whole line is cut, on a line of its own. After a one-letter first word the text is cut
// where it overflows.
TEST(LineFitting, TextAfterAnAligningStopBreaksOnlyWhereAWordWould) {
  struct Case {
    const char* name;
    std::string text;
    TFitTabStop stop;
    int32_t rightLimit;  // the right edge as the stops reach it
    int32_t slack;       // the margin lies this far past it
    std::vector<std::string> lines;
  };
  const std::string wide(25, 'w');
  const std::vector<Case> cases = {
      {"right stop at a margin past the edge", "ab\txy.", {203, tkRight}, 200, 3, {"ab\txy."}},
      {"right stop at a cell's edge past its room", "ab\txy.", {210, tkRight}, 210, 0, {"ab\txy."}},
      {"decimal stop at the margin", "ab\t1.", {201, tkDecimal}, 200, 3, {"ab\t1."}},
      {"centre stop near the margin", "ab\txy", {192, tkCenter}, 200, 3, {"ab\txy"}},
      {"right stop, the word does not fit", "abcdefghijklmn\tuvwxyzz.", {203, tkRight}, 200, 3,
       {"abcdefghijklmn\t", "uvwxyzz."}},
      {"decimal stop, the decimals would pass the margin", "ab\t12.5", {203, tkDecimal}, 200, 3, {"ab\t12.5"}},
      {"centre stop, the text would pass the margin", "ab\txyz", {196, tkCenter}, 200, 3, {"ab\txyz"}},
      {"right stop, a word wider than the line", "ab\t" + wide, {203, tkRight}, 200, 3,
       {"ab\t" + std::string(18, 'w'), std::string(7, 'w')}},
      {"right stop after a one-letter first word", "a\t" + std::string(20, 'w'), {203, tkRight}, 200, 3,
       {"a\t" + std::string(19, 'w'), "w"}},
  };
  for (const Case& c : cases) {
    Text text(c.text);
    for (size_t i = 0; i < c.text.size(); ++i)
      if (c.text[i] == '.') text.widths[i] = 2;
    TFitTabs tabs;
    tabs.Stops = {c.stop};
    tabs.RightLimit = c.rightLimit;
    tabs.MarginSlack = c.slack;
    EXPECT_EQ(Lines(text, Fit(text, 200, {}, tabs)), c.lines) << c.name;
  }
}

// A centre or decimal stop on the margin (200 units of room, the margin 3 past the edge, the
// sheet's edge 40 past the margin; characters 10 units wide, '.' 2): its text keeps its alignment
// on its line into the margin, up to the sheet's edge, and the line says so to painting; text that
// would pass the sheet's edge (in a cell, the cell's margin) ends on its stop, as a right stop's;
// where that leaves no room it starts right after the text before the tab, and moves to the next
// line whole only where it does not fit there either. A decimal stop aligns its amount, to the
// amount's end: the words after it wrap at the margin.
TEST(LineFitting, CentreAndDecimalTextKeepsItsStopIntoTheMargin) {
  struct Case {
    const char* name;
    std::string text;
    TFitTabStop stop;
    int32_t beyondMargin;
    std::vector<std::string> lines;
    int32_t tabWidth;  // of the first tab; -1: not checked
    bool pastMargin;   // the first line ends in the margin
  };
  const std::vector<Case> cases = {
      {"decimal stop: the decimals in the margin", "ab\t12.50", {203, tkDecimal}, 40, {"ab\t12.50"}, 163, true},
      {"centre stop: centred on it", "ab\twxyz", {203, tkCenter}, 40, {"ab\twxyz"}, 163, true},
      {"a stop set past the margin aligns at the margin", "ab\t12.50", {230, tkDecimal}, 40, {"ab\t12.50"}, 163, true},
      {"in a cell the amount ends on its stop", "ab\t12.50", {198, tkDecimal}, 0, {"ab\t12.50"}, 136, false},
      {"in a cell, the stop on the margin", "ab\t12.50", {203, tkDecimal}, 0, {"ab\t12.50"}, 141, false},
      {"decimals past the sheet's edge end on the stop", "ab\t12.5678", {203, tkDecimal}, 40, {"ab\t12.5678"},
       121, false},
      {"centred text past the sheet's edge ends on the stop", "ab\t" + std::string(10, 'c'), {203, tkCenter}, 40,
       {"ab\t" + std::string(10, 'c')}, 83, false},
      {"no room to end on the stop: the amount starts after the text", "abcdefghij\t1.23456789", {150, tkDecimal},
       0, {"abcdefghij\t1.23456789"}, 0, false},
      {"the words after the amount wrap at the margin", "ab\t12.50 per", {203, tkDecimal}, 40,
       {"ab\t12.50 ", "per"}, 163, true},
      {"a decimal stop within the text as before", "ab\t12.50 cd", {100, tkDecimal}, 40, {"ab\t12.50 cd"}, 60, false},
      {"no room before the stop: the amount starts after the text", "abcdefgh\t123.5", {100, tkDecimal}, 40,
       {"abcdefgh\t123.5"}, 0, false},
      {"no room before the stop on the margin: the amount moves whole", "abcdefghijklmnopqrs\t12.00",
       {203, tkDecimal}, 40, {"abcdefghijklmnopqrs\t", "12.00"}, -1, false},
      {"neither centred within the sheet nor beside: the word moves whole", "abcd\t" + std::string(18, 'w'),
       {203, tkCenter}, 40, {"abcd\t", std::string(18, 'w')}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text text(c.text);
    for (size_t i = 0; i < c.text.size(); ++i)
      if (c.text[i] == '.') text.widths[i] = 2;
    TFitTabs tabs;
    tabs.Stops = {c.stop};
    tabs.RightLimit = 200;
    tabs.MarginSlack = 3;
    tabs.BeyondMargin = c.beyondMargin;
    const std::vector<TLineFit> fits = Fit(text, 200, {}, tabs);
    EXPECT_EQ(Lines(text, fits), c.lines);
    if (c.tabWidth >= 0) {
      EXPECT_EQ(text.widths[c.text.find('\t')], c.tabWidth);
    }
    ASSERT_FALSE(fits.empty());
    EXPECT_EQ((fits[0].Flags & lfAlignedPastMargin) != 0, c.pastMargin);
    for (const TLineFit& f : fits) EXPECT_LE(f.Width, 243) << "within the sheet";
  }
}

TEST(LineFitting, HangingStopServesTheFirstTabOnly) {
  Text text("1.\tab\tc");
  TFitTabs first;
  first.Hanging = 60;
  first.DefaultWidth = 100;
  TFitText view = text.view();
  const TFitLineGeometry geo{500, 0};
  FitParagraph(view, geo, geo, {}, first, first);
  EXPECT_EQ(text.widths[2], 40);   // 20 -> the hanging stop at 60
  EXPECT_EQ(text.widths[5], 20);   // 80 -> the grid at 100
}

TEST(LineFitting, TabInCentredParagraphKeepsItsWidth) {
  Text text("ab\tc");
  text.widths[2] = 7;
  TFitRules rules;
  rules.Align = 1;
  TFitTabs tabs;
  tabs.DefaultWidth = 100;
  Fit(text, 200, rules, tabs);
  EXPECT_EQ(text.widths[2], 7);
}

TEST(LineFitting, TabSwitchesTheRightEdgeOffWhenAsked) {
  Text text("ab\tcdefghijklmnop");
  TFitRules rules;
  rules.IgnoreRightMarginAfterTab = true;
  TFitTabs tabs;
  tabs.DefaultWidth = 30;
  const auto fits = Fit(text, 60, rules, tabs);
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_TRUE(fits[0].Flags & lfPastRightEdge);
}

// ---- justification ----

// Every justified line fills the room exactly: the text without its stretchable spaces plus
// each such space at its new advance (the first Rest one unit more).
void ExpectSpreadFills(const Text& text, const TLineFit& f) {
  int64_t sum = 0;
  int32_t lastVisible = -1;
  for (int32_t i = 0; i < f.Count; ++i)
    if (text.codes[static_cast<size_t>(f.Start + i)] != ' ') lastVisible = i;
  int32_t spaceNo = 0;
  for (int32_t i = 0; i <= lastVisible; ++i) {
    const bool space = text.codes[static_cast<size_t>(f.Start + i)] == ' ';
    if (space && i >= f.JustifyFrom) sum += f.JustifyExtra + (spaceNo++ < f.JustifyRest ? 1 : 0);
    else sum += text.widths[static_cast<size_t>(f.Start + i)];
  }
  EXPECT_EQ(sum, f.Available);
}

TEST(LineFitting, JustifiedLinesFillTheRoomButNotTheLastLine) {
  Text text("aa bb cc dd ee ff gg hh");
  TFitRules rules;
  rules.Align = 3;
  const auto fits = Fit(text, 83, rules);
  ASSERT_GE(fits.size(), 3u);
  for (size_t i = 0; i + 1 < fits.size(); ++i) {
    EXPECT_GT(fits[i].JustifyExtra, 0) << i;
    ExpectSpreadFills(text, fits[i]);
  }
  EXPECT_EQ(fits.back().JustifyExtra, 0);
  EXPECT_EQ(fits.back().JustifyFrom, 0);
  EXPECT_EQ(fits.back().JustifyRest, 0);

  rules.JustifyLastLine = true;
  const auto all = Fit(text, 83, rules);
  EXPECT_GT(all.back().JustifyExtra, 0);
  ExpectSpreadFills(text, all.back());
}

TEST(LineFitting, TwoWordsWithOneSpaceAreJustified) {
  Text text("aa bb cc dd");
  TFitRules rules;
  rules.Align = 3;
  const auto fits = Fit(text, 70, rules);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(Lines(text, fits)[0], "aa bb ");
  EXPECT_EQ(fits[0].JustifyExtra, 30);  // 70 - "aa" - "bb"
  EXPECT_EQ(fits[0].JustifyRest, 0);
  ExpectSpreadFills(text, fits[0]);
}

TEST(LineFitting, JustificationStartsAfterTheLastTab) {
  Text text("a\tb c d e f g");
  TFitRules rules;
  rules.Align = 3;
  TFitTabs tabs;
  tabs.DefaultWidth = 20;
  const auto fits = Fit(text, 75, rules, tabs);
  ASSERT_GE(fits.size(), 2u);
  EXPECT_EQ(fits[0].JustifyFrom, 2);
  ExpectSpreadFills(text, fits[0]);
}

TEST(LineFitting, LineWithoutStretchableSpaceIsNotJustified) {
  Text text("abcdefghij");
  TFitRules rules;
  rules.Align = 3;
  for (const TLineFit& f : Fit(text, 35, rules)) {
    EXPECT_EQ(f.JustifyExtra, 0);
    EXPECT_EQ(f.JustifyRest, 0);
  }
}

TEST(LineFitting, SpreadTable) {
  struct Case {
    int32_t spaces, spaceWidths, available, textWidth, extra, rest;
  };
  const std::vector<Case> cases = {
      {1, 10, 100, 60, 50, 0}, {3, 12, 100, 91, 7, 0}, {3, 12, 101, 91, 7, 1},
      {4, 16, 100, 83, 8, 1},  {2, 10, 50, 80, 0, 0},  {0, 0, 100, 50, 0, 0},
  };
  for (const Case& c : cases) {
    const TJustifySpread s = SpreadSpaces(c.spaces, c.spaceWidths, c.available, c.textWidth);
    EXPECT_EQ(s.Extra, c.extra);
    EXPECT_EQ(s.Rest, c.rest);
    if (c.spaces > 0 && c.textWidth <= c.available) {
      EXPECT_EQ(c.textWidth - c.spaceWidths + s.Extra * c.spaces + s.Rest, c.available);
    }
  }
}

TEST(LineFitting, HyphenationPointBreaksTheWord) {
  Text text("ab cdefghij");
  text.flags[5] = Bit(afsHyphen);  // after "cde"
  TFitRules rules;
  rules.UseHyphenation = true;
  const auto fits = Fit(text, 75, rules);
  ASSERT_GE(fits.size(), 2u);
  EXPECT_EQ(Lines(text, fits)[0], "ab cde");
  EXPECT_TRUE(fits[0].Flags & lfHyphenated);
}

// Right, centre and decimal stops between the margin and the page's edge (set for narrower
// margins) align at the margin. A tab that finds no stop still keeps the words around it apart:
// it takes a quarter of its line height.
TEST(LineFitting, StopsPastTheMarginKeepTheWordsApart) {
  const struct {
    const char* name;
    std::string text;
    TFitTabStop stop;
    int32_t expectedWidth;
  } cases[] = {
      {"right stop inside the page", "ab\tc", {260, tkRight}, 170},
      {"centre stop inside the page", "ab\tcd", {260, tkCenter}, 170},
      {"decimal stop inside the page", "ab\t1.5", {260, tkDecimal}, 170},
      {"right stop at the page's edge", "ab\tc", {300, tkRight}, 170},
      {"right stop past the page", "ab\tc", {301, tkRight}, 4},
      {"left stop inside the page", "ab\tc", {260, tkLeft}, 4},
      {"right stop, text too wide", "ab\tcdefghijk", {80, tkRight}, 4},
  };
  for (const auto& c : cases) {
    Text text(c.text);
    const std::vector<int32_t> heights(c.text.size(), 16);
    TFitTabs tabs;
    tabs.Stops = {c.stop};
    tabs.RightLimit = 200;
    tabs.BeyondMargin = 100;
    TFitText view = text.view();
    view.Heights = heights.data();
    const TFitLineGeometry geo{200, 0};
    FitParagraph(view, geo, geo, {}, tabs, tabs);
    EXPECT_EQ(text.widths[2], c.expectedWidth) << c.name;
  }
}

// A character that stands on a line of its own (a rule) ends the line before it and the line
// after it, wherever the last space was; the line it cut short is not spread.
TEST(LineFitting, CharacterAloneOnItsLineBreaksOnlyAroundItself) {
  for (int32_t available : {1000, 75}) {
    SCOPED_TRACE(available);
    Text text("aaa bbb#ccc ddd");
    const std::vector<int32_t> alone = {7};
    TFitText view = text.view();
    view.AloneOnLine = alone;
    TFitRules rules;
    rules.Align = 3;
    const TFitLineGeometry geo{available, 0};
    const auto fits = FitParagraph(view, geo, geo, rules, {}, {});
    EXPECT_EQ(Lines(text, fits), (std::vector<std::string>{"aaa bbb", "#", "ccc ddd"}));
    ASSERT_EQ(fits.size(), 3u);
    EXPECT_EQ(fits[0].JustifyExtra, 0);
  }
  Text first("#abc");
  const std::vector<int32_t> alone = {0};
  TFitText view = first.view();
  view.AloneOnLine = alone;
  const TFitLineGeometry geo{1000, 0};
  EXPECT_EQ(Lines(first, FitParagraph(view, geo, geo, {}, {}, {})), (std::vector<std::string>{"#", "abc"}));
}

// An inline picture ('#' here, its width given) is a break point on both sides: the word after
// it starts the next line whole wherever the line before the word began; only a word wider than
// the whole line is cut.
TEST(LineFitting, InlinePictureBreaksOnBothSides) {
  struct PictureCase {
    const char* name;
    std::string text;
    int32_t pictureWidth;
    int32_t available;
    std::vector<std::string> lines;
  };
  const std::vector<PictureCase> cases = {
      {"space right after a picture opening the line", "# bravo charlie", 420, 468, {"# ", "bravo charlie"}},
      {"word glued to a picture after a one-letter word", "a #delta", 425, 468, {"a #", "delta"}},
      {"word glued before a picture", "abc#", 45, 60, {"abc", "#"}},
      {"a word wider than the line after a picture is cut", "#abcdefghij", 10, 50, {"#", "abcd", "efgh", "ij"}},
      {"a later space still ends the line", "#ab cdefgh", 10, 70, {"#ab ", "cdefgh"}},
      {"a later space right before the overflow", "#ab cd", 10, 50, {"#ab ", "cd"}},
  };
  for (const PictureCase& c : cases) {
    Text text(c.text);
    std::vector<int32_t> pictures;
    for (size_t i = 0; i < c.text.size(); ++i)
      if (c.text[i] == '#') {
        text.widths[i] = c.pictureWidth;
        pictures.push_back(static_cast<int32_t>(i));
      }
    TFitText view = text.view();
    view.BreakAround = pictures;
    const TFitLineGeometry geo{c.available, 0};
    EXPECT_EQ(Lines(text, FitParagraph(view, geo, geo, {}, {}, {})), c.lines) << c.name;
  }
}

// A picture ('#', 450 units) on a line of 468 units, then a tab to a right, centre or decimal stop
// on the margin: the picture is no one-letter word, so the text after the tab breaks where other
// text breaks (here it moves whole to the next line); only a word wider than a whole line is cut.
// After a letter the one-letter rule stays.
TEST(LineFitting, APictureBeforeAnAligningTabIsNoOneLetterWord) {
  const std::string wide(50, 'w');
  struct Case {
    const char* name;
    std::string text;
    uint8_t kind;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"right stop", "#\tAnnual report 2026", tkRight, {"#\t", "Annual report 2026"}},
      {"centre stop", "#\tAnnual report 2026", tkCenter, {"#\t", "Annual report 2026"}},
      {"decimal stop", "#\tTotal 1,838.75", tkDecimal, {"#\t", "Total 1,838.75"}},
      {"a word wider than a line is cut", "#\t" + wide, tkRight,
       {"#\tww", std::string(46, 'w'), std::string(2, 'w')}},
      {"after a one-letter word", "a\t" + std::string(60, 'w'), tkRight,
       {"a\t" + std::string(46, 'w'), std::string(14, 'w')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text text(c.text);
    std::vector<int32_t> pictures;
    if (c.text[0] == '#') {
      text.widths[0] = 450;
      pictures.push_back(0);
    }
    TFitText view = text.view();
    view.BreakAround = pictures;
    TFitTabs tabs;
    tabs.Stops = {{468, c.kind}};
    tabs.RightLimit = 468;
    tabs.BeyondMargin = 72;
    const TFitLineGeometry geo{468, 0};
    EXPECT_EQ(Lines(text, FitParagraph(view, geo, geo, {}, tabs, tabs)), c.lines);
  }
}

// An object beside the paragraph's top: it takes `width` of every line until `bottom`; each line
// is 10 units tall.
class ObjectBeside final : public TFitIntrusion {
 public:
  ObjectBeside(int32_t width, int32_t bottom) : width_(width), bottom_(bottom) {}
  int32_t Intrusion(int32_t, int32_t) override { return top_ < bottom_ ? width_ : 0; }
  void LineDone(int32_t, int32_t) override { top_ += 10; }
  int32_t Clearance(int32_t, int32_t) override {
    const int32_t down = top_ < bottom_ ? bottom_ - top_ : 0;
    top_ += down;
    return down;
  }

 private:
  int32_t width_, bottom_, top_ = 0;
};

struct ClearanceCase {
  const char* name;
  std::string text;
  int32_t objectWidth;  // of 100 units of room; the object reaches 50 down
  std::vector<std::string> lines;
  std::vector<int32_t> clearances;
};

// Where the room beside an object cannot take the next word, the line passes below the object
// rather than break the word; without an object a word too long for the line is still cut.
TEST(LineFitting, LinesPassBelowAnObjectRatherThanBreakAWord) {
  const std::vector<ClearanceCase> cases = {
      {"words beside, the long one below", "ab cd efghij kl", 60, {"ab ", "cd ", "efghij kl"}, {0, 0, 30}},
      {"no room at all beside", "ab cd", 100, {"ab cd"}, {50}},
      {"room for a letter only", "abc", 95, {"abc"}, {50}},
      {"everything fits beside", "ab cd", 10, {"ab cd"}, {0}},
      {"no object: the word is cut", "abcdefghijkl", 0, {"abcdefghi", "jkl"}, {0, 0}},
  };
  for (const ClearanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Text text(c.text);
    TFitText view = text.view();
    const TFitLineGeometry geo{100, 0};
    ObjectBeside object(c.objectWidth, 50);
    const std::vector<TLineFit> fits = FitParagraph(view, geo, geo, {}, {}, {}, &object);
    EXPECT_EQ(Lines(text, fits), c.lines);
    std::vector<int32_t> clearances;
    for (const TLineFit& f : fits) clearances.push_back(f.Clearance);
    EXPECT_EQ(clearances, c.clearances);
  }
}

}  // namespace
}  // namespace kelvra
