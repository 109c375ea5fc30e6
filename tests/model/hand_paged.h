#pragma once
// Documents paginated by hand: paragraphs whose lines carry the page index, position and
// page-start marks that pagination would have written, for tests of the code that reads them.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/records.h"
#include "model/rtf_text.h"

namespace kelvra::test {

struct LineSpec {
  std::string Text;
  uint16_t Page = 0;
  uint32_t Flags = 0;  // line flags, e.g. lfAutoPageBreak
  uint16_t Height = 100;
};

class HandPaged {
 public:
  explicit HandPaged(TWPRTFText& engine) : e_(engine) {}

  // Appends a paragraph (the engine's first, empty paragraph is reused for the first one).
  PTParagraph Par(const std::vector<LineSpec>& lines, uint32_t flags = 0) {
    PTParagraph par = nullptr;
    if (!used_ && e_.FirstPar && !e_.FirstPar->Next && e_.FirstPar->FirstLine && e_.FirstPar->FirstLine->Len == 0) {
      par = e_.FirstPar;
      while (par->FirstLine->Next) e_.RemoveLine(par, par->FirstLine->Next);
    } else {
      par = TWPRTFText::LastParagraph(e_.FirstPar);
      e_.InsertParagraph(par, 8);
      if (!e_.FirstPar) e_.FirstPar = par;
    }
    used_ = true;
    par->Flags = flags;
    PTLine line = par->FirstLine;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) e_.InsertLine(line, static_cast<int32_t>(lines[i].Text.size()) + 4);
      Fill(line, lines[i]);
    }
    if (lines.empty()) Fill(line, LineSpec{});
    e_.CursorPar = e_.FirstPar;
    e_.CursorLine = e_.FirstPar->FirstLine;
    e_.CursorPos = 0;
    return par;
  }

  // A table row of cells, each given as its lines; the cell flags link them as pagination reads.
  std::vector<PTParagraph> Row(const std::vector<std::vector<LineSpec>>& cells, uint32_t firstFlags = 0) {
    std::vector<PTParagraph> row;
    for (size_t i = 0; i < cells.size(); ++i) {
      uint32_t f = pfTableCell;
      if (i > 0) f |= pfCellNotFirst;
      if (i + 1 < cells.size()) f |= pfCellHasNext;
      if (i == 0) f |= firstFlags;
      row.push_back(Par(cells[i], f));
    }
    return row;
  }

 private:
  void Fill(PTLine line, const LineSpec& spec) {
    e_.SetLineCapacity(line, static_cast<int32_t>(spec.Text.size()) + 4);
    std::memcpy(line->Text, spec.Text.data(), spec.Text.size());
    line->Text[spec.Text.size()] = 0;
    line->Len = static_cast<uint16_t>(spec.Text.size());
    if (line->Attrs)
      for (size_t i = 0; i <= spec.Text.size(); ++i) line->Attrs[i] = TAttr{};
    line->Page = spec.Page;
    line->Flags = spec.Flags;
    line->Height = spec.Height;
    int32_t& offset = pageOffset_[spec.Page];
    line->Y = spec.Page * 20000 + offset;
    offset += spec.Height;
  }

  TWPRTFText& e_;
  bool used_ = false;
  std::map<int, int32_t> pageOffset_;
};

}  // namespace kelvra::test
