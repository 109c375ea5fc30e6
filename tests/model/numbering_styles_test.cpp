#include "model/numbering_styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kelvra {
namespace {

TEST(NumberToText, WritesEachKind) {
  struct Case {
    int32_t number;
    TWPNumberStyle kind;
    const char* text;
  };
  const Case cases[] = {
      {1, wp_a, "a"},          {26, wp_a, "z"},         {27, wp_a, "aa"},       {52, wp_a, "az"},
      {53, wp_a, "ba"},        {702, wp_a, "zz"},       {703, wp_a, "a"},       {728, wp_a, "z"},
      {729, wp_a, "aa"},       {28, wp_lg_a, "AB"},     {0, wp_a, ""},          {-4, wp_lg_a, ""},
      {4, wp_i, "iv"},         {9, wp_i, "ix"},         {14, wp_i, "xiv"},      {40, wp_i, "xxxx"},
      {49, wp_i, "xxxxix"},    {50, wp_i, "l"},         {90, wp_i, "lxxxx"},    {99, wp_i, "lxxxxix"},
      {100, wp_i, ""},         {101, wp_i, "i"},        {14, wp_lg_i, "XIV"},   {-7, wp_i, ""},
      {1, wp_1, "1"},          {65535, wp_1, "65535"},  {3, wp_bullet, ""},     {3, wp_none, ""},
      {3, static_cast<TWPNumberStyle>(99), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberToText(c.number, c.kind), c.text) << c.number << " kind " << int(c.kind);
}

TEST(NumberingStyles, ClearedCollectionHoldsTheEighteenDefaults) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.ResetToDefaults(true);
  ASSERT_EQ(styles.Count(), 18);
  const int32_t numbers[18] = {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(styles.Items(i).Number, numbers[i]);
    EXPECT_EQ(styles.Items(i).Indent, 360);
  }
  const TWPRTFNumberingStyle& bullet = styles.Items(0);
  EXPECT_EQ(bullet.Style, wp_bullet);
  EXPECT_EQ(bullet.TextB, std::string(1, static_cast<char>(108)));
  EXPECT_EQ(bullet.Font, "WingDings");
  EXPECT_EQ(styles.Items(1).FormatNumber(2), "B)");
  EXPECT_EQ(styles.Items(2).FormatNumber(2), "b)");
  EXPECT_EQ(styles.Items(3).FormatNumber(2), "II.");
  EXPECT_EQ(styles.Items(4).FormatNumber(2), "ii.");
  EXPECT_EQ(styles.Items(5).FormatNumber(2), "2.");
  EXPECT_EQ(styles.Items(6).TextB + styles.Items(7).TextB + styles.Items(8).TextB, "pnv");
  EXPECT_EQ(styles.Items(8).Font, "WingDings");
  const char* levels[9] = {"II.", "B.", "2.", "b)", "(ii)", "(b)", "(2)", "(2)", "(2)"};
  for (int level = 1; level <= 9; ++level) {
    const TWPRTFNumberingStyle& s = styles.Items(8 + level);
    EXPECT_EQ(s.Group, 1);
    EXPECT_EQ(s.LevelInGroup, level);
    EXPECT_EQ(s.FormatNumber(2), levels[level - 1]);
  }
  // A second reset gives the same set, not a second copy.
  styles.ResetToDefaults(true);
  EXPECT_EQ(styles.Count(), 18);
}

TEST(NumberingStyles, LockedStylesSurviveAndSuppressTheDefaults) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.ResetToDefaults(true);
  styles.Items(3).Locked = wpClearDoesNotDelete;
  styles.ResetToDefaults(true);
  ASSERT_EQ(styles.Count(), 1);
  EXPECT_EQ(styles.Items(0).Number, 4);
  // Without keeping, the defaults are added around the locked style (style 4 is not made twice).
  styles.ResetToDefaults(false);
  EXPECT_EQ(styles.Count(), 18);
  EXPECT_EQ(styles.FindStyle(4, 0), &styles.Items(0));
}

