/*
 * Converts between text and lists of lines and keeps the state of simple edit, combo box, check
 * box and memo controls with their change callbacks. Text splits on CR, LF or CRLF and is rebuilt
 * with CRLF after every line; the stream helpers wrap these two functions. Most setters fire their
 * callback only when the value changes.
 */
#include "platform/form_controls.h"

#include "platform/streams.h"
#include "platform/text.h"

namespace kelvra {

// Text ends at the first NUL, a final line break adds no empty line and empty text gives no lines:
// "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"].
std::vector<std::string> TextToLines(std::string_view text) {
  const size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, stop - start));
    start = stop + 1;
    if (text[stop] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string LinesToText(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> LoadLinesFromStream(TStream& stream) { return TextToLines(stream.ReadRest()); }

void SaveLinesToStream(const std::vector<std::string>& lines, TStream& stream) {
  stream.WriteString(LinesToText(lines));
}

// OnChange fires only when the text actually changes.
void TEdit::SetText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  if (OnChange) OnChange();
}

void TComboBox::SetItemIndex(int32_t value) {
  // Any index outside Items becomes -1; a drop-down list then clears its text while the other
  // styles keep what was typed.
  if (value < 0 || value >= static_cast<int64_t>(Items.size())) value = -1;
  itemIndex_ = value;
  if (value >= 0) text_ = Items[static_cast<size_t>(value)];
  else if (style_ == csDropDownList) text_.clear();
}

void TComboBox::SetStyle(TComboBoxStyle value) {
  style_ = value;
  // Switching to a drop-down list re-applies the index so the text matches the selected item or is
  // cleared.
  if (style_ == csDropDownList) SetItemIndex(itemIndex_);
}

int32_t TComboBox::IndexOf(std::string_view text) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (SameText(Items[i], text)) return static_cast<int32_t>(i);
  return -1;
}

void TCheckBox::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  if (OnClick) OnClick();
}

// Fires OnChange even when the new lines equal the old ones.
void TMemo::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  if (OnChange) OnChange();
}

std::string TMemo::Text() const {
  std::string text = LinesToText(lines_);
  // Drops the CRLF that LinesToText puts after the last line, so CRLF stands only between lines.
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

std::string InputBox(const std::string&, const std::string&, const std::string& value) { return value; }

}  // namespace kelvra
