#pragma once
// Where pagination starts pages, read back from the marks it leaves in the lines: the automatic
// page-start flag and the page break before of a paragraph. Counting pages, finding the first
// line of a page and the page of the cursor all use this one test, so that they agree with
// each other and with the pagination that wrote the marks.
//
// Pagination groups the body into units: a hidden paragraph is skipped (its lines keep whatever
// flags they had), a visible table cell followed by another cell of its row opens a table row
// (at most 255 cells, ending at the first cell without a successor cell or before a paragraph
// that is not a cell), and every other visible paragraph stands alone. A page can start only at
// the first paragraph of a unit: a row that opens a page is flagged in every cell but counts
// once, and a page break before anywhere in a row moves the whole row.
#include <cstdint>

#include "model/records.h"

namespace kelvra {

constexpr uint32_t kHiddenParagraphFlags = pfHidden | pfOutlineHidden;
constexpr int kMaxRowCells = 255;

inline bool IsHiddenParagraph(const TParagraph* par) { return (par->Flags & kHiddenParagraphFlags) != 0; }
inline bool OpensTableRow(const TParagraph* par) {
  return !IsHiddenParagraph(par) && (par->Flags & pfTableCell) && (par->Flags & pfCellHasNext);
}

// Walks the paragraphs of a chain in document order and answers, for the lines of the current
// paragraph, whether they start a page. Linear in the paragraphs walked.
class TPageStartScanner {
 public:
  // The scanner for paragraph par of the chain, wherever it is: looks back once to the start of
  // the run of cells par may belong to and replays pagination's grouping from there.
  static TPageStartScanner At(PTParagraph par);

  // Moves on to par, the paragraph after the one entered last (or the chain's first paragraph).
  void Enter(PTParagraph par);

  // line belongs to the paragraph entered last.
  bool IsPageStart(const TLine* line) const {
    if (!head_) return false;
    return (forced_ && line == par_->FirstLine) || (line->Flags & lfAutoPageBreak);
  }
  // The paragraph entered last heads a unit and starts its page by a page break before.
  bool Forced() const { return head_ && forced_; }
  bool Head() const { return head_; }

 private:
  PTParagraph par_ = nullptr;
  int rowLeft_ = 0;  // further paragraphs of the current row after par_
  bool head_ = false;
  bool forced_ = false;
};

}  // namespace kelvra
