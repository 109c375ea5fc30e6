// The engine's numbering and outline operations; the styles and the renumbering pass themselves
// live with the style collection.
#include "model/numbering_styles.h"
#include "model/rtf_text.h"

namespace kelvra {

void TWPRTFText::UpdateNumbering() {
  if (OnNumbering) {
    OnNumbering(HostComponent);
    return;
  }
  NumberStyles->Renumber(FirstPar, NewEmptyPar);
}

void TWPRTFText::GetNumberText(PTParagraph par, TWPRTFNumberingStyle*& style, std::string& text) {
  if (!par) {
    style = nullptr;
    text.clear();
    return;
  }
  NumberStyles->NumberText(*par, style, text);
}

void TWPRTFText::OutlineLevelDown(PTParagraph par) {
  if (par) kelvra::OutlineLevelDown(*par);
}

void TWPRTFText::OutlineLevelUp(PTParagraph par) {
  if (par) kelvra::OutlineLevelUp(*par);
}

namespace {

// The paragraphs of the selection in document order, or the cursor paragraph alone.
template <class F>
void ForSelectedParagraphs(TWPRTFText& e, F apply) {
  if (!e.SelStartPar || !e.SelEndPar) {
    if (e.CursorPar) apply(e.CursorPar);
    return;
  }
  PTParagraph from = e.SelReversed ? e.SelEndPar : e.SelStartPar;
  PTParagraph to = e.SelReversed ? e.SelStartPar : e.SelEndPar;
  for (PTParagraph par = from; par; par = par->Next) {
    apply(par);
    if (par == to) break;
  }
}

}  // namespace

void TWPRTFText::SelectionOutlineDown() {
  ForSelectedParagraphs(*this, [this](PTParagraph par) { OutlineLevelDown(par); });
  UpdateOutlineVisibility();
}

void TWPRTFText::SelectionOutlineUp() {
  ForSelectedParagraphs(*this, [this](PTParagraph par) { OutlineLevelUp(par); });
  UpdateOutlineVisibility();
}

void TWPRTFText::UpdateOutlineVisibility() {
  ApplyOutlineVisibility(FirstPar);
  PaginateAll();
  ScrollToCursor();
  RequestRepaint();
}

}  // namespace kelvra
