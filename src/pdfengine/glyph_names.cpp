/*
 * Turns Unicode characters into glyph names for a font's /Differences array. A table of Latin
 * characters above ASCII, sorted by code point, is searched by binary search.
 * StandardLatinGlyphName returns the table's name or nullptr, and GlyphName falls back to a name
 * built from the code point's hex digits. CodePageHasStandardNames runs every high byte of a code
 * page through the same lookup. The functions share only the read-only table, so they keep no
 * state and need no call order.
 */
#include "pdfengine/glyph_names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "pdfengine/code_pages.h"

namespace kelvra::pdf {
namespace {

// One table row. Name points to a string literal, so pointers returned from the lookup stay valid
// for the whole run.
struct TGlyphName {
  char32_t Unicode;
  const char* Name;
};

// Sorted by Unicode. Every name here is in the standard Latin character set that the base-14
// text faces (and so the faces viewers substitute for fonts they are not given) carry.
constexpr TGlyphName kLatinNames[] = {
    {0x00A0, "space"}, {0x00A1, "exclamdown"}, {0x00A2, "cent"}, {0x00A3, "sterling"}, {0x00A4, "currency"},
    {0x00A5, "yen"}, {0x00A6, "brokenbar"}, {0x00A7, "section"}, {0x00A8, "dieresis"}, {0x00A9, "copyright"},
    {0x00AA, "ordfeminine"}, {0x00AB, "guillemotleft"}, {0x00AC, "logicalnot"}, {0x00AD, "hyphen"},
    {0x00AE, "registered"}, {0x00AF, "macron"}, {0x00B0, "degree"}, {0x00B1, "plusminus"}, {0x00B2, "twosuperior"},
    {0x00B3, "threesuperior"}, {0x00B4, "acute"}, {0x00B5, "mu"}, {0x00B6, "paragraph"}, {0x00B7, "periodcentered"},
    {0x00B8, "cedilla"}, {0x00B9, "onesuperior"}, {0x00BA, "ordmasculine"}, {0x00BB, "guillemotright"},
    {0x00BC, "onequarter"}, {0x00BD, "onehalf"}, {0x00BE, "threequarters"}, {0x00BF, "questiondown"},
    {0x00C0, "Agrave"}, {0x00C1, "Aacute"}, {0x00C2, "Acircumflex"}, {0x00C3, "Atilde"}, {0x00C4, "Adieresis"},
    {0x00C5, "Aring"}, {0x00C6, "AE"}, {0x00C7, "Ccedilla"}, {0x00C8, "Egrave"}, {0x00C9, "Eacute"},
    {0x00CA, "Ecircumflex"}, {0x00CB, "Edieresis"}, {0x00CC, "Igrave"}, {0x00CD, "Iacute"}, {0x00CE, "Icircumflex"},
    {0x00CF, "Idieresis"}, {0x00D0, "Eth"}, {0x00D1, "Ntilde"}, {0x00D2, "Ograve"}, {0x00D3, "Oacute"},
    {0x00D4, "Ocircumflex"}, {0x00D5, "Otilde"}, {0x00D6, "Odieresis"}, {0x00D7, "multiply"}, {0x00D8, "Oslash"},
    {0x00D9, "Ugrave"}, {0x00DA, "Uacute"}, {0x00DB, "Ucircumflex"}, {0x00DC, "Udieresis"}, {0x00DD, "Yacute"},
    {0x00DE, "Thorn"}, {0x00DF, "germandbls"}, {0x00E0, "agrave"}, {0x00E1, "aacute"}, {0x00E2, "acircumflex"},
    {0x00E3, "atilde"}, {0x00E4, "adieresis"}, {0x00E5, "aring"}, {0x00E6, "ae"}, {0x00E7, "ccedilla"},
    {0x00E8, "egrave"}, {0x00E9, "eacute"}, {0x00EA, "ecircumflex"}, {0x00EB, "edieresis"}, {0x00EC, "igrave"},
    {0x00ED, "iacute"}, {0x00EE, "icircumflex"}, {0x00EF, "idieresis"}, {0x00F0, "eth"}, {0x00F1, "ntilde"},
    {0x00F2, "ograve"}, {0x00F3, "oacute"}, {0x00F4, "ocircumflex"}, {0x00F5, "otilde"}, {0x00F6, "odieresis"},
    {0x00F7, "divide"}, {0x00F8, "oslash"}, {0x00F9, "ugrave"}, {0x00FA, "uacute"}, {0x00FB, "ucircumflex"},
    {0x00FC, "udieresis"}, {0x00FD, "yacute"}, {0x00FE, "thorn"}, {0x00FF, "ydieresis"}, {0x0100, "Amacron"},
    {0x0101, "amacron"}, {0x0102, "Abreve"}, {0x0103, "abreve"}, {0x0104, "Aogonek"}, {0x0105, "aogonek"},
    {0x0106, "Cacute"}, {0x0107, "cacute"}, {0x0108, "Ccircumflex"}, {0x0109, "ccircumflex"}, {0x010A, "Cdotaccent"},
    {0x010B, "cdotaccent"}, {0x010C, "Ccaron"}, {0x010D, "ccaron"}, {0x010E, "Dcaron"}, {0x010F, "dcaron"},
    {0x0110, "Dcroat"}, {0x0111, "dcroat"}, {0x0112, "Emacron"}, {0x0113, "emacron"}, {0x0114, "Ebreve"},
    {0x0115, "ebreve"}, {0x0116, "Edotaccent"}, {0x0117, "edotaccent"}, {0x0118, "Eogonek"}, {0x0119, "eogonek"},
    {0x011A, "Ecaron"}, {0x011B, "ecaron"}, {0x011C, "Gcircumflex"}, {0x011D, "gcircumflex"}, {0x011E, "Gbreve"},
    {0x011F, "gbreve"}, {0x0120, "Gdotaccent"}, {0x0121, "gdotaccent"}, {0x0122, "Gcommaaccent"},
    {0x0123, "gcommaaccent"}, {0x0124, "Hcircumflex"}, {0x0125, "hcircumflex"}, {0x0126, "Hbar"}, {0x0127, "hbar"},
    {0x0128, "Itilde"}, {0x0129, "itilde"}, {0x012A, "Imacron"}, {0x012B, "imacron"}, {0x012C, "Ibreve"},
    {0x012D, "ibreve"}, {0x012E, "Iogonek"}, {0x012F, "iogonek"}, {0x0130, "Idotaccent"}, {0x0131, "dotlessi"},
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0134, "Jcircumflex"}, {0x0135, "jcircumflex"}, {0x0136, "Kcommaaccent"},
    {0x0137, "kcommaaccent"}, {0x0138, "kgreenlandic"}, {0x0139, "Lacute"}, {0x013A, "lacute"},
    {0x013B, "Lcommaaccent"}, {0x013C, "lcommaaccent"}, {0x013D, "Lcaron"}, {0x013E, "lcaron"}, {0x013F, "Ldot"},
    {0x0140, "ldot"}, {0x0141, "Lslash"}, {0x0142, "lslash"}, {0x0143, "Nacute"}, {0x0144, "nacute"},
    {0x0145, "Ncommaaccent"}, {0x0146, "ncommaaccent"}, {0x0147, "Ncaron"}, {0x0148, "ncaron"},
    {0x0149, "napostrophe"}, {0x014A, "Eng"}, {0x014B, "eng"}, {0x014C, "Omacron"}, {0x014D, "omacron"},
    {0x014E, "Obreve"}, {0x014F, "obreve"}, {0x0150, "Ohungarumlaut"}, {0x0151, "ohungarumlaut"}, {0x0152, "OE"},
    {0x0153, "oe"}, {0x0154, "Racute"}, {0x0155, "racute"}, {0x0156, "Rcommaaccent"}, {0x0157, "rcommaaccent"},
    {0x0158, "Rcaron"}, {0x0159, "rcaron"}, {0x015A, "Sacute"}, {0x015B, "sacute"}, {0x015C, "Scircumflex"},
    {0x015D, "scircumflex"}, {0x015E, "Scedilla"}, {0x015F, "scedilla"}, {0x0160, "Scaron"}, {0x0161, "scaron"},
    {0x0162, "Tcommaaccent"}, {0x0163, "tcommaaccent"}, {0x0164, "Tcaron"}, {0x0165, "tcaron"}, {0x0166, "Tbar"},
    {0x0167, "tbar"}, {0x0168, "Utilde"}, {0x0169, "utilde"}, {0x016A, "Umacron"}, {0x016B, "umacron"},
    {0x016C, "Ubreve"}, {0x016D, "ubreve"}, {0x016E, "Uring"}, {0x016F, "uring"}, {0x0170, "Uhungarumlaut"},
    {0x0171, "uhungarumlaut"}, {0x0172, "Uogonek"}, {0x0173, "uogonek"}, {0x0174, "Wcircumflex"},
    {0x0175, "wcircumflex"}, {0x0176, "Ycircumflex"}, {0x0177, "ycircumflex"}, {0x0178, "Ydieresis"},
    {0x0179, "Zacute"}, {0x017A, "zacute"}, {0x017B, "Zdotaccent"}, {0x017C, "zdotaccent"}, {0x017D, "Zcaron"},
    {0x017E, "zcaron"}, {0x017F, "longs"}, {0x0192, "florin"}, {0x02C6, "circumflex"}, {0x02C7, "caron"},
    {0x02D8, "breve"}, {0x02D9, "dotaccent"}, {0x02DA, "ring"}, {0x02DB, "ogonek"}, {0x02DC, "tilde"},
    {0x02DD, "hungarumlaut"}, {0x2013, "endash"}, {0x2014, "emdash"}, {0x2018, "quoteleft"}, {0x2019, "quoteright"},
    {0x201A, "quotesinglbase"}, {0x201C, "quotedblleft"}, {0x201D, "quotedblright"}, {0x201E, "quotedblbase"},
    {0x2020, "dagger"}, {0x2021, "daggerdbl"}, {0x2022, "bullet"}, {0x2026, "ellipsis"}, {0x2030, "perthousand"},
    {0x2039, "guilsinglleft"}, {0x203A, "guilsinglright"}, {0x20AC, "Euro"}, {0x2122, "trademark"},
};

}  // namespace

