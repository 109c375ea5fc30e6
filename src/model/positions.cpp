// Walks over the paragraph chain: line positions, the cursor as one absolute offset, paragraphs
// by index, the word at a position, the page count and the marking of paragraphs that hold
// certain attributes.
#include <algorithm>
#include <cstring>
#include <utility>

#include "model/engine_defaults.h"
#include "model/page_starts.h"
#include "model/rtf_text.h"

namespace kelvra {

// Returns the 1-based place of line in the chain starting at firstLine; when line is not in that
// chain the result is the number of lines walked, 0 for a null firstLine.
int32_t TWPRTFText::GetLinePosition(PTLine firstLine, PTLine line) {
  int32_t n = 0;
  for (PTLine l = firstLine; l; l = l->Next) {
    ++n;
    if (l == line) return n;
  }
  return n;
}

// Sums the lines' Len, without the paragraph end; 0 for null.
int32_t TWPRTFText::GetParagraphLength(PTParagraph par) {
  if (!par) return 0;
  int32_t n = 0;
  for (PTLine l = par->FirstLine; l; l = l->Next) n += l->Len;
  return n;
}

int32_t TWPRTFText::GetCursorOffset() const {
  int32_t offset = 0;
  PTParagraph par = FirstPar;
  // Each paragraph before CursorPar adds its length plus one for its paragraph end: with
  // paragraphs of 5 and 3 characters and the cursor at 2 in the second, the offset is 5 + 1 + 2 =
  // 8.
  for (; par && par != CursorPar; par = par->Next) offset += GetParagraphLength(par) + 1;
  // CursorPar was not in the chain, so the offset covers the whole text with every paragraph end.
  if (!par) return offset;
  for (PTLine l = par->FirstLine; l; l = l->Next) {
    if (l == CursorLine) return offset + CursorPos;
    offset += l->Len;
  }
  // CursorLine is not among the paragraph's lines: the offset of the paragraph's end.
  return offset;
}

// Inverse of GetCursorOffset: offset 8 over paragraphs of 5 and 3 characters passes the first line
// (8 - 5 = 3), one more for its paragraph end (2), and lands at position 2 of the second
// paragraph.
void TWPRTFText::SetCursorOffset(int32_t n) {
  PTParagraph par = FirstPar;
  if (!par || !par->FirstLine) return;
  PTLine line = par->FirstLine;
  // The walk stays on a line while n is no more than its Len, so n equal to Len means that line's
  // end.
  while (line->Len < n) {
    // On the text's last line a larger n stops here and is clamped to the line's end below.
    if (!line->Next && !par->Next) break;
    n -= line->Len;
    if (line->Next) {
      line = line->Next;
    } else {
      par = par->Next;
      line = par->FirstLine;
      --n;  // the paragraph end
      if (!line) break;
    }
  }
  if (!line) {
    // A paragraph without lines cannot hold the cursor: take the end of the one before.
    par = par->Prev;
    line = LastLine(par);
    n = line ? line->Len : 0;
  }
  CursorPar = par;
  CursorLine = line;
  CursorPos = std::clamp<int32_t>(n, 0, line ? line->Len : 0);
  // A position at a line end inside a paragraph belongs to the next line.
  if (line && CursorPos >= line->Len && line->Next) {
    CursorLine = line->Next;
    CursorPos = 0;
  }
}

int32_t TWPRTFText::GetParagraphCount() const {
  // A single paragraph whose first line is missing or empty counts as no paragraph; GetPageCount
  // uses the same test.
  if (!FirstPar || (!FirstPar->Next && (!FirstPar->FirstLine || FirstPar->FirstLine->Len == 0))) return 0;
  int32_t n = 0;
  for (PTParagraph p = FirstPar; p; p = p->Next) ++n;
  return n;
}

int32_t TWPRTFText::GetPageCount() const {
  if (!FirstPar || (!FirstPar->Next && (!FirstPar->FirstLine || FirstPar->FirstLine->Len == 0))) return 0;
  // Counting starts at page 1; each line the scanner reports as a page start adds one, only in
  // paragraphs where Head() holds after Enter.
  int32_t pages = 1;
  TPageStartScanner scanner;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    scanner.Enter(p);
    if (!scanner.Head()) continue;
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (scanner.IsPageStart(l)) ++pages;
  }
  // Pages of floats after the text are added, a negative count taken as 0.
  return pages + std::max(FloatPagesAfterText, 0);
}

