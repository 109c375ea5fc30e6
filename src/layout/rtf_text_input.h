#pragma once
// The most derived engine level, the one the document host owns: the host's default font and
// the bound writing font, the host-side Clear (one empty paragraph written in the default font,
// styled by the host's style collection), the change notice, and the engine bytes and document
// state that the host keeps in the engine (modified flag, last file name, paint holds).
#include <cstdint>
#include <memory>
#include <string>

#include "layout/rtf_text_paint.h"
#include "platform/persistent.h"

namespace kelvra {

class TWPRTFTextInput;
class TWPCustomStyleCollection;

// Font style bits in the attribute flag layout: bold, italic, underline, strike-out.
constexpr uint32_t wpFontStyleMask = Bit(afsBold) | Bit(afsItalic) | Bit(afsUnderline) | Bit(afsStrikeOut);

// A font description of the host. Unbound, the values are plain fields; bound to an engine, the
// getters read the engine's writing attribute and the setters of Name, Size and Style change it.
class TWPFont : public TPersistent {
 public:
  explicit TWPFont(TWPRTFTextInput* engine = nullptr) : engine_(engine) {}
  std::string ClassName() const override { return "TWPFont"; }

  TColor Color() const;
  void SetColor(TColor value);
  TColor BKColor() const;
  void SetBKColor(TColor value);
  int32_t Size() const;
  void SetSize(int32_t value);
  std::string Name() const;
  void SetName(const std::string& value);
  uint32_t Style() const;  // afsBold, afsItalic, afsUnderline, afsStrikeOut bits
  void SetStyle(uint32_t value);
  bool UseBKColor = false;
  int32_t Charset = -1;  // -1 = any character set

  TWPRTFTextInput* Engine() const { return engine_; }

  // From a TWPFont: style, size, name, colour and background colour.
  void Assign(const TPersistent& source) override;
  void AssignFont(const TFont& font);  // background becomes clNone
  void AssignTo(TPersistent& dest) const override;
  void AssignToFont(TFont& font) const;

 private:
  // Applies one change to the engine's writing attribute (mask 1 font, 2 size, 128 style).
  void ChangeWritingAttr(uint32_t mask);

  TWPRTFTextInput* engine_;
  TColor color_ = clNone;
  TColor bkColor_ = clNone;
  int32_t size_ = 11;
  std::string name_ = "Arial";
  uint32_t style_ = 0;
};

class TWPRTFTextInput : public TWPRTFTextPaint {
 public:
  TWPRTFTextInput();
  ~TWPRTFTextInput() override;
  std::string ClassName() const override { return "TWPRTFTextInput"; }

  // Empties the document into one paragraph written in the default font (and the style the
  // host's style collection gives a new paragraph).
  void Clear() override;

  // The engine's change notice to the host; quiet for an empty document, while painting is
  // suspended and while a load runs.
  void DoChange();
  // Makes font the writing attribute: font number, size, the whole flag word, colours.
  void ApplyFontToWritingAttr(const TWPFont& font);
  // Lets the style collection style the first paragraph; a styled paragraph's end attribute
  // becomes the writing attribute.
  void ApplyNewParagraphStyle();

  TWPFont& DefaultFont() { return *defaultFont_; }
  TWPFont& WritingFont() { return *writingFont_; }

  TWPNotifyEvent OnChange;
  std::string LastFileName;
  bool Modified = false;
  // While set, nothing is painted on screen and the host's Invalidate does nothing.
  uint8_t PaintHold = 0;
  int32_t LastCursorMark = -1;

 private:
  std::unique_ptr<TWPFont> defaultFont_;
  std::unique_ptr<TWPFont> writingFont_;
};

}  // namespace kelvra
