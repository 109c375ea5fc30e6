#include "model/numbering_styles.h"

namespace kelvra {

TWPRTFNumberingStyle& TWPRTFNumberingStyleCollection::Add() {
  styles_.push_back(std::make_unique<TWPRTFNumberingStyle>());
  return *styles_.back();
}

}  // namespace kelvra
