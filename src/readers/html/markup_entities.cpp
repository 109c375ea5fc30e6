/*
 * Decodes character references in markup text in place, and defines the two name tables they are
 * looked up in. A map built on first use joins both tables, name to character, and classic-table
 * bytes are mapped through Windows-1252. NumericReference reads "#" references. DecodeHTMLEntities
 * walks the text once with a read index and a write index: control bytes are handled by mode,
 * other bytes are copied, and each reference becomes the UTF-8 of its character, '?', or its own
 * bytes when the name is unknown.
 */
#include "readers/html/markup_entities.h"

#include <string_view>
#include <unordered_map>

#include "platform/code_pages.h"
#include "platform/text.h"

namespace kelvra {

// Each Byte is turned into a character through Windows-1252 when the map is built; rows whose name
// starts with '#' never reach the decoding map.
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

// These values are Unicode code points and are stored in the map as they are, with no code-page
// step.
const std::array<THTMLCharEntity, 150> HTMLCharEntityTable = {{
    {0x0027, "apos"}, {0x0152, "OElig"}, {0x0153, "oelig"}, {0x0160, "Scaron"}, {0x0161, "scaron"},
    {0x0178, "Yuml"}, {0x0192, "fnof"}, {0x02C6, "circ"}, {0x02DC, "tilde"}, {0x0391, "Alpha"},
    {0x0392, "Beta"}, {0x0393, "Gamma"}, {0x0394, "Delta"}, {0x0395, "Epsilon"}, {0x0396, "Zeta"},
    {0x0397, "Eta"}, {0x0398, "Theta"}, {0x0399, "Iota"}, {0x039A, "Kappa"}, {0x039B, "Lambda"},
    {0x039C, "Mu"}, {0x039D, "Nu"}, {0x039E, "Xi"}, {0x039F, "Omicron"}, {0x03A0, "Pi"}, {0x03A1, "Rho"},
    {0x03A3, "Sigma"}, {0x03A4, "Tau"}, {0x03A5, "Upsilon"}, {0x03A6, "Phi"}, {0x03A7, "Chi"}, {0x03A8, "Psi"},
    {0x03A9, "Omega"}, {0x03B1, "alpha"}, {0x03B2, "beta"}, {0x03B3, "gamma"}, {0x03B4, "delta"},
    {0x03B5, "epsilon"}, {0x03B6, "zeta"}, {0x03B7, "eta"}, {0x03B8, "theta"}, {0x03B9, "iota"},
    {0x03BA, "kappa"}, {0x03BB, "lambda"}, {0x03BC, "mu"}, {0x03BD, "nu"}, {0x03BE, "xi"}, {0x03BF, "omicron"},
    {0x03C0, "pi"}, {0x03C1, "rho"}, {0x03C2, "sigmaf"}, {0x03C3, "sigma"}, {0x03C4, "tau"},
    {0x03C5, "upsilon"}, {0x03C6, "phi"}, {0x03C7, "chi"}, {0x03C8, "psi"}, {0x03C9, "omega"},
    {0x03D1, "thetasym"}, {0x03D2, "upsih"}, {0x03D6, "piv"}, {0x2002, "ensp"}, {0x2003, "emsp"},
    {0x2009, "thinsp"}, {0x200C, "zwnj"}, {0x200D, "zwj"}, {0x200E, "lrm"}, {0x200F, "rlm"}, {0x2018, "lsquo"},
    {0x2019, "rsquo"}, {0x201A, "sbquo"}, {0x201C, "ldquo"}, {0x201D, "rdquo"}, {0x201E, "bdquo"},
    {0x2020, "dagger"}, {0x2021, "Dagger"}, {0x2022, "bull"}, {0x2026, "hellip"}, {0x2030, "permil"},
    {0x2032, "prime"}, {0x2033, "Prime"}, {0x2039, "lsaquo"}, {0x203A, "rsaquo"}, {0x203E, "oline"},
    {0x20AC, "euro"}, {0x2111, "image"}, {0x2118, "weierp"}, {0x211C, "real"}, {0x2122, "trade"},
    {0x2135, "alefsym"}, {0x2190, "larr"}, {0x2191, "uarr"}, {0x2192, "rarr"}, {0x2193, "darr"},
    {0x2194, "harr"}, {0x21B5, "crarr"}, {0x21D0, "lArr"}, {0x21D1, "uArr"}, {0x21D2, "rArr"},
    {0x21D3, "dArr"}, {0x21D4, "hArr"}, {0x2200, "forall"}, {0x2202, "part"}, {0x2203, "exist"},
    {0x2205, "empty"}, {0x2207, "nabla"}, {0x2208, "isin"}, {0x2209, "notin"}, {0x220B, "ni"},
    {0x220F, "prod"}, {0x2211, "sum"}, {0x2212, "minus"}, {0x2217, "lowast"}, {0x221A, "radic"},
    {0x221D, "prop"}, {0x221E, "infin"}, {0x2220, "ang"}, {0x2227, "and"}, {0x2228, "or"}, {0x2229, "cap"},
    {0x222A, "cup"}, {0x222B, "int"}, {0x2234, "there4"}, {0x223C, "sim"}, {0x2245, "cong"}, {0x2248, "asymp"},
    {0x2260, "ne"}, {0x2261, "equiv"}, {0x2264, "le"}, {0x2265, "ge"}, {0x2282, "sub"}, {0x2283, "sup"},
    {0x2284, "nsub"}, {0x2286, "sube"}, {0x2287, "supe"}, {0x2295, "oplus"}, {0x2297, "otimes"},
    {0x22A5, "perp"}, {0x22C5, "sdot"}, {0x2308, "lceil"}, {0x2309, "rceil"}, {0x230A, "lfloor"},
    {0x230B, "rfloor"}, {0x2329, "lang"}, {0x232A, "rang"}, {0x25CA, "loz"}, {0x2660, "spades"},
    {0x2663, "clubs"}, {0x2665, "hearts"}, {0x2666, "diams"},
}};

namespace {

// Written in place of any reference for which NumericReference returns 0.
constexpr char kUnknown = '?';

// Names to characters, in table order with the first row winning.
const std::unordered_map<std::string_view, char32_t>& EntityChars() {
  // Built once, on the first call, by a static local. The keys are views of the tables' string
  // literals, which live for the whole program, so the views stay valid.
  static const std::unordered_map<std::string_view, char32_t> chars = [] {
    std::unordered_map<std::string_view, char32_t> m;
    // A name that occurs in both tables keeps the classic table's character, because emplace never
    // replaces a key that is already present.
    for (const THTMLEntity& row : HTMLEntityTable) {
      // Rows named by a number serve markup output only: a reference starting with '#' is a number.
      if (row.Name[0] != '#') m.emplace(row.Name, CodePageToUnicode(1252, row.Byte));
    }
    for (const THTMLCharEntity& row : HTMLCharEntityTable) m.emplace(row.Name, row.Char);
    return m;
  }();
  return chars;
}

// The character of "#" followed by a decimal number, or a hexadecimal one after "x", "X" or
// "$"; 0 when it is none.
char32_t NumericReference(std::string_view name) {
  // The caller only passes names starting with '#', so dropping the first byte leaves the digits
  // and any hex prefix.
  std::string_view digits = name.substr(1);
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X' || digits[0] == '$')) {
    base = 16;
    digits.remove_prefix(1);
  }
  // A bare "#" or "#x" has no digits and yields 0, so it decodes to '?'.
  if (digits.empty()) return 0;
  uint32_t value = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return 0;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    // The value is checked after each digit, so it stays at most 0x10FFFF * 16 + 15 and cannot
    // overflow a uint32_t. For example, "#x41" gives 4 and then 65.
    if (value > 0x10FFFF) return 0;
  }
  // "&#150;" maps through the same Windows-1252 call as the table row {150, "ndash"}, so both give
  // the same character.
  if (value >= 0x80 && value <= 0x9F) return CodePageToUnicode(1252, static_cast<uint8_t>(value));
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  // "&#0;" and every control byte other than tab, LF and CR yield 0.
  if (value < 32 && value != 9 && value != 10 && value != 13) return 0;
  return value;
}