TEST(NumberingStyles, AssignCopiesEachStyleWithoutTheListIndents) {
  TWPRTFNumberingStyleCollection source(nullptr);
  TWPRTFNumberingStyle& s = source.Add();
  s.Number = 25;
  s.TextB = "(";
  s.TextA = ")";
  s.Font = "Arial";
  s.Size = 12;
  s.Style = wp_lg_i;
  s.Indent = 500;
  s.UsePrev = true;
  s.Group = 1;
  s.LevelInGroup = 3;
  s.Locked = wpClearDoesNotDelete;
  s.IndentLeft = 720;
  s.IndentFirst = -360;
  TWPRTFNumberingStyleCollection copy(nullptr);
  copy.ResetToDefaults(true);
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 1);
  const TWPRTFNumberingStyle& c = copy.Items(0);
  EXPECT_EQ(c.Number, 25);
  EXPECT_EQ(c.FormatNumber(4), "(IV)");
  EXPECT_EQ(c.Font, "Arial");
  EXPECT_EQ(c.Size, 12);
  EXPECT_EQ(c.Indent, 500);
  EXPECT_TRUE(c.UsePrev);
  EXPECT_EQ(c.Group, 1);
  EXPECT_EQ(c.LevelInGroup, 3);
  EXPECT_EQ(c.Locked, wpClearDoesNotDelete);
  // The indents a list level gives its paragraphs are not part of a style's copy.
  EXPECT_EQ(c.IndentLeft, 0);
  EXPECT_EQ(c.IndentFirst, 0);
}

TEST(NumberingStyles, NewStylesTakeTheFirstFreeNumber) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.Add().Number = 7;
  EXPECT_EQ(styles.Add().Number, 20);
  styles.Add().Number = 31;
  EXPECT_EQ(styles.Add().Number, 32);
  styles.Add().Number = INT32_MAX;
  EXPECT_EQ(styles.Add().Number, INT32_MAX);
}

TEST(NumberingStyles, FindOrAddStyleMatchesTheDefinition) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  int32_t n = styles.FindOrAddStyle(wp_1, "", ".", "Arial", 500, 12, false, 0, 0);
  EXPECT_EQ(n, 20);
  EXPECT_EQ(styles.Items(0).Indent, 500);
  // Indent and size 0 match any indent and size; the font ignores case.
  EXPECT_EQ(styles.FindOrAddStyle(wp_1, "", ".", "ARIAL", 0, 0, false, 0, 0), 20);
  // The texts must match exactly, case included.
  EXPECT_EQ(styles.FindOrAddStyle(wp_1, "", ",", "Arial", 0, 0, false, 0, 0), 21);
  EXPECT_EQ(styles.FindOrAddStyle(wp_lg_a, "X", ".", "", 0, 0, false, 0, 0), 22);
  EXPECT_EQ(styles.FindOrAddStyle(wp_lg_a, "x", ".", "", 0, 0, false, 0, 0), 23);
  EXPECT_EQ(styles.FindOrAddStyle(wp_1, "", ".", "Arial", 400, 0, false, 0, 0), 24);
  EXPECT_EQ(styles.Items(4).Size, 0);
  EXPECT_EQ(styles.FindOrAddStyle(wp_1, "", ".", "Arial", 0, 0, true, 1, 2), 25);
}

TEST(NumberingStyles, FindStyleAndGroupLevels) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.ResetToDefaults(true);
  // Style 25 is level 3 of group 1; asked for level 5 it moves to that level of its group.
  EXPECT_EQ(styles.FindStyle(25, 5)->LevelInGroup, 5);
  EXPECT_EQ(styles.FindStyle(25, 0)->LevelInGroup, 3);
  EXPECT_EQ(styles.FindStyle(6, 4)->Number, 6);  // simple lists have no levels
  EXPECT_EQ(styles.FindStyle(-1, 2)->Number, 24);
  EXPECT_EQ(styles.FindStyle(-1, 0)->Number, 23);
  EXPECT_EQ(styles.FindStyle(99, 0), nullptr);

  EXPECT_EQ(styles.FindOrAddGroupLevel(0, 1), nullptr);
  EXPECT_EQ(styles.FindOrAddGroupLevel(1, 0)->LevelInGroup, 9);
  EXPECT_EQ(styles.FindOrAddGroupLevel(1, 0)->Number, 31);
  TWPRTFNumberingStyle* added = styles.FindOrAddGroupLevel(2, 4);
  EXPECT_EQ(added->Number, 32);
  EXPECT_EQ(added->Style, wp_none);
  EXPECT_EQ(styles.FindOrAddGroupLevel(2, 4), added);
  EXPECT_EQ(styles.CacheGroupLevels(2), 1);
  EXPECT_EQ(styles.LevelCache[4], added);
  EXPECT_EQ(styles.CacheGroupLevels(1), 9);
}

