#include "readers/html/markup_entities.h"

#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace kelvra {

const std::array<THTMLEntity, 105> HTMLEntityTable = {{
    {34, "quot"},     {38, "amp"},      {60, "lt"},       {62, "gt"},       {128, "#8364"},
    {47, "#8260"},    {47, "frasl"},    {150, "ndash"},   {151, "mdash"},   {160, "nbsp"},
    {161, "iexcl"},   {162, "cent"},    {163, "pound"},   {164, "curren"},  {165, "yen"},
    {166, "brvbar"},  {167, "sect"},    {168, "uml"},     {169, "copy"},    {170, "ordf"},
    {171, "laquo"},   {172, "not"},     {173, "shy"},     {174, "reg"},     {175, "macr"},
    {176, "deg"},     {177, "plusmn"},  {178, "sup2"},    {179, "sup3"},    {180, "acute"},
    {181, "micro"},   {182, "para"},    {183, "middot"},  {184, "cedil"},   {185, "sup1"},
    {186, "ordm"},    {187, "raquo"},   {188, "frac14"},  {189, "frac12"},  {190, "frac34"},
    {191, "iquest"},  {192, "Agrave"},  {193, "Aacute"},  {194, "Acirc"},   {195, "Atilde"},
    {196, "Auml"},    {197, "Aring"},   {198, "AElig"},   {199, "Ccedil"},  {200, "Egrave"},
    {201, "Eacute"},  {202, "Ecirc"},   {203, "Euml"},    {204, "Igrave"},  {205, "Iacute"},
    {206, "Icirc"},   {207, "Iuml"},    {208, "ETH"},     {209, "Ntilde"},  {210, "Ograve"},
    {211, "Oacute"},  {212, "Ocirc"},   {213, "Otilde"},  {214, "Ouml"},    {215, "times"},
    {216, "Oslash"},  {217, "Ugrave"},  {218, "Uacute"},  {219, "Ucirc"},   {220, "Uuml"},
    {221, "Yacute"},  {222, "THORN"},   {223, "szlig"},   {224, "agrave"},  {225, "aacute"},
    {226, "acirc"},   {227, "atilde"},  {228, "auml"},    {229, "aring"},   {230, "aelig"},
    {231, "ccedil"},  {232, "egrave"},  {233, "eacute"},  {234, "ecirc"},   {235, "euml"},
    {236, "igrave"},  {237, "iacute"},  {238, "icirc"},   {239, "iuml"},    {240, "eth"},
    {241, "ntilde"},  {242, "ograve"},  {243, "oacute"},  {244, "ocirc"},   {245, "otilde"},
    {246, "ouml"},    {247, "divide"},  {248, "oslash"},  {249, "ugrave"},  {250, "uacute"},
    {251, "ucirc"},   {252, "uuml"},    {253, "yacute"},  {254, "thorn"},   {255, "yuml"},
}};

namespace {

constexpr uint8_t kUnknown = '?';

// "#" followed by at most four characters read as an integer; hexadecimal after "x", "X" or "$".
uint8_t NumericReference(std::string_view name) {
  std::string digits(name.substr(1, 4));
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) digits[0] = '$';
  const auto value = TryStrToInt(digits);
  if (!value) return kUnknown;
  return static_cast<uint8_t>(static_cast<uint32_t>(*value) & 0xFF);
}

uint8_t NamedEntity(std::string_view name) {
  for (const THTMLEntity& row : HTMLEntityTable) {
    if (std::strlen(row.Name) == name.size() && name == row.Name) return row.Byte;
  }
  return kUnknown;
}

}  // namespace

void DecodeHTMLEntities(std::string& text) {
  const size_t n = text.size();
  size_t read = 0, write = 0;
  while (read < n) {
    const auto c = static_cast<unsigned char>(text[read]);
    if (c < 32) {
      ++read;
      continue;
    }
    if (c != '&') {
      text[write++] = static_cast<char>(c);
      ++read;
      continue;
    }
    ++read;
    const size_t nameStart = read;
    while (read < n && static_cast<unsigned char>(text[read]) > 32 && text[read] != ';') ++read;
    const std::string_view name(text.data() + nameStart, read - nameStart);
    if (read < n && text[read] == ';') ++read;
    uint8_t result = kUnknown;
    if (!name.empty() && name[0] == '#') {
      result = NumericReference(name);
    } else {
      result = NamedEntity(name);
    }
    // Pages written as "&amp;;" carry a doubled terminator; it is swallowed as well.
    if (read < n && text[read] == ';') ++read;
    // write never passes nameStart - 1, so the name is read before it can be overwritten.
    text[write++] = static_cast<char>(result);
  }
  text.resize(write);
}

}  // namespace kelvra
