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

}  // namespace kelvra