TEST(NumberingStyles, LookupsFollowAdditionsRemovalsAndChangesInPlace) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.ResetToDefaults(true);
  std::vector<int32_t> numbers;
  for (int i = 0; i < 2000; ++i)
    numbers.push_back(styles.FindOrAddStyle(wp_1, std::to_string(i), ".", "Arial", 360, 0, false, 0, 0));
  EXPECT_EQ(styles.Count(), 18 + 2000);
  for (int i = 0; i < 2000; i += 97) {
    EXPECT_EQ(styles.FindOrAddStyle(wp_1, std::to_string(i), ".", "ARIAL", 0, 0, false, 0, 0), numbers[i]);
    EXPECT_EQ(styles.FindStyle(numbers[i], 0)->TextB, std::to_string(i));
  }
  EXPECT_EQ(styles.Count(), 18 + 2000);
  // A look changed in place, as the collection is told.
  TWPRTFNumberingStyle* changed = styles.FindStyle(numbers[5], 0);
  changed->TextA = ")";
  styles.StylesChanged();
  EXPECT_EQ(styles.FindOrAddStyle(wp_1, "5", ")", "Arial", 0, 0, false, 0, 0), numbers[5]);
  // A style renumbered in place is noticed by the lookup that meets it.
  changed->Number = 9999;
  EXPECT_EQ(styles.FindStyle(numbers[5], 0), nullptr);
  EXPECT_EQ(styles.FindStyle(9999, 0), changed);
  EXPECT_EQ(styles.Add().Number, 10000);
  // Removed styles are not found.
  ASSERT_EQ(styles.Items(0).Number, 1);
  styles.Delete(0);
  EXPECT_EQ(styles.FindStyle(1, 0), nullptr);
  EXPECT_EQ(styles.FindStyle(2, 0)->Number, 2);
}

// Styles of one look that differ in indent and size: a lookup that gives neither takes the
// first of the look, one that gives either takes the first with it.
TEST(NumberingStyles, FindOrAddStyleTakesTheFirstOfALookByIndentAndSize) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  const int32_t x = styles.FindOrAddStyle(wp_1, "", ".", "Arial", 360, 20, false, 0, 0);
  const int32_t y = styles.FindOrAddStyle(wp_1, "", ".", "Arial", 720, 0, false, 0, 0);
  const int32_t z = styles.FindOrAddStyle(wp_1, "", ".", "Arial", 720, 24, false, 0, 0);
  ASSERT_EQ(styles.Count(), 3);
  struct Case {
    int32_t indent, size, number;
  };
  for (const Case& c : {Case{0, 0, x}, Case{360, 0, x}, Case{0, 20, x}, Case{720, 0, y}, Case{0, 24, z},
                        Case{720, 24, z}, Case{-5, 24, z}})
    EXPECT_EQ(styles.FindOrAddStyle(wp_1, "", ".", "ARIAL", c.indent, c.size, false, 0, 0), c.number)
        << c.indent << " " << c.size;
  EXPECT_EQ(styles.Count(), 3);
  const int32_t added = styles.FindOrAddStyle(wp_1, "", ".", "Arial", 360, 24, false, 0, 0);
  EXPECT_EQ(styles.Count(), 4);
  EXPECT_EQ(styles.FindStyle(added, 0)->Indent, 360);
  EXPECT_EQ(styles.FindStyle(added, 0)->Size, 24);
}