bool TWPRTFText::IsLastPage(int32_t pageIndex) {
  // Computed once and kept until LastPageKnown is cleared; an empty document gives -1.
  if (!LastPageKnown) {
    LastPageIndex = GetPageCount() - 1;
    LastPageKnown = 1;
  }
  return pageIndex == LastPageIndex;
}

PTParagraph TWPRTFText::GetParagraphByIndex(int32_t index) const {
  if (index < 0) return nullptr;
  PTParagraph p = FirstPar;
  // Walks the chain by position, not by the paragraph's Index field; an index past the last
  // paragraph gives null.
  for (; p && index > 0; --index) p = p->Next;
  return p;
}

int32_t TWPRTFText::GetParagraphTextByIndex(int32_t index, std::string& buffer, int32_t size) const {
  buffer.clear();
  PTParagraph par = GetParagraphByIndex(index);
  if (!par) return 0;
  // Two bytes of size are held back: size 10 admits at most 8 characters, size 2 or less gives an
  // empty buffer. Lines are joined with nothing between them.
  const size_t room = size > 2 ? static_cast<size_t>(size - 2) : 0;
  for (PTLine l = par->FirstLine; l && buffer.size() < room; l = l->Next) {
    const std::string_view text = LineText(l);
    buffer.append(text.substr(0, room - buffer.size()));
  }
  return static_cast<int32_t>(buffer.size());
}

void TWPRTFText::GetWordAt(PTLine firstLine, int32_t offset, std::string& word) const {
  word.clear();
  PTLine line = firstLine;
  // An offset at or past the paragraph's end leaves no line and an empty word.
  while (line && offset >= line->Len) {
    offset -= line->Len;
    line = line->Next;
  }
  if (!line || offset < 0) return;
  // Bytes up to 32, among them tab and the object codes, never belong to a word.
  auto isWordChar = [](uint8_t c) { return c > 32 && !IsWordDelimiter[c]; };
  size_t pos = static_cast<size_t>(offset);
  bool inWord = false;
  // Characters before the first word character are skipped, then the word is gathered across line
  // ends until a non-word character: in "ab cd", offset 1 gives "b" and offset 2 gives "cd".
  for (; line; line = line->Next, pos = 0) {
    const std::string_view text = LineText(line);
    for (; pos < text.size(); ++pos) {
      const uint8_t c = static_cast<uint8_t>(text[pos]);
      if (isWordChar(c)) {
        inWord = true;
        word.push_back(static_cast<char>(c));
      } else if (inWord) {
        return;
      }
    }
  }
}

bool TWPRTFText::MarkParagraphsWithAttr(uint32_t mask) {
  // Plain text has no attributes to search, and Busy keeps a second walk from starting while one
  // runs.
  if (MemoryFormat() == fmPlainText || Busy) return false;
  // The mask bits are the character-style bits they look for.
  constexpr uint32_t kLooked = Bit(afsIsInsertpoint) | Bit(afsAutomatic) | Bit(afsHyperLink) | Bit(afsHidden);
  // Only these four style bits of mask are tested directly; afsIsObject is handled apart because
  // it also checks the object id.
  const uint32_t plain = mask & kLooked;
  const bool objects = (mask & Bit(afsIsObject)) != 0;
  bool any = false;
  Busy = 1;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    bool hit = false;
    for (PTLine l = p->FirstLine; l && !hit; l = l->Next) {
      if (!l->Attrs) continue;
      for (int32_t i = 0; i < l->Len && !hit; ++i) {
        const TAttr& a = l->Attrs[i];
        // With ObjectFilter 0 any object character counts, else only one whose Id equals it.
        hit = (a.Flags & plain) ||
              (objects && (a.Flags & Bit(afsIsObject)) && (ObjectFilter == 0 || a.Id == ObjectFilter));
      }
    }
    if (hit) {
      // Paragraphs are only flagged; nothing is reformatted here.
      p->Flags |= pfNeedReformat;
      any = true;
    }
  }
  Busy = 0;
  return any;
}

