// Page queries over the result of pagination, table-row navigation and the conversions between
// the cursor and character or line counts.
#include <algorithm>

#include "model/page_starts.h"
#include "readers/rtf_text_io.h"

namespace kelvra {

namespace {

bool IsCell(const TParagraph* p) { return p && (p->Flags & pfTableCell); }

// A unit that opens on a later page than n: pages only grow from one paragraph (or table row)
// to the next, so nothing after it belongs to page n.
bool OpensLaterPage(const TParagraph* p, int32_t n) {
  if (!p->FirstLine || p->FirstLine->Page <= n) return false;
  return !IsCell(p) || !(p->Flags & pfCellNotFirst);
}

}  // namespace

int32_t TWPRTFTextIo::GetPageStart(int32_t n, PTParagraph& par, PTLine& line, int32_t& position) const {
  position = 0;
  par = FirstPar;
  line = par ? par->FirstLine : nullptr;
  if (!par || n <= 0) return 0;
  TPageStartScanner scanner;
  int32_t starts = 0;
  int32_t lines = 0;
  // Moves to the next line of the body; false at its end.
  auto advance = [&] {
    position += line->Len;
    ++lines;
    line = line->Next;
    while (!line) {
      ++position;  // the paragraph end
      par = par->Next;
      if (!par) return false;
      scanner.Enter(par);
      line = par->FirstLine;
    }
    return true;
  };
  TPageStartMemo& memo = pageStartMemo_;
  if (memo.Valid && memo.Generation == StoreGeneration && memo.First == FirstPar && memo.Page <= n) {
    // Carry on from the start of an earlier page.
    par = memo.Par;
    line = memo.Line;
    position = memo.Position;
    lines = memo.Lines;
    scanner = memo.Scanner;
    starts = memo.Page;
    if (starts == n) return lines;
    if (!advance()) return lines;
  } else {
    scanner.Enter(par);
  }
  while (line) {
    if (scanner.IsPageStart(line) && ++starts >= n) {
      memo = TPageStartMemo{true, StoreGeneration, FirstPar, n, par, line, position, lines, scanner};
      return lines;
    }
    if (!advance()) return lines;
  }
  return lines;
}

PTLine TWPRTFTextIo::GetNextLineOfPage(PTParagraph& par, PTLine line, int32_t n) const {
  if (!par || !line) {
    int32_t position = 0;
    GetPageStart(n, par, line, position);
    return line;
  }
  for (;;) {
    line = line->Next;
    while (!line) {
      PTParagraph next = par->Next;
      if (!next) return nullptr;
      // Cells are entered freely (a row spanning pages holds lines of several pages; the Page
      // filter sorts them); any other paragraph that starts a page ends this one. Hidden
      // paragraphs never start a page, whatever marks they kept.
      if (!IsCell(next) && !IsHiddenParagraph(next) &&
          ((next->Flags & pfPageBreakBefore) || (next->FirstLine && (next->FirstLine->Flags & lfAutoPageBreak))))
        return nullptr;
      if (OpensLaterPage(next, n)) return nullptr;
      par = next;
      line = par->FirstLine;
    }
    if (line->Page == n) return line;
  }
}

int32_t TWPRTFTextIo::GetPageCharCount(PTParagraph par, PTLine line) const {
  if (!par || !line) return 0;
  TPageStartScanner scanner = TPageStartScanner::At(par);
  int32_t count = 0;
  bool first = true;
  while (line) {
    if (!first && scanner.IsPageStart(line)) break;
    first = false;
    count += line->Len;
    line = line->Next;
    while (!line) {
      ++count;  // the paragraph end
      par = par->Next;
      if (!par) return count;
      scanner.Enter(par);
      line = par->FirstLine;
    }
  }
  return count;
}

int32_t TWPRTFTextIo::GetCursorPage() const {
  int32_t count = 0;
  TPageStartScanner scanner;
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    scanner.Enter(p);
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      if (scanner.IsPageStart(l)) ++count;
      if (l == CursorLine && p == CursorPar) return count;
    }
    if (p == CursorPar) return count;
  }
  return count;
}

int32_t TWPRTFTextIo::GetTextBottom() const {
  PTLine last = LastLine(LastParagraph(FirstPar));
  if (!last) return 0;
  return last->Y + last->Height + ScreenToLayout(1);
}

bool TWPRTFTextIo::HasSelection() const { return (SelStartPar && SelEndPar) || SelCellCount != 0; }

// ---- table rows: a row is a run of cells linked by "has a next cell"; its first lacks "not first" ----

