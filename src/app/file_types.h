#pragma once
// Which input files the converter reads by their extension. Others are still converted (read as
// plain text unless their content says otherwise), but the user is warned first.
#include <string_view>

namespace kelvra::app {

// True when the extension (with its dot), upper-cased, occurs anywhere in ".HTML-.HTM-.TXT-.RTF".
// Fragments such as ".H" or ".T" therefore pass too; an empty extension fails.
bool IsSupportedExtension(std::string_view extension);

}  // namespace kelvra::app
