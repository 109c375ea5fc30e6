/*
 * Decides whether an extension is supported by searching for it, upper-cased, in one fixed list.
 */
#include "app/file_types.h"

#include "platform/text.h"

namespace kelvra::app {

bool IsSupportedExtension(std::string_view extension) {
  if (extension.empty()) return false;
  constexpr std::string_view kSupported = ".HTML-.HTM-.TXT-.RTF";
  return kSupported.find(UpperCase(extension)) != std::string_view::npos;
}

}  // namespace kelvra::app