// Fields the lookups are keyed by, changed in place with no word to the collection, before any
// lookup has met the changed style.
TEST(NumberingStyles, LookupsFollowKeyFieldsChangedInPlace) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.ResetToDefaults(true);
  const int32_t a = styles.FindOrAddStyle(wp_1, "", ".", "", 360, 0, false, 0, 0);
  const int32_t b = styles.FindOrAddStyle(wp_1, "", ".", "", 720, 0, false, 0, 0);
  TWPRTFNumberingStyle* first = styles.FindStyle(a, 0);
  TWPRTFNumberingStyle* second = styles.FindStyle(b, 0);

  // A new number is found at once, the old one no more, and Add stays above every number.
  first->Number = 500;
  EXPECT_EQ(styles.FindStyle(500, 0), first);
  EXPECT_EQ(styles.FindStyle(a, 0), nullptr);
  EXPECT_EQ(styles.Add().Number, 501);
  second->Number = 900;
  EXPECT_EQ(styles.Add().Number, 901);
  EXPECT_EQ(styles.FindStyle(900, 0), second);

  // A new indent: the look lookup finds the style under it, and no longer under the old one.
  second->Indent = 1000;
  EXPECT_EQ(styles.FindOrAddStyle(wp_1, "", ".", "", 1000, 0, false, 0, 0), 900);
  const int count = styles.Count();
  EXPECT_NE(styles.FindOrAddStyle(wp_1, "", ".", "", 720, 0, false, 0, 0), 900);
  EXPECT_EQ(styles.Count(), count + 1);

  // Moved into an outline group: the group's lookups and the highest group see it.
  first->Group = 7;
  first->LevelInGroup = 2;
  EXPECT_EQ(styles.HighestGroup(), 7);
  EXPECT_EQ(styles.FindOrAddGroupLevel(7, 2), first);
  EXPECT_EQ(styles.CacheGroupLevels(7), 1);

  // List ids: set in place, then every style of one list renamed at once.
  first->ListId = 42;
  second->ListId = 42;
  EXPECT_TRUE(styles.ListIdUsed(42));
  styles.ChangeListId(42, 43);
  EXPECT_FALSE(styles.ListIdUsed(42));
  EXPECT_TRUE(styles.ListIdUsed(43));
  EXPECT_EQ(first->ListId, 43);
  EXPECT_EQ(second->ListId, 43);
  second->ListId = 0;
  EXPECT_TRUE(styles.ListIdUsed(43));
  first->ListId = 0;
  EXPECT_FALSE(styles.ListIdUsed(43));
}

TEST(NumberingStyles, DisplayName) {
  TWPRTFNumberingStyleCollection styles(nullptr);
  styles.ResetToDefaults(true);
  EXPECT_EQ(styles.Items(5).GetDisplayName(), "6  \"1.\"  <reserved number not locked>");
  styles.Items(9).Locked = wpClearDoesNotDelete;
  EXPECT_EQ(styles.Items(9).GetDisplayName(),
            "23= \"I.\" <in group 1>  I. A. 1. a) (i) (a) (1) (1) (1)");
}

// A paragraph chain built by hand: each paragraph one line of the given text.
class Chain {
 public:
  PTParagraph Add(const std::string& text, int32_t number, uint8_t level = 0) {
    auto par = std::make_unique<TParagraph>();
    auto line = std::make_unique<TLine>();
    texts_.push_back(std::make_unique<uint8_t[]>(text.size() + 1));
    std::copy(text.begin(), text.end(), texts_.back().get());
    line->Text = texts_.back().get();
    line->Len = static_cast<uint16_t>(text.size());
    line->Capacity = static_cast<uint16_t>(text.size() + 1);
    par->FirstLine = line.get();
    par->Number = number;
    par->NumLevel = level;
    if (!pars_.empty()) {
      par->Prev = pars_.back().get();
      pars_.back()->Next = par.get();
    }
    lines_.push_back(std::move(line));
    pars_.push_back(std::move(par));
    return pars_.back().get();
  }
  PTParagraph First() const { return pars_.empty() ? nullptr : pars_.front().get(); }
  std::vector<int> Values() const {
    std::vector<int> v;
    for (const auto& p : pars_) v.push_back(p->NumberValue);
    return v;
  }

 private:
  std::vector<std::unique_ptr<TParagraph>> pars_;
  std::vector<std::unique_ptr<TLine>> lines_;
  std::vector<std::unique_ptr<uint8_t[]>> texts_;
};

class Renumbering : public ::testing::Test {
 protected:
  void SetUp() override { styles.ResetToDefaults(true); }
  std::vector<int> Run(Chain& chain, PTParagraph newEmpty = nullptr) {
    styles.Renumber(chain.First(), newEmpty);
    return chain.Values();
  }
  TWPRTFNumberingStyleCollection styles{nullptr};
};

