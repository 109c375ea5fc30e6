#pragma once
// Character references of markup text. The markup component holds its text in UTF-8 (the page is
// decoded from its character set before it is split into tokens), so a reference becomes the
// UTF-8 of its character; the reader stores each character as a code-page byte.
#include <array>
#include <cstdint>
#include <string>

namespace kelvra {

struct THTMLEntity {
  uint8_t Byte;  // a Windows-1252 byte
  const char* Name;
};

// The classic table: searched in row order, names compared with regard to case, the first
// matching row wins. Its names keep their bytes (so "frasl" stays '/').
extern const std::array<THTMLEntity, 105> HTMLEntityTable;

struct THTMLCharEntity {
  char32_t Char;
  const char* Name;
};

// The further names of HTML 4 (typographic marks, Greek, arrows, mathematics) and "apos",
// consulted after HTMLEntityTable.
extern const std::array<THTMLCharEntity, 150> HTMLCharEntityTable;

// The byte that stands for a break of soft text in decoded text: a line break or tab at the edge
// of a text run, where the characters beside it are not known yet. The reader turns it into one
// space between words and into nothing at the start of a paragraph or beside a space.
constexpr char kSoftSpace = '\x1F';

// How the bytes below 32 of the source fare.
enum class TEntityDecoding {
  Text,       // a run holding a line break or tab: one space between two characters, kSoftSpace
              // at either end of the text, nothing beside a space; other control bytes vanish
  Attribute,  // every byte below 32 vanishes
  Preformatted,  // text whose lines and blanks show as written: each line break (CR LF, CR or LF)
                 // stays one line feed, a tab stays a tab, other control bytes vanish
};

// Decodes references in place ("&name;", "&#n;", "&#xh;"; the text never grows): a known name
// gives its character, a numeric reference the character of its whole number (128-159 read as
// Windows-1252, as pages mean them), an unknown name stays as written, a reference that is no
// character (a broken number, 0, a surrogate, beyond U+10FFFF, a control other than tab, line
// feed and carriage return) gives '?'. One ';' after a reference is consumed, and a second one
// directly after it as well.
void DecodeHTMLEntities(std::string& text, TEntityDecoding mode = TEntityDecoding::Text);

}  // namespace kelvra
