#include "model/page_starts.h"

namespace kelvra {

void TPageStartScanner::Enter(PTParagraph par) {
  par_ = par;
  if (rowLeft_ > 0) {
    --rowLeft_;
    head_ = forced_ = false;
    return;
  }
  if (IsHiddenParagraph(par)) {
    head_ = forced_ = false;
    return;
  }
  head_ = true;
  if (!OpensTableRow(par)) {
    forced_ = (par->Flags & pfPageBreakBefore) && par->Prev;
    return;
  }
  // The row as pagination takes it; a page break before on any of its cells moves it whole.
  forced_ = false;
  int cells = 0;
  for (PTParagraph q = par; q && cells < kMaxRowCells; q = q->Next) {
    if (q != par && !(q->Flags & pfTableCell)) break;
    ++cells;
    if ((q->Flags & pfPageBreakBefore) && q->Prev) forced_ = true;
    if (!(q->Flags & pfCellHasNext)) break;
  }
  rowLeft_ = cells - 1;
}

TPageStartScanner TPageStartScanner::At(PTParagraph par) {
  TPageStartScanner scanner;
  if (!par) return scanner;
  // Every paragraph whose predecessor is not a cell followed by another cell begins a unit
  // (or is hidden), whatever came before it.
  PTParagraph start = par;
  while (start->Prev && (start->Prev->Flags & pfTableCell) && (start->Prev->Flags & pfCellHasNext))
    start = start->Prev;
  for (PTParagraph p = start;; p = p->Next) {
    scanner.Enter(p);
    if (p == par) break;
  }
  return scanner;
}

}  // namespace kelvra
