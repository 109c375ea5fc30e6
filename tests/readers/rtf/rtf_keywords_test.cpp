/*
 * Checks the RTF keyword table returned by RtfKeywordTable and its lookup FindRtfKeyword. The
 * counts per kind and the table size guard against rows being added or lost, names are checked to
 * be unique and to map back to their own row, lookup is shown to match whole names with case, and
 * a set of rows is compared field by field for Kind, Id, Value and Fixed.
 */
#include "readers/rtf/rtf_keywords.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace kelvra {
namespace {

TEST(RtfKeywords, CountsByKind) {
  std::map<TRtfKeywordKind, int> counts;
  // The four kinds add up to the table size: 8 + 70 + 264 + 1 = 343.
  for (const TRtfKeywordDef& row : RtfKeywordTable()) ++counts[row.Kind];
  // 292 rows of character, destination and property keywords; six for Unicode text, shape
  // pictures, page breaks before paragraphs and footnote marks; ten for the default font,
  // list starts and restarts, left-to-right indents and nested tables; five for the code page
  // and the fonts of character ranges; thirty for border styles and sides that draw nothing.
  EXPECT_EQ(RtfKeywordTable().size(), 343u);
  // Index 291 is the last of the first 292 rows, so this pins where the later groups of rows
  // start.
  EXPECT_EQ(RtfKeywordTable()[291].Name, "wpoutlinebreak");
  EXPECT_EQ(counts[rkCharacter], 8);
  EXPECT_EQ(counts[rkDestination], 70);
  EXPECT_EQ(counts[rkProperty], 264);
  EXPECT_EQ(counts[rkSpecial], 1);
}

// FindRtfKeyword must return the table's own row (compared by address), so a duplicate name would
// fail the set insert and leave one row unreachable by lookup.
TEST(RtfKeywords, NamesAreUniqueShortAndFoundAgain) {
  std::set<std::string_view> names;
  for (const TRtfKeywordDef& row : RtfKeywordTable()) {
    EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
    EXPECT_FALSE(row.Name.empty());
    EXPECT_LE(row.Name.size(), 40u) << row.Name;
    EXPECT_EQ(FindRtfKeyword(row.Name), &row) << row.Name;
  }
}

// Only exact matches count: the prefix "pa", the longer "pars", "Par" and "B" with other case, and
// the empty name all give null.
TEST(RtfKeywords, LookupIsExactAndCaseSensitive) {
  EXPECT_NE(FindRtfKeyword("b"), nullptr);
  EXPECT_EQ(FindRtfKeyword("B"), nullptr);
  EXPECT_EQ(FindRtfKeyword("Par"), nullptr);
  EXPECT_EQ(FindRtfKeyword("pa"), nullptr);
  EXPECT_EQ(FindRtfKeyword("pars"), nullptr);
  EXPECT_EQ(FindRtfKeyword(""), nullptr);
  EXPECT_NE(FindRtfKeyword("u"), nullptr);
  EXPECT_EQ(FindRtfKeyword("U"), nullptr);
}

// One expected row: the fields a table row is compared on.
struct Expected {
  const char* name;
  TRtfKeywordKind kind;
  int32_t id;
  int32_t value;
  bool fixed;
};

// Aliases share a row's Id and Value, e.g. "pghsxn" matches "paperh" with 15480 and "margh"
// matches "headery" with 254; "ldblquote" and "rdblquote" both give 34, "\n" and "\r" both give
// rchSourceLineBreak, and "headerf" holds 'f' as its Value.
TEST(RtfKeywords, TellingRows) {
  const Expected cases[] = {
      {"paperh", rkProperty, rprPaperh, 15480, false},
      {"pghsxn", rkProperty, rprPaperh, 15480, false},
      {"paperw", rkProperty, rprPaperw, 12240, false},
      {"pgwsxn", rkProperty, rprPaperw, 12240, false},
      {"margl", rkProperty, rprMargl, 1800, false},
      {"margr", rkProperty, rprMargr, 1800, false},
      {"margt", rkProperty, rprMargt, 1440, false},
      {"margb", rkProperty, rprMargb, 1440, false},
      {"headery", rkProperty, rprMargh, 254, false},
      {"footery", rkProperty, rprMargf, 254, false},
      {"margh", rkProperty, rprMargh, 254, false},
      {"margf", rkProperty, rprMargf, 254, false},
      {"deftab", rkProperty, rprDeftab, 720, false},
      {"fs", rkProperty, rprFs, 100, false},
      {"picscalex", rkProperty, rprPicscalex, 100, false},
      {"picscaley", rkProperty, rprPicscaley, 100, false},
      {"up", rkProperty, rprUp, 6, false},
      {"dn", rkProperty, rprDn, 6, false},
      {"endash", rkProperty, rprSpecialChar, 5, true},
      {"emdash", rkProperty, rprSpecialChar, 5, true},
      {"_", rkProperty, rprSpecialChar, 5, true},
      {"lquote", rkProperty, rprSpecialChar, 3, true},
      {"emspace", rkProperty, rprSpecialChar, 6, true},
      {"ql", rkProperty, rprAlign, 0, true},
      {"qc", rkProperty, rprAlign, 2, true},
      {"qr", rkProperty, rprAlign, 1, true},
      {"qj", rkProperty, rprAlign, 3, true},
      {"b", rkProperty, rprB, 1, false},
      {"ulnone", rkProperty, rprUl, 0, true},
      {"-", rkProperty, rprOptionalHyphen, 0, false},
      {"ldblquote", rkCharacter, 34, 0, false},
      {"rdblquote", rkCharacter, 34, 0, false},
      {"tab", rkCharacter, 9, 0, false},
      {"line", rkCharacter, rchLine, 0, false},
      {"\\", rkCharacter, 92, 0, false},
      {"\n", rkCharacter, rchSourceLineBreak, 0, false},
      {"\r", rkCharacter, rchSourceLineBreak, 0, false},
      {"*", rkSpecial, rspSkipUnknown, 0, false},
      {"headerf", rkDestination, rdstHeader, 'f', true},
      {"footerr", rkDestination, rdstFooter, 'r', true},
      {"userprops", rkDestination, rdstInfo, 1, true},
      {"staticval", rkDestination, rdstInfoItem, 1000, true},
      {"listtext", rkDestination, rdstNumberText, 0, false},
      {"bin", rkDestination, rdstBin, 0, false},
  };
  for (const Expected& e : cases) {
    const TRtfKeywordDef* row = FindRtfKeyword(e.name);
    // ASSERT stops this case before a null row is dereferenced below.
    ASSERT_NE(row, nullptr) << e.name;
    EXPECT_EQ(row->Kind, e.kind) << e.name;
    EXPECT_EQ(row->Id, e.id) << e.name;
    EXPECT_EQ(row->Value, e.value) << e.name;
    EXPECT_EQ(row->Fixed, e.fixed) << e.name;
  }
}

}  // namespace
}  // namespace kelvra
