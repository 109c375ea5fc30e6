// The width-fitting core of the line breaker. Everything here works on plain arrays of codes,
// flags and widths: the engine's FormatParagraph copies a paragraph's characters in, and the
// tests feed tables of widths.
#include "layout/line_fitting.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "model/records.h"
#include "model/text_header.h"

namespace kelvra {

namespace {

constexpr uint8_t kSpace = 32;
constexpr uint8_t kNoBreakSpace = 160;
constexpr uint8_t kInsertPointClose = 187;
constexpr int32_t kNoTabResult = -1000;

uint32_t FlagsAt(const TFitText& text, int32_t i) { return text.Flags ? text.Flags[i] : 0; }

bool StandsAlone(const TFitText& text, int32_t i) {
  return std::binary_search(text.AloneOnLine.begin(), text.AloneOnLine.end(), i);
}

bool BreaksAround(const TFitText& text, int32_t i) {
  return !text.BreakAround.empty() && std::binary_search(text.BreakAround.begin(), text.BreakAround.end(), i);
}

bool IsDecimalEnd(uint8_t c, uint8_t decimal) {
  return c == decimal || c == ')' || c == ']' || c == '}' || c == '>';
}

// A closing insert-point marker that the host sized itself stands in for the tab after it.
bool IsMarkerBeforeTab(const TFitText& text, int32_t i) {
  return text.Codes[i] == kInsertPointClose && (FlagsAt(text, i) & Bit(afsUserdefined)) && i + 1 < text.Count &&
         text.Codes[i + 1] == TextCodeTab;
}

int32_t PositiveMod(int64_t a, int32_t d) {
  const int64_t m = a % d;
  return static_cast<int32_t>(m < 0 ? m + d : m);
}

// Where the text a centre or decimal stop at s aligns to start at start (tab coordinates) stands,
// width being what the stop aligns (a centre stop's text, a decimal stop's amount to its word's
// end): as far as its alignment carries it, into the margin up to the limit past it (never past
// the sheet's edge); text that would pass the limit ends on the stop, as a right stop's text; and
// where that leaves it no room either, it starts right after the text before the tab, as after a
// right stop with no room, and breaks like other text.
int32_t HoldWithinLimit(const TFitTabs& tabs, int64_t x, int64_t s, int64_t start, int64_t width, TTabFound& found) {
  if (start + width <= tabs.Limit()) {
    found.Aligns = true;
    found.Reach = std::max(found.Reach, start + width);
    return static_cast<int32_t>(start);
  }
  if (s - width < x) return 2;
  found.Aligns = true;
  return static_cast<int32_t>(s - width);
}

int32_t TabStopPosition(const TFitText& text, const TFitTabs& tabs, const TFitTabStop& stop, int32_t x,
                        int32_t index, bool pastRightEdge, TTabFound& found) {
  int32_t s = stop.Position;
  const int64_t margin = tabs.Margin();
  if (!pastRightEdge && s > margin) {
    const bool aligning = stop.Kind == tkRight || stop.Kind == tkDecimal || stop.Kind == tkCenter;
    if (!aligning || s > tabs.Limit()) return tabs.DontIgnoreTabsInRightMargin ? kNoTabResult : x;
    s = static_cast<int32_t>(margin);
  }
  found.Reach = margin;
  switch (stop.Kind) {
    case tkRight:
    case tkDecimal: {
      found.RightPending = true;
      int64_t sum = 0;
      const int64_t room = static_cast<int64_t>(s) - x;
      int32_t j = index + 1;
      for (; j < text.Count; ++j) {
        const uint8_t c = text.Codes[j];
        if (c == 0 || c == TextCodeTab || c == TextCodeLineBreak) break;
        if (stop.Kind == tkDecimal && IsDecimalEnd(c, tabs.DecimalChar)) break;
        sum += text.Widths[j];
        // Text wider than the room to the stop: the tab takes no room at all.
        if (sum > room) return 2;
      }
      if (stop.Kind == tkRight || pastRightEdge) {
        found.Aligns = true;
        return static_cast<int32_t>(s - sum);
      }
      // The amount goes on past its decimal character to its word's end.
      int64_t width = sum;
      for (; j < text.Count && width <= tabs.Limit() - x; ++j) {
        const uint8_t c = text.Codes[j];
        if (c == 0 || c == kSpace || c == TextCodeTab || c == TextCodeLineBreak) break;
        width += text.Widths[j];
      }
      return HoldWithinLimit(tabs, x, s, s - sum, width, found);
    }
    case tkCenter: {
      int64_t sum = 0;
      const int64_t room = 2 * (static_cast<int64_t>(s) - x);
      for (int32_t j = index + 1; j < text.Count; ++j) {
        const uint8_t c = text.Codes[j];
        if (c == 0 || c == TextCodeTab) break;
        // Only a part of the text stands centred: it starts about at x and breaks like other text.
        if (sum + text.Widths[j] >= room) return static_cast<int32_t>(s - sum / 2);
        sum += text.Widths[j];
      }
      if (pastRightEdge) {
        found.Aligns = true;
        return static_cast<int32_t>(s - sum / 2);
      }
      return HoldWithinLimit(tabs, x, s, s - sum / 2, sum, found);
    }
    default:
      return s;
  }
}

// The running state of one line while characters are taken.
struct LineState {
  int32_t n = 0;          // characters taken
  int64_t w = 0;          // width taken
  int32_t breakAt = -1;   // count before the last space or tab
  int64_t breakWidth = 0; // width before that space or tab
  int32_t afterTab = 0;   // position after the last tab
  int32_t hyphenAt = -1;  // count after the last hyphenation point
  int32_t pictureBreak = 0;  // the last count beside an inline picture the line may end at (0: none)
  bool lastWasSpace = false;
  bool tabSeen = false;
};

// A word handed to the hyphenation event is cut at this many characters: longer runs are no
// words a hyphenator knows, and each overflowing line copies at most this much.
constexpr int32_t kMaxHyphenatedWord = 1024;

// How many times one line may move down past the objects beside it.
constexpr int32_t kMaxClearanceMoves = 64;

// Where a line that overflows inside a word may end when the word is hyphenated: the highest
// point, marked in the text or given by the event for the word after the last break point, that
// keeps at least one of the word's characters and leaves out the character that overflowed.
// The result is the line's character count, or -1 for none.
int32_t HyphenationPoint(const TFitText& text, int32_t start, const LineState& st, const TFitRules& rules) {
  const int32_t wordStart = st.breakAt + 1;  // count at which the word begins
  int32_t best = st.hyphenAt > wordStart && st.hyphenAt < st.n ? st.hyphenAt : -1;
  if (!rules.Hyphenate) return best;
  int32_t end = start + wordStart;
  while (end < text.Count && end - (start + wordStart) < kMaxHyphenatedWord) {
    const uint8_t c = text.Codes[end];
    if (c == 0 || c == kSpace || c == TextCodeTab || c == TextCodeLineBreak) break;
    ++end;
  }
  const std::string_view word(reinterpret_cast<const char*>(text.Codes + start + wordStart),
                              static_cast<size_t>(end - (start + wordStart)));
  std::vector<int32_t> points;
  if (best > 0) points.push_back(best - wordStart - 1);
  rules.Hyphenate(word, points);
  for (const int32_t point : points) {
    if (point < 0 || point >= static_cast<int32_t>(word.size())) continue;
    const int32_t count = wordStart + point + 1;
    if (count < st.n && count > best) best = count;
  }
  return best;
}

// Whether the word that starts at index from takes at least room: no line holds it whole, since
// a character is taken only while the width stays below the room. The scan ends at the word's
// end or where it fills the room, so it reads no more than fitting one line does.
bool WordFillsLine(const TFitText& text, int32_t from, int64_t room, const TFitRules& rules) {
  int64_t w = 0;
  for (int32_t i = from; i < text.Count && i - from < kMaxLineChars; ++i) {
    const uint8_t c = text.Codes[i];
    if (c == 0 || c == kSpace || c == TextCodeTab || c == TextCodeLineBreak) return false;
    if (!(FlagsAt(text, i) & rules.HiddenMask)) w += text.Widths[i];
    if (w >= room) return true;
  }
  return false;
}

// Sums a finished line's characters: the width without trailing spaces and tabs, and the spaces
// since the last tab that lie before its last other character (those that can stretch).
struct LineSums {
  int64_t width = 0;
  int32_t justifyFrom = 0;
  int32_t stretchSpaces = 0;
  int64_t stretchWidth = 0;
};

LineSums SumLine(const TFitText& text, int32_t start, int32_t count, const TFitRules& rules) {
  LineSums r;
  int64_t w = 0;
  int32_t spaces = 0;
  int64_t spaceWidth = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = start + k;
    const uint8_t c = text.Codes[i];
    const bool hidden = (FlagsAt(text, i) & rules.HiddenMask) != 0;
    const int32_t width = hidden || c == TextCodeLineBreak ? 0 : text.Widths[i];
    const bool tabAsSpace = c == TextCodeTab && (rules.Align == 1 || rules.Align == 2);
    if (c == TextCodeTab && !tabAsSpace) {
      w += width;
      spaces = 0;
      spaceWidth = 0;
      r.justifyFrom = k + 1;
      r.width = w;
      r.stretchSpaces = 0;
      r.stretchWidth = 0;
    } else if (c == kSpace || tabAsSpace) {
      w += width;
      ++spaces;
      spaceWidth += width;
    } else if (c == TextCodeLineBreak) {
      // Nothing visible; the spaces before it are trailing.
    } else {
      w += width;
      if (!hidden) {
        r.width = w;
        r.stretchSpaces = spaces;
        r.stretchWidth = spaceWidth;
      }
    }
  }
  return r;
}

}  // namespace

