#pragma once
// Reading the instruction text of RTF fields. The reader keeps an instruction without its
// switches' backslashes and letters; it records each switch's letter and where in the text it
// stood, so that a switch's argument can still be told from the field's own argument.
#include <cstddef>
#include <string>
#include <vector>

namespace kelvra {

struct TFieldSwitch {
  char Letter;      // the switch's first letter ("l" for "\l")
  size_t Position;  // where the switch stood in the instruction text
};

// The quoted text starting at s[i] (a doubled quote stands for one quote); end receives the
// position after its closing quote (or s.size()). Empty when s[i] is not a quote.
std::string QuotedTextAt(const std::string& s, size_t i, size_t& end);

// The target of a HYPERLINK instruction: the address (the first quoted text that is no switch's
// argument) and, after "\l", the named place in it, written "address#name", or "#name" alone
// for a place in this document. The arguments of "\o" (tooltip) and "\t" (frame) are not the
// address. Empty when the instruction quotes neither.
std::string HyperlinkTarget(const std::string& instruction, size_t from, const std::vector<TFieldSwitch>& switches);

}  // namespace kelvra