TEST_F(Renumbering, DifferentSimpleListsInterruptEachOther) {
  Chain chain;
  for (int i = 0; i < 2; ++i) {
    chain.Add("x", 6);
    chain.Add("x", 5);
  }
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(Renumbering, BulletsDoNotInterruptANumberedList) {
  Chain chain;
  for (int i = 0; i < 3; ++i) {
    chain.Add("x", 6);
    chain.Add("x", 1);
  }
  // The numbered list counts on; each numbered paragraph restarts the bullets' own count.
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 1, 2, 1, 3, 1}));
}

TEST_F(Renumbering, UnnumberedParagraphRestartsTheList) {
  Chain chain;
  chain.Add("x", 6);
  chain.Add("x", 6);
  chain.Add("plain", 0);
  chain.Add("x", 6);
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(Renumbering, ManyListsInterruptEachOtherAndLeaveTheirCounters) {
  std::vector<int32_t> lists;
  for (int i = 0; i < 300; ++i) {
    TWPRTFNumberingStyle& s = styles.Add();
    s.Style = wp_1;
    lists.push_back(s.Number);
  }
  Chain chain;
  std::vector<int> expected;
  for (int32_t list : lists) {
    // Two entries, a bullet (which interrupts nothing), the list again: 1, 2, -, 3.
    for (int32_t number : {list, list, int32_t{1}, list}) chain.Add("x", number);
    for (int value : {1, 2, 1, 3}) expected.push_back(value);
  }
  chain.Add("x", lists[0]);  // interrupted by every other list since
  chain.Add("x", lists[0]);
  chain.Add("x", lists[5])->NumberStart = 7;
  chain.Add("plain", 0);
  chain.Add("x", lists[5]);
  for (int value : {1, 2, 7, 0, 1}) expected.push_back(value);
  EXPECT_EQ(Run(chain), expected);
  // Only the list that counted last keeps its count; every other was reset.
  for (size_t i = 0; i < lists.size(); ++i)
    EXPECT_EQ(styles.FindStyle(lists[i], 0)->Counter, i == 5 ? 1 : 0) << i;
  EXPECT_EQ(styles.FindStyle(1, 0)->Counter, 0);
}

TEST_F(Renumbering, NumberStartSetsTheCount) {
  Chain chain;
  chain.Add("x", 6);
  chain.Add("x", 6)->NumberStart = 5;
  chain.Add("x", 6);
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 5, 6}));
}

TEST_F(Renumbering, EmptyParagraphCountsOnlyAsTheNewEmptyOne) {
  Chain chain;
  chain.Add("x", 6);
  PTParagraph empty = chain.Add("", 6);
  chain.Add("x", 6);
  empty->NumberValue = 77;
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 77, 2}));
  EXPECT_EQ(Run(chain, empty), (std::vector<int>{1, 2, 3}));
}

TEST_F(Renumbering, OutlineLevelsRestartDeeperLevels) {
  Chain chain;
  chain.Add("x", 23, 1);
  chain.Add("x", 23, 2);
  chain.Add("x", 23, 2);
  chain.Add("x", 23, 1);
  chain.Add("x", 23, 2);
  chain.Add("", 23, 1);  // no text: not counted
  chain.Add("x", 23, 3);
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 1, 2, 2, 1, 0, 1}));
}

TEST_F(Renumbering, RestartFlagStartsTheGroupAgain) {
  Chain chain;
  chain.Add("x", 23, 1);
  chain.Add("x", 23, 1);
  chain.Add("x", 23, 1)->Flags |= pfRestartNumbering;
  chain.Add("x", 23, 1)->NumberStart = 9;  // not consulted in a group
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(Renumbering, MissingStyleCountsOnItsOwnAndShowsADot) {
  Chain chain;
  chain.Add("x", 99);
  chain.Add("plain", 0);
  PTParagraph second = chain.Add("x", 98);
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 0, 2}));
  TWPRTFNumberingStyle* style = &styles.Items(0);
  std::string text;
  styles.NumberText(*second, style, text);
  EXPECT_EQ(style, nullptr);
  EXPECT_EQ(text, "2.");
}

