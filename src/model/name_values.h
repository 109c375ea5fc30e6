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

}  // namespace kelvra
