#pragma once
// The window controls that form-element objects wrap, kept as data. This system never shows a
// control: a conversion only paints pictures of them. What the objects need of a control is that
// it holds a text, an item list or lines, a checked state, an alignment, a style, an item index,
// a size and a visibility, and can be given a parent window (here an opaque pointer) before lines
// are loaded. Loading lines into a control without a parent simply works.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/colors.h"

namespace kelvra {

class TStream;

enum class TBorderStyle : uint8_t { bsNone, bsSingle };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// Text lines as a string list reads them: lines end at CR LF, CR or LF; a last line without an
// end still counts; a zero byte ends the text.
std::vector<std::string> TextToLines(std::string_view text);
// Each line followed by CR LF.
std::string LinesToText(const std::vector<std::string>& lines);
// The rest of the stream, as lines.
std::vector<std::string> LoadLinesFromStream(TStream& stream);
void SaveLinesToStream(const std::vector<std::string>& lines, TStream& stream);

class TControl {
 public:
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
  }
  bool HasParent() const { return Parent != nullptr; }

  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  void* Parent = nullptr;  // the window that would show the control; not owned
  void* Tag = nullptr;     // the object that wraps the control
  TFont Font;
  TColor Color = clWindow;
  // Notifications the wrapping object takes: focus left the control, its contents changed,
  // it was clicked (a check box's state changed).
  std::function<void()> OnExit;
  std::function<void()> OnChange;
  std::function<void()> OnClick;
};

class TEdit final : public TControl {
 public:
  TEdit() { SetBounds(0, 0, 121, 21); }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value);
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;

 private:
  std::string text_;
};

// A combo box: an edit text and a list of items. In the drop-down-list style the text is always
// the selected item's.
class TComboBox : public TControl {
 public:
  TComboBox() { SetBounds(0, 0, 145, 25); }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value) { text_ = value; }
  int32_t ItemIndex() const { return itemIndex_; }
  // An index outside the items selects none (-1).
  void SetItemIndex(int32_t value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  // The first item equal to text without regard to ASCII case, -1 when none.
  int32_t IndexOf(std::string_view text) const;
  std::vector<std::string> Items;

 private:
  std::string text_;
  int32_t itemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
};

class TCheckBox final : public TControl {
 public:
  TCheckBox() { SetBounds(0, 0, 97, 17); }
  std::string Caption;
  bool Checked() const { return checked_; }
  // A change of state is a click.
  void SetChecked(bool value);
  TLeftRight Alignment = taRightJustify;

 private:
  bool checked_ = false;
};

class TMemo final : public TControl {
 public:
  TMemo() { SetBounds(0, 0, 185, 89); }
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  // The lines joined by CR LF (no end after the last); setting it splits it into lines.
  std::string Text() const;
  void SetText(std::string_view value) { SetLines(TextToLines(value)); }

 private:
  std::vector<std::string> lines_;
};

// The input box that asks the user for a text (caption, prompt, the text offered). Documents are
// converted without a user at them, so the answer is always the text offered.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& value);

}  // namespace kelvra