// ---------------------------------------------------------------------------------------------
// Paragraphs by index: insert and delete

namespace {

// The first line of par holds text afterwards (its other lines are gone): entry 0 takes the
// current attribute first, so that without an attribute the text takes that one.
void FillFirstLine(TWPRTFText& e, PTParagraph par, const char* text, int32_t length, const TAttr* attr) {
  while (par->FirstLine->Next) e.RemoveLine(par, par->FirstLine->Next);
  PTLine line = par->FirstLine;
  if (length < 0 || !text) length = 0;
  length = std::min<int32_t>(length, 0xFFF0);  // a line's length is 16 bits
  // If growing the buffer fails the line is emptied rather than overrun.
  if (length + 1 > line->Capacity && !e.SetLineCapacity(line, length + 4)) length = 0;
  // One byte stays free for the terminating 0 written below.
  length = std::min<int32_t>(length, line->Capacity - 1);
  const TAttr entry = attr ? *attr : e.CurrentAttr;
  if (length > 0) std::memcpy(line->Text, text, static_cast<size_t>(length));
  line->Len = static_cast<uint16_t>(length);
  line->Text[length] = 0;
  // The text's characters take the chosen entry; the slot after them, at index length, takes
  // CurrentAttr.
  if (line->Attrs)
    for (int32_t i = 0; i <= length; ++i) line->Attrs[i] = i < length ? entry : e.CurrentAttr;
}

}  // namespace

PTParagraph TWPRTFText::SetParagraphText(int32_t index, const char* text, int32_t length, const TAttr* attr) {
  // The paragraph at that place in the chain (its Index field may be stale), else the last one.
  PTParagraph par = GetParagraphByIndex(std::max(index, 0));
  // An index past the end writes into the last paragraph.
  if (!par) par = LastParagraph(FirstPar);
  if (!par || !par->FirstLine) return nullptr;
  FillFirstLine(*this, par, text, length, attr);
  par->Flags |= pfNeedReformat;
  Reformat(1);
  return par;
}

PTParagraph TWPRTFText::InsertParagraphText(int32_t index, const char* text, int32_t length, const TAttr* attr) {
  // True for no paragraphs or one paragraph of a single empty line; that paragraph is filled in
  // place rather than joined by a second one.
  const bool singleEmpty = !FirstPar || (!FirstPar->Next && FirstPar->FirstLine && FirstPar->FirstLine->Len == 0 &&
                                         !FirstPar->FirstLine->Next);
  if (index == 0 && !singleEmpty) {
    // In front of the document: no reformat, the following indexes stay as they were.
    PTParagraph par = nullptr;
    // par receives a new paragraph with length + 4 bytes asked for; it is linked in front of
    // FirstPar by hand below.
    InsertParagraph(par, std::max(length, 0) + 4);
    if (!par) return nullptr;
    FillFirstLine(*this, par, text, length, attr);
    par->Next = FirstPar;
    if (FirstPar) FirstPar->Prev = par;
    FirstPar = par;
    return par;
  }
  PTParagraph par = GetParagraphByIndex(std::max(index, 0));
  if (!par) par = LastParagraph(FirstPar);
  if (!par) return nullptr;
  // A new paragraph is made at that place unless par is an empty first paragraph, which is filled
  // itself.
  if (par->Prev || (par->FirstLine && par->FirstLine->Len > 0)) InsertParagraph(par, std::max(length, 0) + 4);
  FillFirstLine(*this, par, text, length, attr);
  par->Flags |= pfNeedReformat;
  Reformat(1);
  return par;
}