TEST_F(Renumbering, StylesOutsideTheLevelTableCountOnTheirOwn) {
  TWPRTFNumberingStyle& negative = styles.Add();
  negative.Group = -3;
  negative.LevelInGroup = 1;
  negative.Style = wp_1;
  TWPRTFNumberingStyle& deep = styles.Add();
  deep.Group = 1;
  deep.LevelInGroup = 12;
  deep.Style = wp_1;
  TWPRTFNumberingStyle& huge = styles.Add();
  huge.Group = INT32_MAX;
  huge.LevelInGroup = 2;
  huge.Style = wp_1;
  Chain chain;
  chain.Add("x", 23, 1);
  chain.Add("x", negative.Number);
  chain.Add("x", deep.Number);
  chain.Add("x", negative.Number);
  chain.Add("x", deep.Number);
  chain.Add("x", huge.Number, 2);
  chain.Add("x", 23, 1);
  EXPECT_EQ(Run(chain), (std::vector<int>{1, 1, 1, 2, 2, 1, 2}));
}

TEST_F(Renumbering, ParentLevelsPrefixWithUsePrev) {
  styles.FindStyle(-1, 3)->UsePrev = true;
  Chain chain;
  chain.Add("x", 23, 1);
  chain.Add("x", 23, 2);
  PTParagraph third = chain.Add("x", 23, 3);
  Run(chain);
  TWPRTFNumberingStyle* style = nullptr;
  std::string text;
  styles.NumberText(*third, style, text);
  EXPECT_EQ(text, "I.A.1.");
  EXPECT_EQ(style, styles.FindStyle(-1, 3));
}

TEST_F(Renumbering, DecimalLevelsReadAsOneNumber) {
  TWPRTFNumberingStyleCollection own(nullptr);
  for (int level = 1; level <= 3; ++level) {
    TWPRTFNumberingStyle* s = own.FindOrAddGroupLevel(4, level);
    s->Style = wp_1;
    s->TextA = ".";
    s->UsePrev = true;
  }
  const int32_t n = own.Items(0).Number;
  Chain chain;
  chain.Add("x", n, 1);
  chain.Add("x", n, 2);
  chain.Add("x", n, 1);
  chain.Add("x", n, 2);
  chain.Add("x", n, 2);
  chain.Add("plain", 0);
  PTParagraph last = chain.Add("x", n, 3);
  own.Renumber(chain.First(), nullptr);
  TWPRTFNumberingStyle* style = nullptr;
  std::string text;
  own.NumberText(*last, style, text);
  EXPECT_EQ(text, "2.2.1.");
  own.NumberText(*chain.First(), style, text);
  EXPECT_EQ(text, "1.");
  std::string none;
  own.NumberText(*chain.First()->Next->Next->Next->Next->Next, style, none);
  EXPECT_EQ(none, "");
  EXPECT_EQ(style, nullptr);
}

// An outline group for the parent-number tests: decimal levels 1, 2, 3 and 5 (none at 4), each
// prefixed by its parents; a second style at level 2 that is not the group's; and a one-level
// group of its own (roman) that interrupts it.
class ParentNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int level : {1, 2, 3, 5}) {
      TWPRTFNumberingStyle* s = styles.FindOrAddGroupLevel(4, level);
      s->Style = wp_1;
      s->TextA = ".";
      s->UsePrev = true;
    }
    TWPRTFNumberingStyle& second = styles.Add();
    second.Group = 4;
    second.LevelInGroup = 2;
    second.Style = wp_a;
    second.TextA = ")";
    second.UsePrev = true;
    TWPRTFNumberingStyle* other = styles.FindOrAddGroupLevel(5, 1);
    other->Style = wp_lg_i;
    other->TextA = ".";
    group4 = styles.Items(0).Number;
    secondAt2 = second.Number;
    group5 = other->Number;
  }

  // Builds a chain from tokens: "N" level N of the group, "rN" with the restart flag, "hN" hidden,
  // "cN" in a table cell, "eN" empty (not counted), "dN" the second style, "fN" the other group,
  // "0" unnumbered; with padding, 70 unnumbered paragraphs follow each, so that every parent
  // lies far back. Returns the numbered-or-not paragraphs of the tokens.
  std::vector<PTParagraph> Build(Chain& chain, const std::string& tokens, bool padded) {
    std::vector<PTParagraph> pars;
    std::istringstream in(tokens);
    for (std::string t; in >> t;) {
      const char kind = std::isdigit(static_cast<unsigned char>(t[0])) ? ' ' : t[0];
      const int level = std::stoi(kind == ' ' ? t : t.substr(1));
      const int32_t number = level == 0 ? 0 : kind == 'd' ? secondAt2 : kind == 'f' ? group5 : group4;
      PTParagraph par = chain.Add(kind == 'e' ? "" : "x", number, static_cast<uint8_t>(level));
      if (kind == 'r') par->Flags |= pfRestartNumbering;
      if (kind == 'h') par->Flags |= pfHidden | pfOutlineHidden;
      if (kind == 'c') par->Flags |= pfTableCell | pfCellHasNext;
      pars.push_back(par);
      if (padded)
        for (int i = 0; i < 70; ++i) chain.Add("plain", 0);
    }
    return pars;
  }

  std::string Text(const TParagraph& par) {
    TWPRTFNumberingStyle* style = nullptr;
    std::string text;
    styles.NumberText(par, style, text);
    return text.empty() ? "-" : text;
  }

  TWPRTFNumberingStyleCollection styles{nullptr};
  int32_t group4 = 0, secondAt2 = 0, group5 = 0;
};

