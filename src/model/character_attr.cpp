/*
 * Holds the setters that need more than compare-store-notify, the hot (mouse-over) setters and
 * Assign. A changed colour or underline value is stored and reported through Notify(false), so
 * listeners learn of it without a request to measure again. The hot setters always store and
 * switch HotStyleIsActive on, but fire no event. Assign copies the display state from another set
 * field by field, also without events.
 */
#include "model/character_attr.h"

namespace kelvra {

void TCharacterAttr::SetDoubleUnderline(bool v) {
  // Returns early on an unchanged value, so setting the same value twice fires one event at most.
  if (doubleUnderline_ == v) return;
  doubleUnderline_ = v;
  // Turning double underline on also forces plain underline to tsTRUE. Turning it off leaves the
  // underline setting as it was.
  if (v) underline_ = tsTRUE;
  Notify(false);
}

void TCharacterAttr::SetUseUnderlineColor(bool v) {
  if (useUnderlineColor_ == v) return;
  useUnderlineColor_ = v;
  // The underline colour shows only on underlined text.
  if (underline_ == tsTRUE) Notify(false);
}

void TCharacterAttr::SetUnderlineColor(TColor v) {
  if (underlineColor_ == v) return;
  underlineColor_ = v;
  // A new colour also switches its use flag on. Giving the colour it already has returns early and
  // leaves the use flag unchanged.
  useUnderlineColor_ = true;
  Notify(false);
}

void TCharacterAttr::SetTextColor(TColor v) {
  if (textColor_ == v) return;
  textColor_ = v;
  // As with the underline colour, a new text colour turns useTextColor_ on.
  useTextColor_ = true;
  Notify(false);
}

void TCharacterAttr::SetBackgroundColor(TColor v) {
  if (backgroundColor_ == v) return;
  backgroundColor_ = v;
  // A new background colour turns useBackgroundColor_ on. Turning it off again goes through
  // SetUseBackgroundColor.
  useBackgroundColor_ = true;
  Notify(false);
}

// The hot (mouse-over) values belong to the editor side: stored, no event.
void TCharacterAttr::SetHotUnderlineColor(TColor v) {
  hotUnderlineColor_ = v;
  useHotUnderlineColor_ = true;
  // Even the same colour sets the use flag and HotStyleIsActive again, because there is no early
  // return here.
  HotStyleIsActive = true;
}

void TCharacterAttr::SetHotBackgroundColor(TColor v) {
  hotBackgroundColor_ = v;
  useHotBackgroundColor_ = true;
  HotStyleIsActive = true;
}

void TCharacterAttr::SetHotTextColor(TColor v) {
  hotTextColor_ = v;
  useHotTextColor_ = true;
  HotStyleIsActive = true;
}

void TCharacterAttr::SetHotEffect(TWPTextEffect v) {
  hotEffect_ = v;
  // Setting wpeffNone leaves HotStyleIsActive as it was; it never switches the hot style off.
  if (v != wpeffNone) HotStyleIsActive = true;
  // Popup and outline give the effect colour a fixed value. Any other effect keeps the previous
  // effect colour.
  if (v == wpeffPopup) hotEffectColor_ = clBtnFace;
  if (v == wpeffOutline) hotEffectColor_ = 0x00FFFF;
}

void TCharacterAttr::Assign(const TCharacterAttr& source) {
  // Self-assignment returns at once. Listeners are not told of any copied change; a caller that
  // needs layout to follow must notify separately.
  if (&source == this) return;
  bold_ = source.bold_;
  italic_ = source.italic_;
  underline_ = source.underline_;
  strikeOut_ = source.strikeOut_;
  superScript_ = source.superScript_;
  subScript_ = source.subScript_;
  hidden_ = source.hidden_;
  useUnderlineColor_ = source.useUnderlineColor_;
  useTextColor_ = source.useTextColor_;
  useBackgroundColor_ = source.useBackgroundColor_;
  underlineColor_ = source.underlineColor_;
  textColor_ = source.textColor_;
  backgroundColor_ = source.backgroundColor_;
  hotUnderlineColor_ = source.hotUnderlineColor_;
  useHotUnderlineColor_ = source.useHotUnderlineColor_;
  hotBackgroundColor_ = source.hotBackgroundColor_;
  useHotBackgroundColor_ = source.useHotBackgroundColor_;
  hotTextColor_ = source.hotTextColor_;
  useHotTextColor_ = source.useHotTextColor_;
  HotUnderline = source.HotUnderline;
  HotStyleIsActive = source.HotStyleIsActive;
  AlsoUseForPrintout = source.AlsoUseForPrintout;
}

}  // namespace kelvra