// Tab, LF and CR are the bytes that make a control-byte run count as a break in Text mode.
bool IsBreakByte(unsigned char c) { return c == 9 || c == 10 || c == 13; }

}  // namespace

void DecodeHTMLEntities(std::string& text, TEntityDecoding mode) {
  const size_t n = text.size();
  size_t read = 0, write = 0;
  // Every branch writes at most as many bytes as it reads, so the text is rewritten in place.
  auto put = [&text, &write](std::string_view bytes) {
    for (const char b : bytes) text[write++] = b;
  };
  while (read < n) {
    const auto c = static_cast<unsigned char>(text[read]);
    // A lone CR and a CR LF pair each become one '\n'.
    if (c < 32 && mode == TEntityDecoding::Preformatted) {
      ++read;
      if (c == 13) {
        if (read < n && text[read] == '\n') ++read;
        text[write++] = '\n';
      } else if (c == 10 || c == 9) {
        text[write++] = static_cast<char>(c);
      }
      continue;
    }
    // The whole run of control bytes is consumed at once, so the run produces at most one output
    // byte.
    if (c < 32) {
      const size_t runStart = read;
      bool hasBreak = false;
      while (read < n && static_cast<unsigned char>(text[read]) < 32) {
        hasBreak = hasBreak || IsBreakByte(static_cast<unsigned char>(text[read]));
        ++read;
      }
      // In Attribute mode, or when the run holds no break, the run vanishes without a trace.
      if (mode != TEntityDecoding::Text || !hasBreak) continue;
      const bool spaceBefore = write > 0 && text[write - 1] == ' ';
      const bool spaceAfter = read < n && text[read] == ' ';
      // spaceBefore looks at the output already written, so a space that came from earlier
      // decoding also counts.
      if (spaceBefore || spaceAfter) continue;
      // For example, "a\nb" becomes "a b", and "\nb" becomes kSoftSpace followed by "b", because
      // at the edge of the text the neighbouring character is not known.
      text[write++] = (runStart == 0 || read == n) ? kSoftSpace : ' ';
      continue;
    }
    if (c != '&') {
      text[write++] = static_cast<char>(c);
      ++read;
      continue;
    }
    // The name runs to ';' or to any byte at or below 32. An unterminated "&amp x" is therefore
    // still decoded, while "&ampx" is looked up as "ampx" and is not found.
    const size_t refStart = read++;
    const size_t nameStart = read;
    while (read < n && static_cast<unsigned char>(text[read]) > 32 && text[read] != ';') ++read;
    // The name is copied because put rewrites bytes of text while the name is still needed.
    const std::string name = text.substr(nameStart, read - nameStart);
    const bool terminated = read < n && text[read] == ';';
    if (terminated) ++read;
    char32_t ch = 0;
    if (!name.empty() && name[0] == '#') {
      ch = NumericReference(name);
    } else {
      const auto& chars = EntityChars();
      const auto it = chars.find(name);
      // A bare '&' has an empty name, which is not in the map, so it is copied unchanged, together
      // with any ';' already consumed after it. The bytes are copied from behind the read index,
      // so they land at or before where they were read.
      if (it == chars.end()) {
        // A name no table knows ("AT&T", "R&D", "a & b") is text, not a reference.
        put(std::string_view(text).substr(refStart, read - refStart));
        continue;
      }
      ch = it->second;
    }
    // Pages written as "&amp;;" carry a doubled terminator; it is swallowed as well.
    if (read < n && text[read] == ';') ++read;
    // A value of 0 stands for every rejected numeric reference, so it is written as kUnknown
    // rather than encoded.
    std::string utf8;
    if (ch == 0) {
      utf8 = kUnknown;
    } else {
      AppendUtf8(utf8, ch);
    }
    put(utf8);
  }
  // This drops the bytes left behind the write index. The text can only shrink here, because the
  // read index is never behind the write index.
  text.resize(write);
}

}  // namespace kelvra
