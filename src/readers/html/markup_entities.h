#pragma once
// Character entities of markup text: names map to Windows-1252 byte values, numeric references
// keep their low 8 bits. Decoding is done in place and never grows the text.
#include <array>
#include <cstdint>
#include <string>

namespace kelvra {

struct THTMLEntity {
  uint8_t Byte;
  const char* Name;
};

// Searched in row order, names compared with regard to case; the first matching row wins.
extern const std::array<THTMLEntity, 105> HTMLEntityTable;

// Decodes entities in place: bytes below 32 are dropped, "&name;" becomes its byte (or '?').
void DecodeHTMLEntities(std::string& text);

}  // namespace kelvra
