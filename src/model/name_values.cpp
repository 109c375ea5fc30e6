#include "model/name_values.h"

#include "platform/text.h"

namespace kelvra {

void SetNameValue(std::vector<std::string>& list, std::string_view name, std::string_view value) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    const std::string_view line = *it;
    if (!SameText(line.substr(0, line.find('=')), name)) continue;
    if (value.empty()) {
      list.erase(it);
    } else {
      it->assign(name).append(1, '=').append(value);
    }
    return;
  }
  if (!value.empty()) list.push_back(std::string(name).append(1, '=').append(value));
}

std::string GetNameValue(const std::vector<std::string>& list, std::string_view name) {
  for (const std::string& line : list) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
  }
  return {};
}

}  // namespace kelvra

namespace kelvra {

bool GetNameValueAt(const std::vector<std::string>& list, int index, std::string_view name, std::string& value) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
  const std::string_view line = list[static_cast<size_t>(index)];
  const size_t eq = line.find('=');
  const std::string_view lineName = eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
  if (!SameText(lineName, name)) return false;
  value = eq == std::string_view::npos ? std::string(line) : std::string(line.substr(eq + 1));
  return true;
}

namespace {

constexpr bool IsListBlank(char c) { return c >= 1 && c <= 32; }

// The quoted item starting at text[pos] == '"'; pos ends after the closing quote, or at the end.
std::string ExtractQuoted(std::string_view text, size_t& pos) {
  std::string item;
  ++pos;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c != '"') {
      item.push_back(c);
    } else if (pos < text.size() && text[pos] == '"') {
      item.push_back('"');
      ++pos;
    } else {
      break;
    }
  }
  return item;
}

}  // namespace

void TWPValueList::ParseList(std::string_view text) {
  Strings.clear();
  // A zero byte ends the list: stepping over it as an empty item would never advance.
  text = text.substr(0, text.find('\0'));
  // The active code page is single-byte (no lead bytes), so every character is one byte.
  size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && IsListBlank(text[pos])) ++pos;
  };
  skipBlanks();
  while (pos < text.size()) {
    if (text[pos] == '"') {
      Strings.push_back(ExtractQuoted(text, pos));
    } else {
      const size_t start = pos;
      while (pos < text.size() && static_cast<unsigned char>(text[pos]) > 32 && text[pos] != ';') ++pos;
      Strings.emplace_back(text.substr(start, pos - start));
    }
    skipBlanks();
    if (pos < text.size() && text[pos] == ';') {
      ++pos;
      skipBlanks();
    }
  }
}

}  // namespace kelvra