// Printable ASCII (0x20 to 0x7E) returns nullptr without a lookup, so GlyphName gives 'A' (0x41)
// the name "uni0041". Control codes and 0x7F are looked up in the table, are not found, and also
// return nullptr.
const char* StandardLatinGlyphName(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return nullptr;  // ASCII is the same in every encoding
  // lower_bound needs kLatinNames sorted by Unicode. A row added out of order silently breaks
  // lookups for other rows. For example, u = 0x0141 lands on "Lslash", while u = 0x0180 lands on
  // the 0x0192 row.
  auto it = std::lower_bound(std::begin(kLatinNames), std::end(kLatinNames), u,
                             [](const TGlyphName& g, char32_t v) { return g.Unicode < v; });
  // The equality test turns a near miss, such as 0x0180 stopping at 0x0192, into nullptr. The end
  // check covers code points above the last row, 0x2122.
  return it != std::end(kLatinNames) && it->Unicode == u ? it->Name : nullptr;
}

std::string GlyphName(char32_t u) {
  if (const char* name = StandardLatinGlyphName(u)) return name;
  // 16 bytes hold the longest result: "u" plus up to six hex digits (%05X sets a minimum width,
  // not a maximum) plus the terminator.
  char name[16];
  // For example, 0x0416 gives "uni0416", 0x1F600 gives "u1F600", and 0x41 gives "uni0041".
  std::snprintf(name, sizeof name, u > 0xFFFF ? "u%05X" : "uni%04X", static_cast<unsigned>(u));
  return name;
}

// Only bytes 128 to 255 are checked, because bytes below 128 are taken as ASCII. A zero table
// entry (a byte with no character) is skipped rather than counted as a failure. The loop stops
// with false at the first character that has no table name, for example a Cyrillic letter in a
// Cyrillic code page.
bool CodePageHasStandardNames(int codePage) {
  const TCodePageTable table = CodePageToUnicode(codePage);
  for (unsigned b = 128; b < 256; ++b)
    if (table[b] && !StandardLatinGlyphName(table[b])) return false;
  return true;
}

}  // namespace kelvra::pdf