bool AlignedPastMargin(const TFitTabs& tabs, const TTabFound& found, int64_t end) {
  return found.Aligns && found.Reach > tabs.Margin() && end > tabs.Margin();
}

int32_t TabWidth(int32_t stop, int32_t x, int32_t height) {
  return stop > x ? stop - x : std::max(height / 4, 0);
}

TJustifySpread SpreadSpaces(int32_t spaces, int32_t spaceWidths, int32_t available, int32_t textWidth) {
  TJustifySpread r;
  if (spaces <= 0) return r;
  const int64_t extra = std::max<int64_t>(0, static_cast<int64_t>(spaceWidths) + available - textWidth);
  r.Extra = static_cast<int32_t>(std::min<int64_t>(extra / spaces, 0xFFFF));
  r.Rest = static_cast<int32_t>(extra / spaces > 0xFFFF ? 0 : extra % spaces);
  // The spread adds up: the text without its spaces plus every space at its new advance fills
  // the room exactly (unless the text was wider than the room or the advance hit its ceiling).
  assert(extra == 0 || extra / spaces > 0xFFFF ||
         textWidth - spaceWidths + static_cast<int64_t>(r.Extra) * spaces + r.Rest ==
             std::max<int64_t>(available, textWidth));
  return r;
}

int32_t NextTabStop(const TFitText& text, const TFitTabs& tabs, int32_t x, int32_t index, bool firstTabOnLine,
                    bool pastRightEdge, TTabFound& found) {
  found = TTabFound{};
  const int32_t hanging = tabs.Hanging >= 0 && firstTabOnLine && tabs.Hanging > x ? tabs.Hanging : -1;
  for (const TFitTabStop& stop : tabs.Stops) {
    if (stop.Position == 0 || stop.Position <= x) continue;
    if (hanging >= 0 && stop.Position >= hanging) return hanging;
    const int32_t candidate = TabStopPosition(text, tabs, stop, x, index, pastRightEdge, found);
    if (candidate == kNoTabResult) break;
    return candidate;
  }
  if (hanging >= 0) return hanging;
  if (tabs.DefaultWidth <= 0) return 0;
  const int64_t next = static_cast<int64_t>(x) + tabs.DefaultWidth;
  return static_cast<int32_t>(next - PositiveMod(next, tabs.DefaultWidth));
}

