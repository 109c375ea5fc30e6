/*
 * Declares TCharacterAttr, a non-copyable attribute set bound at construction to one TOneWrtStyle
 * kind. It holds three-state styles, colours with their use flags, and hot (mouse-over) values.
 * Most setters go through Set, which returns on an equal value and otherwise stores it and calls
 * Notify. Notify hands OnChange a one-bit mask built from the kind, plus whether layout must
 * measure again. Bold, italic, the scripts and hidden pass reformat=true; underline, strike-out
 * and the colour flags pass false.
 */
#pragma once
// A display attribute set: how one kind of special text (insert points, hidden text, automatic
// text, hyperlinks, protected text, bookmarks, field objects) is shown. Each engine owns seven.
#include <cstdint>
#include <functional>

#include "model/records.h"
#include "platform/colors.h"

namespace kelvra {

// tsIgnore is the starting value of every three-state field of the class.
enum TThreeState : uint8_t { tsIgnore, tsTRUE, tsFALSE };
enum TWPTextEffect : uint8_t { wpeffNone, wpeffPopup, wpeffOutline };

class TCharacterAttr {
 public:
  // kinds: the one-member set [Kind]; reformat: whether layout must measure again.
  using TChangeEvent = std::function<void(uint32_t kinds, bool reformat)>;

  // The kind is fixed for the object's life and decides which bit Notify reports.
  explicit TCharacterAttr(TOneWrtStyle kind) : kind_(kind) {}
  // Copying is disabled, so each set stays a single object that OnChange listeners can rely on;
  // Assign copies values between existing sets instead.
  TCharacterAttr(const TCharacterAttr&) = delete;
  TCharacterAttr& operator=(const TCharacterAttr&) = delete;

  // Copies the display values (not the kind, DoubleUnderline, NotUsedForSpellAsYouGo, the hot
  // effect and its colour, UseOnGetAttrColorEvent or the event); fires no event.
  void Assign(const TCharacterAttr& source);

  TOneWrtStyle Kind() const { return kind_; }
  // Empty by default, in which case Notify does nothing.
  TChangeEvent OnChange;

  TThreeState Bold() const { return bold_; }
  TThreeState Italic() const { return italic_; }
  TThreeState Underline() const { return underline_; }
  bool DoubleUnderline() const { return doubleUnderline_; }
  TThreeState StrikeOut() const { return strikeOut_; }
  TThreeState SuperScript() const { return superScript_; }
  TThreeState SubScript() const { return subScript_; }
  bool Hidden() const { return hidden_; }
  bool UseUnderlineColor() const { return useUnderlineColor_; }
  bool UseTextColor() const { return useTextColor_; }
  bool UseBackgroundColor() const { return useBackgroundColor_; }
  TColor UnderlineColor() const { return underlineColor_; }
  TColor TextColor() const { return textColor_; }
  TColor BackgroundColor() const { return backgroundColor_; }
  TColor HotEffectColor() const { return hotEffectColor_; }
  TColor HotUnderlineColor() const { return hotUnderlineColor_; }
  bool UseHotUnderlineColor() const { return useHotUnderlineColor_; }
  TColor HotBackgroundColor() const { return hotBackgroundColor_; }
  bool UseHotBackgroundColor() const { return useHotBackgroundColor_; }
  TWPTextEffect HotEffect() const { return hotEffect_; }
  TColor HotTextColor() const { return hotTextColor_; }
  bool UseHotTextColor() const { return useHotTextColor_; }

  // These five setters pass reformat=true. The four after them and those defined out of line pass
  // false.
  void SetBold(TThreeState v) { Set(bold_, v, true); }
  void SetItalic(TThreeState v) { Set(italic_, v, true); }
  void SetSubScript(TThreeState v) { Set(subScript_, v, true); }
  void SetSuperScript(TThreeState v) { Set(superScript_, v, true); }
  void SetHidden(bool v) { Set(hidden_, v, true); }
  // Only this setter and SetDoubleUnderline change underline_. SetUseUnderlineColor reads it to
  // decide whether to notify.
  void SetUnderline(TThreeState v) { Set(underline_, v, false); }
  void SetStrikeOut(TThreeState v) { Set(strikeOut_, v, false); }
  void SetUseTextColor(bool v) { Set(useTextColor_, v, false); }
  void SetUseBackgroundColor(bool v) { Set(useBackgroundColor_, v, false); }
  void SetDoubleUnderline(bool v);
  void SetUseUnderlineColor(bool v);
  void SetUnderlineColor(TColor v);
  void SetTextColor(TColor v);
  void SetBackgroundColor(TColor v);
  void SetHotUnderlineColor(TColor v);
  void SetHotBackgroundColor(TColor v);
  void SetHotTextColor(TColor v);
  void SetHotEffect(TWPTextEffect v);

  // Plain values without a setter of their own.
  bool NotUsedForSpellAsYouGo = false;
  // These plain fields fire no OnChange when written directly. Of them, Assign copies
  // HotUnderline, HotStyleIsActive and AlsoUseForPrintout.
  TThreeState HotUnderline = tsIgnore;
  // Switched on by the hot colour setters and by any hot effect other than wpeffNone. It is
  // cleared only by writing it directly or through Assign.
  bool HotStyleIsActive = false;
  bool UseOnGetAttrColorEvent = false;
  bool AlsoUseForPrintout = true;  // false: not applied while printing

 private:
  // T must support == and assignment. Equal values return before any event, so only real changes
  // reach OnChange.
  template <class T>
  void Set(T& field, T value, bool reformat) {
    if (field == value) return;
    field = value;
    Notify(reformat);
  }
  void Notify(bool reformat) {
    // The kind's enum value is the bit position: a kind with value 3 reports kinds = 1 << 3 = 8.
    if (OnChange) OnChange(1u << static_cast<uint32_t>(kind_), reformat);
  }

  TOneWrtStyle kind_;
  // Every three-state style starts as tsIgnore and every flag as false, so a new set imposes
  // nothing.
  TThreeState bold_ = tsIgnore, italic_ = tsIgnore, underline_ = tsIgnore;
  bool doubleUnderline_ = false;
  TThreeState strikeOut_ = tsIgnore, superScript_ = tsIgnore, subScript_ = tsIgnore;
  bool hidden_ = false;
  bool useUnderlineColor_ = false, useTextColor_ = false, useBackgroundColor_ = false;
  // All colours start at 0 with their use flags off. The colour setters switch the flags on when
  // they store a new colour.
  TColor underlineColor_ = 0, textColor_ = 0, backgroundColor_ = 0, hotEffectColor_ = 0;
  TColor hotUnderlineColor_ = 0;
  bool useHotUnderlineColor_ = false;
  TColor hotBackgroundColor_ = 0;
  bool useHotBackgroundColor_ = false;
  TWPTextEffect hotEffect_ = wpeffNone;
  TColor hotTextColor_ = 0;
  bool useHotTextColor_ = false;
};

}  // namespace kelvra
