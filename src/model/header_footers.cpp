#include "model/header_footers.h"

#include "model/rtf_text.h"

namespace kelvra {

namespace {
// Serial numbers of header and footer items, process-wide so that an edited item stays
// identifiable across engines; the first item ever made gets 1.
uint32_t serialCounter = 0;
}  // namespace

TWPSpecialTextProperty::TWPSpecialTextProperty(TWPRTFText* engine) : Engine(engine), SerialId(++serialCounter) {}

TWPSpecialTextProperty::~TWPSpecialTextProperty() {
  if (Paragraphs && Engine) Engine->FreeParagraphChain(Paragraphs);
}

TWPSpecialTextProperty& TWPHeaderFooterCollection::Add() {
  items_.push_back(std::make_unique<TWPSpecialTextProperty>(Engine));
  return *items_.back();
}

TWPSpecialTextProperty* TWPHeaderFooterCollection::Find(TWPPagePropertyRange range,
                                                        TWPPagePropertyKind kind) const {
  for (const auto& item : items_)
    if (item->Range == range && item->Kind == kind) return item.get();
  return nullptr;
}

bool TWPSpecialTextProperty::IsEmpty() const {
  return !Paragraphs || (!Paragraphs->Next && (!Paragraphs->FirstLine ||
                                               (!Paragraphs->FirstLine->Next && Paragraphs->FirstLine->Len == 0)));
}

void TWPSpecialTextProperty::UpdateTextHeight() {
  TextHeight = 0;
  if (IsEmpty()) return;
  for (PTParagraph p = Paragraphs; p; p = p->Next) {
    if (p->Flags & pfCellNotFirst) continue;
    for (PTLine l = p->FirstLine; l; l = l->Next) TextHeight += l->Height;
  }
}

TWPSpecialTextProperty* TWPHeaderFooterCollection::ForPage(int32_t page, TWPPagePropertyKind kind,
                                                           int32_t lastPageIndex, bool isLast) const {
  // A one-page document with a last-page footer uses the first-page items only.
  if (Find(wpraOnLastPage, wpIsFooter) && lastPageIndex <= 0 && page == 0) return Find(wpraOnFirstPage, kind);
  const TWPPagePropertyRange r = page == 0 ? wpraOnFirstPage : isLast ? wpraOnLastPage : wpraNotOnFirstAndLastPages;
  if (TWPSpecialTextProperty* item = Find(r, kind)) return item;
  if (TWPSpecialTextProperty* item = Find(page % 2 == 0 ? wpraOnOddPages : wpraOnEvenPages, kind)) return item;
  for (const auto& item : items_) {
    if (item->Kind != kind) continue;
    const TWPPagePropertyRange range = item->Range;
    if (range == wpraOnAllPages || (range == wpraOnOddPages && page % 2 == 0) ||
        (range == wpraOnEvenPages && page % 2 == 1) || (range == wpraOnFirstPage && page == 0))
      return item.get();
  }
  return nullptr;
}

}  // namespace kelvra