TEST_F(ParentNumbers, TextsOfTrickyShapesInAnyOrder) {
  struct Case {
    const char* tokens;
    const char* texts;
  };
  const Case cases[] = {
      // Levels without a parent show only the parents there are.
      {"2 2 3 3 2", "1. 2. 2.1. 2.2. 3."},
      {"r1 3 3", "1. 1.1. 1.2."},
      // The restart flag starts the group again.
      {"1 2 r1 2 3", "1. 1.1. 1. 1.1. 1.1.1."},
      // Mixed levels; level 4 has no style, so level 5 takes its parents from level 3 up.
      {"1 3 5 2 5 1 5", "1. 1.1. 1.1.1. 1.1. 1.1.1. 2. 2.1."},
      // Hidden paragraphs and table cells count and give their numbers like any other.
      {"1 h2 c2 c3 2", "1. 1.1. 1.2. 1.2.1. 1.3."},
      // Another group's paragraph at a higher level hides the parents below its level.
      {"1 2 f1 3 2", "1. 1.1. I. 1.1. 1.2."},
      // An empty paragraph keeps the number it had (none yet); unnumbered ones end nothing.
      {"1 0 e2 2", "1. - 1.0. 1.1."},
      // A paragraph of a style that is not the group's level gives no number as a parent.
      {"1 d2 3", "1. 1.a) 1.1."},
  };
  for (const Case& c : cases) {
    for (bool padded : {false, true}) {
      Chain chain;
      const std::vector<PTParagraph> pars = Build(chain, c.tokens, padded);
      styles.Renumber(chain.First(), nullptr);
      std::string forward, backward;
      for (PTParagraph par : pars) forward += (forward.empty() ? "" : " ") + Text(*par);
      for (auto it = pars.rbegin(); it != pars.rend(); ++it)
        backward = Text(**it) + (backward.empty() ? "" : " ") + backward;
      EXPECT_EQ(forward, c.texts) << c.tokens << (padded ? " padded" : "");
      EXPECT_EQ(backward, c.texts) << c.tokens << (padded ? " padded, backwards" : " backwards");
    }
  }
}

TEST_F(ParentNumbers, AGroupThatLosesALevelIsReadAfresh) {
  Chain chain;
  const std::vector<PTParagraph> pars = Build(chain, "1 3 2 5", true);
  styles.Renumber(chain.First(), nullptr);
  EXPECT_EQ(Text(*pars[3]), "1.1.1.");
  // The group loses level 2: the level-2 paragraph now stops the walk without giving its number.
  styles.FindOrAddGroupLevel(4, 2)->LevelInGroup = 7;
  styles.FindStyle(secondAt2, 0)->LevelInGroup = 8;
  EXPECT_EQ(Text(*pars[3]), "1.1.");
}

