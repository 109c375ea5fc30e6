#pragma once
// The width-fitting core of the line breaker: given a paragraph's characters with their measured
// widths, decide where each laid-out line ends, how wide its tabs are and how its spaces stretch
// when the paragraph is justified. It calls no font code and knows no store records, so it is
// tested with tables of widths; the engine's FormatParagraph feeds it and builds the lines.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvra {

// A laid-out line holds at most this many characters: its length and capacity (length + 4) are
// 16-bit fields.
constexpr int32_t kMaxLineChars = 65531;

// One tab stop the paragraph uses, in the tab coordinates below.
struct TFitTabStop {
  int32_t Position;
  uint8_t Kind;  // 0 left, 1 right, 2 centre, 3 decimal, 4 left
};

// Tab stops in "tab coordinates": distances from the paragraph's left edge, indents included,
// so a line's x is its start indent plus the width taken so far.
struct TFitTabs {
  std::vector<TFitTabStop> Stops;  // sorted by position; entries with position 0 are skipped
  int32_t DefaultWidth = 0;        // the default grid; 0 = none
  int32_t Hanging = -1;            // the hanging stop of a first line with a negative first indent
  int32_t RightLimit = 0x3FFFFFFF; // right edge minus the right indent
  // How far the page's right margin lies beyond the right edge (the text width keeps two screen
  // pixels off the margin, and rounds to whole units): a stop up to the margin still counts, and
  // text a right, centre or decimal stop aligns there does not wrap.
  int32_t MarginSlack = 0;
  // How far the page's edge lies beyond the margin (the right margin and the right indent; 0 in a
  // table cell): a right, centre or decimal stop between the margin and the page's edge, set for
  // a wider text area than this one (a document that left its margins to the reader's defaults),
  // aligns at the margin instead, so its text stays on the page and apart from the text before
  // the tab. Text a centre or decimal stop aligns may pass the margin by up to this much (an
  // amount's decimals); text that would pass it further ends on the margin (see Limit).
  int32_t BeyondMargin = 0;
  bool DontIgnoreTabsInRightMargin = false;
  uint8_t DecimalChar = '.';

  // The margin as tab stops reach it: a right, centre or decimal stop stands at most here, and
  // the text such a stop aligns may end anywhere up to here (past it, see Limit).
  int64_t Margin() const { return int64_t{RightLimit} + MarginSlack; }
  // How far text a centre or decimal stop aligns may reach: the sheet's edge (in a cell, the
  // cell's margin).
  int64_t Limit() const { return Margin() + std::max(BeyondMargin, 0); }
};

// The paragraph's characters; Widths of tabs are written by the breaker.
struct TFitText {
  const uint8_t* Codes = nullptr;
  const uint32_t* Flags = nullptr;  // TAttr flags; nullptr without attributes
  int32_t* Widths = nullptr;
  const int32_t* Heights = nullptr; // nullptr: every character counts as height 1
  int32_t Count = 0;
  // Ascending indices of the characters that stand on a line of their own (a rule): the line
  // ends just before and just after each, whatever room is left.
  std::span<const int32_t> AloneOnLine;
  // Ascending indices of inline pictures: a line may end just before and just after each, so
  // that the word next to a picture moves to the next line whole rather than being cut.
  std::span<const int32_t> BreakAround;
};

// The horizontal room of one line.
struct TFitLineGeometry {
  int32_t Available = 16;  // right - start - border insets
  int32_t TabOrigin = 0;   // x of the line's first character in tab coordinates
};

// Called with the tallest character height of the line so far; answers the width that anchored
// objects take from the line (left intrusion plus right reduction). Only consulted when set.
// LineDone tells it where each line ended (its tallest character), before the next line is
// fitted: the next line's band starts below it. Clearance is asked when the room an object
// leaves cannot take the line's next word: it moves the line down to the nearest bottom of the
// objects beside it and answers by how much (0 when no object takes room there), so that no word
// is broken because of an object.
class TFitIntrusion {
 public:
  virtual ~TFitIntrusion() = default;
  virtual int32_t Intrusion(int32_t lineIndex, int32_t tallest) = 0;
  // Asked before each line after the first is fitted, with the index of its first character:
  // true ends the fitting there (the lines so far are the result; the rest of the text is left).
  virtual bool StopBefore(int32_t /*lineIndex*/, int32_t /*start*/) { return false; }
  virtual void LineDone(int32_t /*lineIndex*/, int32_t /*tallest*/) {}
  virtual int32_t Clearance(int32_t /*lineIndex*/, int32_t /*tallest*/) { return 0; }
};