std::vector<TLineFit> FitParagraph(TFitText& text, const TFitLineGeometry& first, const TFitLineGeometry& rest,
                                   const TFitRules& rules, const TFitTabs& firstTabs, const TFitTabs& restTabs,
                                   TFitIntrusion* intrusion) {
  std::vector<TLineFit> lines;
  const int64_t allowance = rules.NoWordWrap ? 0x3FFFFFFF : 0;
  bool rightEdgeOff = false;  // a tab switched the right edge off for the rest of the paragraph
  int32_t start = 0;
  for (;;) {
    const int32_t lineIndex = static_cast<int32_t>(lines.size());
    if (lineIndex > 0 && intrusion && intrusion->StopBefore(lineIndex, start)) break;
    const TFitLineGeometry& geo = lineIndex == 0 ? first : rest;
    const TFitTabs& tabs = lineIndex == 0 ? firstTabs : restTabs;
    const int32_t oldLen = rules.KeepBreaks && lineIndex < static_cast<int32_t>(rules.OldLineLengths.size())
                               ? rules.OldLineLengths[static_cast<size_t>(lineIndex)]
                               : -1;
    // A line that an object's band cannot take moves below the object and is fitted again;
    // every move passes at least one object's bottom, and a bound keeps hostile stacks short.
    int32_t clearance = 0;
    TLineFit fit;
    int32_t intruded = 0;
    LineState st;
    TTabFound tab;  // what the line's last tab found
    // How far the line's text may reach: the right edge less what objects beside the line take.
    // Text that a right, centre or decimal stop set against itself ends where the stop puts it,
    // which may lie past the right edge up to the margin, and, for a centre or decimal stop,
    // into the margin (in line coordinates).
    const auto room = [&] {
      const int64_t limit = static_cast<int64_t>(geo.Available) + allowance - intruded;
      return tab.Aligns ? std::max(limit, tab.Reach - geo.TabOrigin + allowance - intruded) : limit;
    };
    // Whether a character of the given width, taken at width w, passes the room. A character is
    // taken while the width stays below the edge; aligned text may end right on the margin, so a
    // word set against a stop there stays whole however narrow its last letter. Text a right or
    // decimal stop had no room to align may still run into the margin's slack, a character
    // counting half its width.
    const auto overflows = [&](int64_t w, int32_t width) {
      if (tab.Aligns) return w + width > room();
      if (tab.RightPending) return w + width / 2 >= room() + tabs.MarginSlack;
      return w + width >= room();
    };
    enum { kOverflow, kLineBreak, kTextEnd, kKept, kAlone } ended = kTextEnd;
    for (int32_t moves = 0;; ++moves) {
      fit = TLineFit{};
      fit.Start = start;
      fit.Tallest = 1;
      intruded = intrusion ? intrusion->Intrusion(lineIndex, 1) : 0;
      st = LineState{};
      tab = TTabFound{};
      bool markerTab = false;  // the previous character was a host-sized marker before a tab
      ended = kTextEnd;
      for (;;) {
        const int32_t i = start + st.n;
        if (i >= text.Count) { ended = kTextEnd; break; }
        if (st.n >= kMaxLineChars) { ended = kOverflow; break; }
        if (rules.KeepBreaks) {
          // The old last line may have grown; it keeps ten characters of slack.
          const bool lastOld = lineIndex + 1 >= static_cast<int32_t>(rules.OldLineLengths.size());
          if (oldLen >= 0 && st.n >= oldLen + (lastOld ? 10 : 0)) { ended = kKept; break; }
        } else if (!rightEdgeOff && st.w > room()) {
          ended = kOverflow;
          break;
        }
        const uint8_t code = text.Codes[i];
        if (code == 0) { ended = kTextEnd; break; }
        const uint32_t flags = FlagsAt(text, i);
        const bool alone = !text.AloneOnLine.empty() && StandsAlone(text, i);
        if (alone && st.n > 0) { ended = kAlone; break; }
        const bool picture = BreaksAround(text, i);
        if (picture && st.n > 0) st.pictureBreak = st.n;
        uint8_t eff = code;
        if (IsMarkerBeforeTab(text, i)) eff = TextCodeTab;
        if (code == TextCodeTab && markerTab) eff = kNoBreakSpace;
        if (rules.DBCS && (flags & (Bit(afsDBCSOne) | Bit(afsDBCSTwo)))) eff = 'a';
        const bool hidden = (flags & rules.HiddenMask) != 0;
        const bool tabAsSpace = eff == TextCodeTab && (rules.Align == 1 || rules.Align == 2);

        int32_t width = hidden ? 0 : text.Widths[i];
        if (eff == TextCodeTab && !tabAsSpace) {
          const int32_t x = geo.TabOrigin + static_cast<int32_t>(std::min<int64_t>(st.w, INT_MAX / 2));
          const int32_t stop = NextTabStop(text, tabs, x, i, !st.tabSeen, rightEdgeOff, tab);
          if (code != TextCodeTab) {
            width = stop > x ? stop - x - 1 : 0;  // the marker takes one unit less
          } else {
            width = TabWidth(stop, x, text.Heights ? text.Heights[i] : 0);
          }
          text.Widths[i] = width;
          if (rules.IgnoreRightMarginAfterTab) rightEdgeOff = true;
        } else if (eff == kNoBreakSpace && markerTab) {
          width = 1;
          text.Widths[i] = 1;
        }
        markerTab = code != TextCodeTab && eff == TextCodeTab;

        if (!rightEdgeOff && !rules.KeepBreaks && !alone) {
          if (overflows(st.w, width)) {
            const bool spaceLike = eff == kSpace || eff == TextCodeTab;
            if (!spaceLike || rules.NoWordWrapAtSpace) {
              if (rules.UseHyphenation) {
                if (const int32_t point = HyphenationPoint(text, start, st, rules); point > 0) {
                  st.breakAt = point - 1;
                  st.breakWidth = 0;
                  fit.Flags |= lfHyphenated;
                }
              }
              if (rules.NoWordWrapAtSpace) st.breakAt = -1;
              ended = kOverflow;
              break;
            }
          }
        }

        // Take the character.
        if (eff == TextCodeTab && !tabAsSpace) {
          st.breakAt = st.n;
          st.breakWidth = st.w;
          st.w += width;
          st.afterTab = st.n + 1;
          st.tabSeen = true;
          st.lastWasSpace = false;
        } else if (eff == kSpace || tabAsSpace) {
          st.breakAt = st.n;
          st.breakWidth = st.w;
          st.w += width;
          st.lastWasSpace = true;
        } else {
          st.w += code == TextCodeLineBreak ? 0 : width;
          st.lastWasSpace = false;
          if (rules.UseHyphenation && (flags & Bit(afsHyphen)) && (st.hyphenAt < 0 || st.w <= geo.Available))
            st.hyphenAt = st.n + 1;
        }
        if (rightEdgeOff) fit.Flags |= lfPastRightEdge;
        ++st.n;
        if (picture) st.pictureBreak = st.n;
        const int32_t h = hidden ? 0 : (text.Heights ? text.Heights[i] : 1);
        if (h > fit.Tallest) {
          fit.Tallest = h;
          if (intrusion) intruded = intrusion->Intrusion(lineIndex, h);
        }
        if (code == TextCodeLineBreak) { ended = kLineBreak; break; }
        if (alone) { ended = kAlone; break; }
      }
      // No word is broken because of an object: where its band leaves no room for the next
      // word, the line passes below it, as it does when the band leaves no room at all.
      const bool cutsWord = ended == kOverflow && start + st.n < text.Count && st.breakAt <= 1 &&
                            st.afterTab <= 1 && st.pictureBreak == 0 && !(fit.Flags & lfHyphenated);
      if (cutsWord && intruded > 0 && intrusion && moves < kMaxClearanceMoves) {
        if (const int32_t down = intrusion->Clearance(lineIndex, fit.Tallest); down > 0) {
          clearance += down;
          continue;
        }
      }
      break;
    }
    fit.Clearance = clearance;

    // The text of a right or decimal stop breaks like any other where a line can take its word
    // whole; the word after a one-letter first word, or one wider than a whole line, is cut
    // where it overflows. A picture before the tab is no letter: the line may end right after it.
    const bool oneLetterFirst = st.breakAt <= 1 && !(st.breakAt > 0 && st.breakAt == st.pictureBreak);
    const bool cutAtOverflow =
        ended == kOverflow && tab.RightPending &&
        (oneLetterFirst || WordFillsLine(text, start + st.breakAt + 1, rest.Available + allowance, rules));
    // At least one character (both halves of a double-byte pair).
    if (st.n == 0 && start < text.Count && ended == kOverflow) {
      st.n = 1;
      if (rules.DBCS && (FlagsAt(text, start) & Bit(afsDBCSOne)) && start + 1 < text.Count) st.n = 2;
    } else if (ended == kOverflow && start + st.n < text.Count && !cutAtOverflow) {
      // A space right after a picture is a break point however short the line before it.
      bool broken = true;
      if (st.breakAt > 1 || (st.breakAt > 0 && st.breakAt == st.pictureBreak)) {
        st.n = st.breakAt + 1;
      } else if (st.afterTab > 1) {
        st.n = std::min(st.afterTab + 1, st.n);
      } else {
        broken = false;
      }
      // Beside an inline picture the word after it starts the next line whole.
      if (st.pictureBreak > 0 && !(fit.Flags & lfHyphenated) && (!broken || st.pictureBreak > st.n))
        st.n = st.pictureBreak;
    }
    fit.Count = st.n;
    const LineSums sums = SumLine(text, start, st.n, rules);
    fit.Width = static_cast<int32_t>(std::min<int64_t>(sums.width, INT_MAX));
    fit.Available = geo.Available - intruded;
    if (AlignedPastMargin(tabs, tab, geo.TabOrigin + sums.width)) fit.Flags |= lfAlignedPastMargin;
    const bool endsWithBreak = st.n > 0 && text.Codes[start + st.n - 1] == TextCodeLineBreak;
    const bool lastLine = start + st.n >= text.Count && !endsWithBreak;
    // A line cut short by a rule ends like a paragraph's last line: it is not spread.
    if (rules.Align == 3 && (!lastLine || rules.JustifyLastLine) && ended != kAlone && sums.stretchSpaces > 0) {
      const TJustifySpread spread =
          SpreadSpaces(sums.stretchSpaces, static_cast<int32_t>(sums.stretchWidth), fit.Available, fit.Width);
      fit.JustifyFrom = sums.justifyFrom;
      fit.JustifyExtra = spread.Extra;
      fit.JustifyRest = spread.Rest;
    }
    lines.push_back(fit);
    if (intrusion) intrusion->LineDone(lineIndex, fit.Tallest);
    start += st.n;
    if (start >= text.Count) {
      if (endsWithBreak) {
        TLineFit extra;
        extra.Start = start;
        extra.Tallest = 1;
        extra.Available = rest.Available;
        lines.push_back(extra);
      }
      break;
    }
  }
  return lines;
}

}  // namespace kelvra