// The walk as written: back from the paragraph to the nearest paragraph of each parent level.
std::string WalkedText(TWPRTFNumberingStyleCollection& styles, const TParagraph& par) {
  TWPRTFNumberingStyle* style = styles.GetStyleOfParagraph(par);
  if (par.Number == 0 || !style) return par.Number == 0 ? "" : std::to_string(par.NumberValue) + ".";
  std::string text = style->FormatNumber(par.NumberValue);
  if (style->Group == 0 || !style->UsePrev || par.NumLevel < 2 || par.NumLevel > 9) return text;
  styles.CacheGroupLevels(style->Group);
  const auto& cache = styles.LevelCache;
  const auto inCache = [&](int32_t number) {
    return std::any_of(cache.begin() + 1, cache.end(), [&](auto* s) { return s && s->Number == number; });
  };
  int32_t w = par.NumLevel - 1;
  for (const TParagraph* p = &par; p && w > 0;) {
    if (!cache[w]) {
      --w;
      continue;
    }
    if (p->Number != 0 && p->NumLevel >= 1 && p->NumLevel <= w) {
      w = p->NumLevel;
      if (cache[w] && inCache(p->Number)) text = cache[w--]->FormatNumber(p->NumberValue) + text;
    }
    p = p->Prev;
  }
  return text;
}

TEST_F(ParentNumbers, LongDocumentsGiveTheTextsOfTheWalk) {
  // Long stretches without a level 1 or 2 paragraph, other groups and unnumbered paragraphs
  // between, asked for in document order, backwards, at random and again after renumbering.
  std::mt19937 random(7);
  Chain chain;
  std::vector<PTParagraph> pars;
  for (int stretch = 0; stretch < 12; ++stretch) {
    const int top = 1 + static_cast<int>(random() % 4);  // the highest level of this stretch
    const int length = 20 + static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) {
      const unsigned roll = random() % 20;
      const int level = top + static_cast<int>(random() % 3);
      const int32_t number = roll == 0 ? 0 : roll == 1 ? group5 : roll == 2 ? secondAt2 : group4;
      pars.push_back(chain.Add(roll == 3 ? "" : "x", number, static_cast<uint8_t>(std::min(level, 9))));
      if (roll == 4) pars.back()->Flags |= pfRestartNumbering;
    }
  }
  auto check = [&](const std::vector<PTParagraph>& order, const char* how) {
    int wrong = 0;
    for (PTParagraph par : order)
      if (Text(*par) != (WalkedText(styles, *par).empty() ? "-" : WalkedText(styles, *par)) && ++wrong < 5)
        ADD_FAILURE() << how << " paragraph " << (std::find(pars.begin(), pars.end(), par) - pars.begin());
  };
  styles.Renumber(chain.First(), nullptr);
  check(pars, "forward");
  check(std::vector<PTParagraph>(pars.rbegin(), pars.rend()), "backward");
  std::vector<PTParagraph> shuffled = pars;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  check(shuffled, "shuffled");
  // The group's level 3 moves to level 7: the group's levels are read afresh.
  TWPRTFNumberingStyle* third = styles.FindOrAddGroupLevel(4, 3);
  third->LevelInGroup = 7;
  check(shuffled, "restyled");
  third->LevelInGroup = 3;
  // Levels change, the pass runs again: nothing remembered from before may show.
  for (size_t i = 0; i < pars.size(); i += 7) pars[i]->NumLevel = static_cast<uint8_t>(1 + i % 5);
  styles.Renumber(chain.First(), nullptr);
  check(shuffled, "renumbered");
}

TEST(OutlineLevels, UpAndDown) {
  TParagraph par{};
  OutlineLevelUp(par);
  EXPECT_EQ(par.Level, 0);
  EXPECT_TRUE(par.Flags & pfNeedReformat);
  OutlineLevelDown(par);
  OutlineLevelDown(par);
  EXPECT_EQ(par.Level, -2);
  OutlineLevelUp(par);
  EXPECT_EQ(par.Level, -1);
}

TEST(OutlineLevels, CollapsedParagraphHidesDeeperOnes) {
  Chain chain;
  const int levels[] = {0, -1, -2, -3, -2, -1, -2, 0, -1};
  std::vector<PTParagraph> pars;
  for (int level : levels) {
    pars.push_back(chain.Add("x", 0));
    pars.back()->Level = level;
  }
  pars[1]->Flags |= pfOutlineCollapsed;
  pars[3]->Flags |= pfOutlineCollapsed;  // hidden itself: no effect
  pars[8]->Flags |= pfOutlineHidden;     // stale flag, cleared
  ApplyOutlineVisibility(chain.First());
  const bool hidden[] = {false, false, true, true, true, false, false, false, false};
  for (size_t i = 0; i < pars.size(); ++i)
    EXPECT_EQ((pars[i]->Flags & pfOutlineHidden) != 0, hidden[i]) << i;
}

}  // namespace
}  // namespace kelvra
