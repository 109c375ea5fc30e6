/*
 * Implements the host font and the engine level's Clear, change notice and font-to-attribute
 * conversion. An unbound TWPFont keeps its values in its own fields. A bound one reads colours,
 * size, name and style from the engine's CurrentAttr, and its Name, Size and Style setters go
 * through ChangeWritingAttr, which copies the attribute, edits the masked parts and hands the copy
 * back with SetCurrentAttr. Clear resets the paint level first, then writes the default font into
 * the writing attribute and then lets the style collection style the first paragraph, so a styled
 * paragraph's attribute wins over the default font.
 */
#include "layout/rtf_text_input.h"

#include <algorithm>

#include "model/style_base.h"
#include "model/text_header.h"

namespace kelvra {

// ---- TWPFont ----

TColor TWPFont::Color() const {
  // Bound: colour index 0 is the automatic colour and reads as clNone; every other index is looked
  // up in the engine's colour table.
  if (!engine_) return color_;
  const uint8_t index = engine_->CurrentAttr.Color;
  return index == 0 ? clNone : engine_->IndexToColor(index);
}

// The field is stored even when bound, but a bound getter never reads it back.
void TWPFont::SetColor(TColor value) {
  color_ = value;
  // Only "no colour" reaches a bound engine: it names the automatic colour, index 0.
  if (engine_ && value == clNone) engine_->CurrentAttr.Color = 0;
}

TColor TWPFont::BKColor() const {
  if (!engine_) return bkColor_;
  // Without FullColors the background index is the high nibble of Color and the text index the low
  // one, e.g. Color 0x35 gives background 3.
  const uint8_t index = engine_->FullColors ? engine_->CurrentAttr.BGColor : engine_->CurrentAttr.Color >> 4;
  return index == 0 ? clNone : engine_->IndexToColor(index);
}

void TWPFont::SetBKColor(TColor value) {
  bkColor_ = value;
  if (engine_ && value == clNone) {
    // With FullColors the background byte is zeroed; otherwise only the high nibble is cleared,
    // which keeps the text colour index.
    if (engine_->FullColors)
      engine_->CurrentAttr.BGColor = 0;
    else
      engine_->CurrentAttr.Color &= 0x0F;
  }
}

int32_t TWPFont::Size() const { return engine_ ? engine_->CurrentAttr.Size : size_; }

// A size of 0 or less is kept in the field but never applied to a bound engine.
void TWPFont::SetSize(int32_t value) {
  size_ = value;
  if (engine_ && value > 0) ChangeWritingAttr(2);
}

std::string TWPFont::Name() const {
  if (!engine_) return name_;
  // The attribute's font number indexes the header's font table.
  return engine_->Header->FontTable[engine_->CurrentAttr.Font];
}

void TWPFont::SetName(const std::string& value) {
  name_ = value;
  if (engine_) ChangeWritingAttr(1);
}

// Only the four style bits are reported; every other flag bit of the attribute is masked off.
uint32_t TWPFont::Style() const { return engine_ ? engine_->CurrentAttr.Flags & wpFontStyleMask : style_; }

void TWPFont::SetStyle(uint32_t value) {
  // Stored masked, so the OR in ChangeWritingAttr cannot set any non-style flag.
  style_ = value & wpFontStyleMask;
  if (engine_) ChangeWritingAttr(128);
}

// Takes its values from the font's own fields, so each setter stores its field before calling
// this. A single SetCurrentAttr applies the change. The size is clamped to 1..255, e.g. 300
// becomes 255.
void TWPFont::ChangeWritingAttr(uint32_t mask) {
  TAttr attr = engine_->CurrentAttr;
  if (mask & 1) attr.Font = static_cast<uint8_t>(engine_->Header->GetFontIndex(name_, Charset));
  if (mask & 2) attr.Size = static_cast<uint8_t>(std::clamp(size_, 1, 255));
  if (mask & 128) attr.Flags = (attr.Flags & ~wpFontStyleMask) | style_;
  engine_->SetCurrentAttr(attr);
}

void TWPFont::Assign(const TPersistent& source) {
  const auto* font = dynamic_cast<const TWPFont*>(&source);
  if (!font) {
    TPersistent::Assign(source);
    return;
  }
  // Style, size and name go first, then the colours; with a bound target each setter changes the
  // engine's attribute on its own.
  SetStyle(font->Style());
  SetSize(font->Size());
  SetName(font->Name());
  SetColor(font->Color());
  SetBKColor(font->BKColor());
}

void TWPFont::AssignFont(const TFont& font) {
  // The background is cleared first; on a bound engine this also resets the background index.
  SetBKColor(clNone);
  SetColor(font.Color);
  SetName(font.Name);
  SetSize(font.Size());
  uint32_t style = 0;
  if (font.Style & fsBold) style |= Bit(afsBold);
  if (font.Style & fsItalic) style |= Bit(afsItalic);
  if (font.Style & fsUnderline) style |= Bit(afsUnderline);
  if (font.Style & fsStrikeOut) style |= Bit(afsStrikeOut);
  SetStyle(style);
}

void TWPFont::AssignTo(TPersistent& dest) const {
  if (auto* font = dynamic_cast<TWPFont*>(&dest)) {
    font->Assign(*this);
    return;
  }
  TPersistent::AssignTo(dest);
}

// The background colour is not carried over; the TFont gets only name, colour, size and style.
void TWPFont::AssignToFont(TFont& font) const {
  font.Name = Name();
  font.Color = Color();
  font.SetSize(Size());
  const uint32_t style = Style();
  TFontStyles s = 0;
  if (style & Bit(afsBold)) s |= fsBold;
  if (style & Bit(afsItalic)) s |= fsItalic;
  if (style & Bit(afsUnderline)) s |= fsUnderline;
  if (style & Bit(afsStrikeOut)) s |= fsStrikeOut;
  font.Style = s;
}

// ---- TWPRTFTextInput ----

TWPRTFTextInput::TWPRTFTextInput()
    : defaultFont_(std::make_unique<TWPFont>()), writingFont_(std::make_unique<TWPFont>(this)) {}

TWPRTFTextInput::~TWPRTFTextInput() = default;

// After the base clear, the selection and scroll are reset and the cursor goes to the first
// paragraph's first line. Font metrics are selected only when a canvas exists.
void TWPRTFTextInput::Clear() {
  TWPRTFTextPaint::Clear();
  SelStartPar = SelEndPar = nullptr;
  SelStartLine = SelEndLine = nullptr;
  VertScrollOffset = 0;
  LastCursorMark = -1;
  CursorPar = FirstPar;
  CursorLine = FirstPar ? FirstPar->FirstLine : nullptr;
  CursorPos = 0;
  ApplyFontToWritingAttr(*defaultFont_);
  ApplyNewParagraphStyle();
  if (Canvas()) SelectFontMetrics(&CurrentAttr);
}

void TWPRTFTextInput::ApplyNewParagraphStyle() {
  if (!StyleCollection || !FirstPar) return;
  StyleCollection->NewParagraphStyle(this, FirstPar);
  // Only a styled paragraph (StyleId not 0) replaces the default-font attribute with its end
  // attribute.
  if (FirstPar->StyleId != 0) SetCurrentAttr(FirstPar->EndAttr);
}

void TWPRTFTextInput::DoChange() {
  if (IsEmpty() || (PaintFlags & pfOff) || Loading) return;
  if (OnChange) OnChange(HostComponent);
}

void TWPRTFTextInput::ApplyFontToWritingAttr(const TWPFont& font) {
  TAttr attr = CurrentAttr;
  // Size is clamped to 0..255 here, so 0 is allowed, unlike in ChangeWritingAttr. Flags is
  // replaced wholesale by the style bits, which drops every other flag of the current attribute.
  attr.Font = static_cast<uint8_t>(Header->GetFontIndexAnyCharset(font.Name()));
  attr.Size = static_cast<uint8_t>(std::clamp(font.Size(), 0, 255));
  attr.Flags = font.Style();
  attr.Color = font.Color() == clNone ? 0 : static_cast<uint8_t>(ColorToIndex(font.Color()));
  // When no background applies, the background index copied from CurrentAttr stays with
  // FullColors.
  if (font.UseBKColor && font.BKColor() != clNone) {
    const int32_t index = ColorToIndex(font.BKColor());
    if (index > 0) {
      if (FullColors)
        attr.BGColor = static_cast<uint8_t>(index);
      else
        attr.Color = static_cast<uint8_t>((attr.Color & 0x0F) | ((index & 0x0F) << 4));
    }
  }
  SetCurrentAttr(attr);
}

}  // namespace kelvra