struct TFitRules {
  uint8_t Align = 0;                  // 0 left, 1 centre, 2 right, 3 justified
  bool JustifyLastLine = false;       // paragraph flag 0x10
  bool NoWordWrap = false;            // paragraph flag 0x100: unlimited allowance
  bool IgnoreRightMarginAfterTab = false;
  bool NoWordWrapAtSpace = false;
  bool UseHyphenation = false;
  // With UseHyphenation: asked for the hyphenation points of the word a line overflows in (the
  // word from the line's last break point on). points holds the point found in the text, if
  // any, and receives the host's: 0-based indexes in the word after which it may break.
  std::function<void(std::string_view word, std::vector<int32_t>& points)> Hyphenate;
  bool DBCS = false;
  // Keep-breaks mode: lines end where the old lines ended (lengths in order).
  bool KeepBreaks = false;
  std::vector<int32_t> OldLineLengths;
  uint32_t HiddenMask = 0;            // characters with these flags are taken but add nothing
};

// The result for one laid-out line.
struct TLineFit {
  int32_t Start = 0;
  int32_t Count = 0;         // characters of the line (a line-break code included)
  int32_t Width = 0;         // width of the text, trailing space at a break not counted
  int32_t Available = 0;     // the room the line had (intrusion taken off)
  int32_t JustifyFrom = 0;
  int32_t JustifyExtra = 0;  // full advance of every stretchable space; 0 = not justified
  int32_t JustifyRest = 0;
  int32_t Tallest = 0;
  int32_t Clearance = 0;     // how far the line moved down to pass below objects beside it
  uint32_t Flags = 0;        // lfHyphenated, lfPastRightEdge, lfAlignedPastMargin
};

// Breaks the whole text into lines (up to where the intrusion's StopBefore ends it). first is the
// geometry of the first line, rest that of every further one. A text ending in a line-break code
// gets one more empty line. An empty text gives one empty line.
std::vector<TLineFit> FitParagraph(TFitText& text, const TFitLineGeometry& first, const TFitLineGeometry& rest,
                                   const TFitRules& rules, const TFitTabs& firstTabs, const TFitTabs& restTabs,
                                   TFitIntrusion* intrusion = nullptr);

// What the search for a tab's stop found besides the stop's x.
struct TTabFound {
  bool RightPending = false;  // a right or decimal stop (the engine's right-tab switch)
  // A right, centre or decimal stop had room for the text after the tab and set it against
  // itself: that text may end anywhere up to Reach.
  bool Aligns = false;
  // In tab coordinates: the margin (TFitTabs::Margin), or, where a centre or decimal stop carries
  // its text into the margin, where that text ends.
  int64_t Reach = 0;
};

// The next tab stop right of x for the tab at index (the characters after it decide right,
// decimal and centre stops); 0 when there is none. firstTabOnLine tells whether no tab precedes
// index on its line (the hanging stop serves the first tab only); pastRightEdge is the line's
// flag 0x40.
int32_t NextTabStop(const TFitText& text, const TFitTabs& tabs, int32_t x, int32_t index, bool firstTabOnLine,
                    bool pastRightEdge, TTabFound& found);

// Whether a line whose text ends at end (tab coordinates), its last tab having found found, holds
// text a centre or decimal stop carried into the margin: painting draws it there
// (lfAlignedPastMargin).
bool AlignedPastMargin(const TFitTabs& tabs, const TTabFound& found, int64_t end);

// The width of a tab at x whose stop NextTabStop answered. A tab that finds no stop right of x
// (none at all, or text too wide for a right stop) still keeps the text before it apart from the
// text after it: it takes a quarter of its line height, about a space.
int32_t TabWidth(int32_t stop, int32_t x, int32_t height);

// The stretch of a justified line: with n stretchable spaces of total width spaceWidths, a text
// of width textWidth (spaces included) and the room available, the full advance of every space
// and the number of spaces that get one unit more. The spread always adds up to the room when the
// text is narrower than it.
struct TJustifySpread {
  int32_t Extra = 0;
  int32_t Rest = 0;
};
TJustifySpread SpreadSpaces(int32_t spaces, int32_t spaceWidths, int32_t available, int32_t textWidth);

}  // namespace kelvra
