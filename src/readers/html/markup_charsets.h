#pragma once
// The character set of a markup page. Pages name it in a byte-order mark, an XML declaration or
// a meta element; the markup component reads every page as UTF-8 text, so a page in another
// encoding is converted before it is split into tokens.
#include <string>
#include <string_view>

#include "readers/code_page_chars.h"

namespace kelvra {

// The code page a charset label stands for: kUtf8CodePage for UTF-8; kUtf16LECodePage for
// "utf-16" and "utf-16le" (and the 32-bit and big-endian ones alike); 1250 to 1254 and 1257 for
// the Windows labels; 1252 for ISO-8859-1 and ASCII and 1254 for ISO-8859-9 (their supersets, as
// browsers read them); 28592, 28595, 28597, 28603 and 28605 for ISO-8859-2, -5, -7, -13 and -15.
// 0 for any other label: such a page counts as undeclared.
int CodePageOfCharsetLabel(std::string_view label);

// The code page the page declares: a byte-order mark (UTF-8, UTF-16, UTF-32), else the encoding
// of an XML declaration at its start, else the first meta element that names a charset this
// reader knows ("charset", or "http-equiv" Content-Type with "charset=" in its "content"). 0
// when none. A page that starts with "<" in 16 or 32 bits (its zero bytes tell the width and
// the byte order) is read so for its declaration, and is in that encoding when it declares
// one of 16 or 32 bits; a page in single bytes that declares one is read as UTF-8, since its
// bytes cannot be in it.
int DeclaredCodePage(std::string_view page);

// The page as UTF-8: decoded from the code page it declares; undeclared, it is UTF-16 when it
// starts with "<" and two more characters in 16-bit units (its zero bytes tell the byte order)
// and its zero bytes keep their places to its end, UTF-8 when it is well-formed UTF-8 holding at
// least one multi-byte character, and otherwise read byte for byte as Windows-1252, the engine's
// own code page. A byte-order mark is dropped; in a page read as UTF-8 a byte that starts no
// well-formed character is read as Windows-1252. readAs, when given, receives the code page the
// page was read in.
std::string PageToUtf8(std::string_view page, int* readAs = nullptr);

}  // namespace kelvra
