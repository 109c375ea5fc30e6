#pragma once
// "Name=Value" lines in a string list. A line's name is the text before its first '=' (the whole
// line when it has none); names compare without regard to ASCII case.
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// Replaces the first line of that name by name=value, or deletes it when value is empty; with no
// such line and a value, appends name=value. The caller's spelling of name is the one written.
void SetNameValue(std::vector<std::string>& list, std::string_view name, std::string_view value);
// The text after the first '=' of the first line with an '=' whose name equals name; else "".
std::string GetNameValue(const std::vector<std::string>& list, std::string_view name);
// For the line at index (its name is empty when it has no '='): when the name equals name, value
// gets the text after the '=' (the whole line without one) and the result is true. An index
// outside the list matches nothing.
bool GetNameValueAt(const std::vector<std::string>& list, int index, std::string_view name, std::string& value);

// A string list that can read a ';'-separated list of items, each plain or double-quoted.
class TWPValueList {
 public:
  virtual ~TWPValueList() = default;
  // Replaces the lines by the items of text. A quoted item may hold blanks and ';' ("" stands
  // for one quote) and runs to the end when unclosed. The text ends at its first zero byte.
  void ParseList(std::string_view text);

  std::vector<std::string> Strings;
};

}  // namespace kelvra