void TWPRTFText::DeleteParagraphByIndex(int32_t index) {
  PTParagraph par = GetParagraphByIndex(index);
  if (!par || !par->FirstLine) return;
  if (!par->Next && !par->Prev) {
    // The only paragraph stays, emptied.
    for (PTLine l = par->FirstLine; l; l = l->Next) {
      l->Len = 0;
      if (l->Text) l->Text[0] = 0;
    }
    return;
  }
  if (CursorPar == par) {
    // The cursor goes to the start of the following paragraph, or of the one before when the
    // deleted one is last.
    PTParagraph to = par->Next ? par->Next : par->Prev;
    CursorPar = to;
    CursorLine = to->FirstLine;
    CursorPos = 0;
  }
  // A selection that touches the paragraph would point into freed records.
  if (SelStartPar == par || SelEndPar == par) {
    SelStartPar = SelEndPar = nullptr;
    SelStartLine = SelEndLine = nullptr;
    SelStartPos = SelEndPos = 0;
  }
  while (par->FirstLine->Next) RemoveLine(par, par->FirstLine->Next);
  RemoveLine(par, par->FirstLine);
}

// ---------------------------------------------------------------------------------------------
// The attribute summary of the selection

void TWPRTFText::GetSelectionAttrs(TWPSelAttrSummary& s, bool fill) {
  struct Pos {
    PTParagraph Par;
    PTLine Line;
    int32_t Index;
  };
  // Without a selection, from and to are both the cursor position.
  Pos from{CursorPar, CursorLine, CursorPos};
  Pos to = from;
  const bool selection = SelStartPar && SelEndPar && SelStartLine && SelEndLine;
  if (selection) {
    from = {SelStartPar, SelStartLine, SelStartPos};
    to = {SelEndPar, SelEndLine, SelEndPos};
    // With SelReversed the stored start lies after the end; the swap puts from first in the text.
    if (SelReversed) std::swap(from, to);
  }
  if (!from.Par) return;
  if (!from.Line) from.Line = from.Par->FirstLine;

  // Without FullColors, Color packs the text colour in its low four bits and the background in its
  // high four: 0x52 gives colour 2 on background 5.
  auto colorOf = [&](const TAttr& a) { return FullColors ? int32_t{a.Color} : int32_t{a.Color & 0x0F}; };
  auto bgOf = [&](const TAttr& a) { return FullColors ? int32_t{a.BGColor} : int32_t{a.Color >> 4}; };

  if (fill) {
    s = TWPSelAttrSummary{};
    s.FlagsPresent = 0;
    // Each character of the range clears the bits it carries from FlagsAbsent, so the bits left
    // are absent from every character.
    s.FlagsAbsent = 0x300FFFFF;
    // The first existing character at or after the position; at the end the last one.
    Pos at = from;
    at.Index = std::max(at.Index, 0);
    const TAttr* found = nullptr;
    const TAttr* lastSeen = nullptr;
    PTParagraph foundPar = from.Par;
    for (PTParagraph p = at.Par; p && !found; p = p->Next) {
      for (PTLine l = p == at.Par ? at.Line : p->FirstLine; l && !found; l = l->Next) {
        if (l->Attrs && l->Len > 0) {
          lastSeen = &l->Attrs[l->Len - 1];
          foundPar = p;
          if (at.Index < l->Len) found = &l->Attrs[at.Index];
        }
        // After the first line the search starts each line at its first character.
        at.Index = 0;
      }
    }
    // At the end of the text the last character seen stands in; if none exists, CurrentAttr is
    // reported and left unchanged.
    if (!found) found = lastSeen;
    const TAttr& a = found ? *found : CurrentAttr;
    s.Font = a.Font;
    s.Size = a.Size;
    s.Color = colorOf(a);
    s.BGColor = bgOf(a);
    s.Flags = static_cast<int32_t>(a.Flags);
    if (found) {
      CurrentAttr.Font = a.Font;
      CurrentAttr.Size = a.Size;
      CurrentAttr.Color = a.Color;
      CurrentAttr.BGColor = a.BGColor;
      CurrentAttr.Flags = a.Flags;
    }
    // Paragraph fields come from the paragraph holding the found character, which may lie after
    // from.Par.
    const TParagraph& par = found ? *foundPar : *from.Par;
    s.IndentFirst = par.IndentFirst;
    s.IndentLeft = par.IndentLeft;
    s.IndentRight = par.IndentRight;
    s.SpaceBefore = par.SpaceBefore;
    s.SpaceAfter = par.SpaceAfter;
    s.SpaceBetween = par.SpaceBetween;
    s.Align = par.Align;
    s.ParColor = par.Color;
    s.Shading = par.Shading;
    s.StyleId = par.StyleId;
    s.Number = par.Number;
    s.NumLevel = par.NumLevel;
    s.ParId = par.ParId;
    s.IsCell = (par.Flags & pfTableCell) ? 1 : 0;
    // 0x3C keeps brdTop, brdBottom, brdLeft and brdRight (4 + 8 + 0x10 + 0x20).
    s.BorderSides = static_cast<uint8_t>(par.BrdLines & 0x3C);
  }
  if (!selection) return;

  // Sets the Var field to 1 on a difference and never back to 0; with fill false the summary
  // already in s is compared and added to.
  auto differs = [](uint8_t& var, int32_t a, int32_t b) {
    if (a != b) var = 1;
  };
  for (PTParagraph p = from.Par; p; p = p->Next) {
    differs(s.VarIndentFirst, p->IndentFirst, s.IndentFirst);
    differs(s.VarIndentLeft, p->IndentLeft, s.IndentLeft);
    differs(s.VarIndentRight, p->IndentRight, s.IndentRight);
    differs(s.VarSpaceBefore, p->SpaceBefore, s.SpaceBefore);
    differs(s.VarSpaceAfter, p->SpaceAfter, s.SpaceAfter);
    differs(s.VarSpaceBetween, p->SpaceBetween, s.SpaceBetween);
    differs(s.VarAlign, p->Align, s.Align);
    differs(s.VarParColor, p->Color, s.ParColor);
    differs(s.VarShading, p->Shading, s.Shading);
    differs(s.VarNumber, p->Number, s.Number);
    differs(s.VarNumLevel, p->NumLevel, s.NumLevel);
    differs(s.VarStyleId, p->StyleId, s.StyleId);
    differs(s.VarIsCell, (p->Flags & pfTableCell) ? 1 : 0, s.IsCell);
    differs(s.VarParId, p->ParId, s.ParId);
    differs(s.VarBorderSides, p->BrdLines & 0x3C, s.BorderSides);
    bool reachedEnd = false;
    for (PTLine l = p == from.Par ? from.Line : p->FirstLine; l; l = l->Next) {
      // Only the selection's first line starts at from.Index and only its last line stops at
      // to.Index; lines between count whole.
      const int32_t first = (p == from.Par && l == from.Line) ? std::clamp(from.Index, 0, int32_t{l->Len}) : 0;
      int32_t last = l->Len;
      if (p == to.Par && l == to.Line) {
        last = std::clamp(to.Index, 0, int32_t{l->Len});
        reachedEnd = true;
      }
      if (l->Attrs)
        for (int32_t i = first; i < last; ++i) {
          const TAttr& a = l->Attrs[i];
          s.FlagsPresent |= a.Flags;
          s.FlagsAbsent &= ~a.Flags;
          differs(s.VarFlags, static_cast<int32_t>(a.Flags), s.Flags);
          differs(s.VarFont, a.Font, s.Font);
          differs(s.VarSize, a.Size, s.Size);
          differs(s.VarColor, colorOf(a), s.Color);
          differs(s.VarBGColor, bgOf(a), s.BGColor);
        }
      if (reachedEnd) break;
    }
    // Stops after to.Par even if to.Line was not found in it.
    if (reachedEnd || p == to.Par) break;
  }
}

}  // namespace kelvra