PTParagraph TWPRTFTextIo::GetPrevRowFirstCell(PTParagraph cell) {
  if (!IsCell(cell)) return nullptr;
  PTParagraph p = cell->Prev;
  while (p && (p->Flags & pfCellHasNext)) p = p->Prev;
  if (!IsCell(p)) return nullptr;
  while ((p->Flags & pfCellNotFirst) && p->Prev) p = p->Prev;
  return p;
}

PTParagraph TWPRTFTextIo::GetNextRowFirstCell(PTParagraph cell) {
  if (!IsCell(cell)) return nullptr;
  PTParagraph p = cell->Next;
  while (p && (p->Flags & pfCellNotFirst)) p = p->Next;
  return IsCell(p) ? p : nullptr;
}

PTParagraph TWPRTFTextIo::GetRowCell(PTParagraph cell, int32_t n) {
  if (!IsCell(cell) || n < 0) return nullptr;
  PTParagraph p = cell;
  while (p->Prev && (p->Prev->Flags & pfCellHasNext)) p = p->Prev;
  for (; n > 0; --n) {
    if (!(p->Flags & pfCellHasNext) || !IsCell(p->Next)) return nullptr;
    p = p->Next;
  }
  return p;
}

int32_t TWPRTFTextIo::GetCellIndex(PTParagraph par) {
  if (!IsCell(par)) return -1;
  int32_t n = 0;
  for (PTParagraph p = par->Prev; p && (p->Flags & pfCellHasNext); p = p->Prev) ++n;
  return n;
}

PTParagraph TWPRTFTextIo::GetTableRow(PTParagraph cell, int32_t n) {
  if (!IsCell(cell)) return nullptr;
  PTParagraph p = cell;
  while (PTParagraph prev = GetPrevRowFirstCell(p)) p = prev;
  for (; n > 0 && p; --n) p = GetNextRowFirstCell(p);
  return p;
}

// ---- cursor and counts ----

int32_t TWPRTFTextIo::GetCursorCharOffset() {
  if (!CursorPar) {
    CursorPar = FirstPar;
    CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
    CursorPos = 0;
  }
  return GetCursorOffset();
}

void TWPRTFTextIo::GetPositionCounts(int32_t pos, PTLine line, PTParagraph par, int32_t& offset,
                                     int32_t& lineCount, int32_t& parOffset, int32_t& parIndex) const {
  offset = lineCount = parOffset = parIndex = 0;
  PTParagraph p = FirstPar;
  for (; p && p != par; p = p->Next) {
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      offset += l->Len;
      ++lineCount;
    }
    ++parIndex;
    ++offset;
  }
  if (!p) return;
  bool found = false;
  for (PTLine l = p->FirstLine; l; l = l->Next) {
    if (l == line) {
      found = true;
      break;
    }
    offset += l->Len;
    parOffset += l->Len;
    ++lineCount;
  }
  if (found) parOffset += pos;
  offset += pos;
}

bool TWPRTFTextIo::FindPosition(int32_t a, int32_t c, int32_t b, int32_t m, int32_t& pos, PTLine& line,
                                PTParagraph& par) const {
  pos = 0;
  par = nullptr;
  line = nullptr;
  int32_t start = 0;      // offset of the current line's start in the document
  int32_t lineIndex = 0;  // 0-based line number in the document
  for (PTParagraph p = FirstPar; p; p = p->Next) {
    int32_t inPar = 0;
    const bool wanted = a == 0 && c == 0 && m == 0;
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      par = p;
      line = l;
      if (a != 0) {
        if (start + l->Len >= a) {
          pos = std::max(0, a - start);
          return true;
        }
      } else if (c != 0) {
        if (lineIndex == c) return true;
      } else if (wanted && (b < inPar + l->Len || !l->Next)) {
        pos = std::clamp(b - inPar, 0, static_cast<int32_t>(l->Len));
        return true;
      }
      start += l->Len;
      inPar += l->Len;
      ++lineIndex;
    }
    ++start;  // the paragraph end
    --m;
  }
  pos = line ? line->Len : 0;
  return true;
}

void TWPRTFTextIo::SetCursorFromCounts(int32_t offset, int32_t lineNumber, int32_t posInLine, int32_t parNumber) {
  int32_t pos = 0;
  PTLine line = nullptr;
  PTParagraph par = nullptr;
  FindPosition(offset, lineNumber, posInLine, parNumber, pos, line, par);
  if (!par || !line) return;
  CursorPar = par;
  CursorLine = line;
  CursorPos = pos;
}

}  // namespace kelvra
