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
