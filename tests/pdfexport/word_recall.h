#pragma once
// Word recall of converted text against a reference text: the reference's words found in ours,
// both counted as multisets of words. A word is a run of Unicode letters, digits and '_' (as a
// regular expression's \w+ finds them) after compatibility normalisation; case counts.
//
// The normalisation covers what PDF text extraction and the references give: Latin letters with
// combining accents, and the compatibility characters no-break and typographic spaces,
// ligatures, super- and subscript digits, vulgar fractions, Roman numerals, Greek symbol
// variants, the ellipsis and full-width forms. It is not the whole of NFKC.
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <map>
#include <string>

namespace kelvra::test {

inline void AppendNormalised(char32_t c, std::u32string& out) {
  static const std::map<char32_t, std::u32string> kMapped = {
      {0x00AA, U"a"},   {0x00B2, U"2"},   {0x00B3, U"3"},     {0x00B5, U"\u03BC"}, {0x00B9, U"1"},
      {0x00BA, U"o"},   {0x00BC, U"1\u20444"}, {0x00BD, U"1\u20442"}, {0x00BE, U"3\u20444"}, {0x2026, U"..."},
      {0x2122, U"TM"},  {0xFB00, U"ff"},  {0xFB01, U"fi"},    {0xFB02, U"fl"},     {0xFB03, U"ffi"},
      {0xFB04, U"ffl"}, {0xFB05, U"st"},  {0xFB06, U"st"},    {0x2070, U"0"},      {0x2071, U"i"},
      // Greek symbol variants, as symbol fonts give them.
      {0x03D0, U"\u03B2"}, {0x03D1, U"\u03B8"}, {0x03D2, U"\u03A5"}, {0x03D5, U"\u03C6"}, {0x03D6, U"\u03C0"},
      {0x03F0, U"\u03BA"}, {0x03F1, U"\u03C1"}, {0x03F5, U"\u03B5"},
      // Letters that are signs: ohm, kelvin, angstrom.
      {0x2126, U"\u03A9"}, {0x212A, U"K"}, {0x212B, U"\u00C5"},
  };
  static const char32_t* const kRoman[] = {U"I",   U"II", U"III", U"IV", U"V", U"VI", U"VII", U"VIII",
                                           U"IX",  U"X",  U"XI",  U"XII", U"L", U"C", U"D",   U"M"};
  if (c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000) {
    out.push_back(U' ');
  } else if (auto it = kMapped.find(c); it != kMapped.end()) {
    out += it->second;
  } else if (c >= 0x2074 && c <= 0x2079) {
    out.push_back(U'4' + (c - 0x2074));
  } else if (c >= 0x2080 && c <= 0x2089) {
    out.push_back(U'0' + (c - 0x2080));
  } else if (c >= 0x2160 && c <= 0x216F) {
    out += kRoman[c - 0x2160];
  } else if (c >= 0x2170 && c <= 0x217F) {
    for (const char32_t* r = kRoman[c - 0x2170]; *r; ++r) out.push_back(*r + (U'a' - U'A'));
  } else if (c >= 0xFF01 && c <= 0xFF5E) {
    out.push_back(c - 0xFEE0);
  } else {
    out.push_back(c);
  }
}

// A Latin letter followed by a combining accent as the one precomposed letter (text extraction
// gives either form); 0 when the pair has none.
inline char32_t ComposedLetter(char32_t base, char32_t mark) {
  struct Accent {
    char32_t Mark;
    const char32_t* Bases;
    const char32_t* Composed;
  };
  static const Accent kAccents[] = {
      {0x0300, U"AEIOUaeiou", U"ÀÈÌÒÙàèìòù"},
      {0x0301, U"AEIOUYaeiouyCcLlNnRrSsZz", U"ÁÉÍÓÚÝáéíóúýĆćĹĺŃńŔŕŚśŹź"},
      {0x0302, U"AEIOUaeiouCcGgHhJjSsWwYy", U"ÂÊÎÔÛâêîôûĈĉĜĝĤĥĴĵŜŝŴŵŶŷ"},
      {0x0303, U"ANOanoIiUu", U"ÃÑÕãñõĨĩŨũ"},
      {0x0304, U"AaEeIiOoUu", U"ĀāĒēĪīŌōŪū"},
      {0x0306, U"AaEeGgIiOoUu", U"ĂăĔĕĞğĬĭŎŏŬŭ"},
      {0x0307, U"CcEeGgIZz", U"ĊċĖėĠġİŻż"},
      {0x0308, U"AEIOUaeiouyY", U"ÄËÏÖÜäëïöüÿŸ"},
      {0x030A, U"AaUu", U"ÅåŮů"},
      {0x030B, U"OoUu", U"ŐőŰű"},
      {0x030C, U"CcDdEeLlNnRrSsTtZz", U"ČčĎďĚěĽľŇňŘřŠšŤťŽž"},
      {0x0327, U"CcGgKkLlNnRrSsTt", U"ÇçĢģĶķĻļŅņŖŗŞşŢţ"},
      {0x0328, U"AaEeIiUu", U"ĄąĘęĮįŲų"},
  };
  for (const Accent& a : kAccents) {
    if (a.Mark != mark) continue;
    for (size_t i = 0; a.Bases[i]; ++i)
      if (a.Bases[i] == base) return a.Composed[i];
  }
  return 0;
}

// The code points of UTF-8 text; a malformed byte stands for itself.
inline std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra ? (b & (0x3F >> extra)) : b;
    bool ok = i + static_cast<size_t>(extra) < text.size() || extra == 0;
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      ok = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!ok) {
      out.push_back(b);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

inline std::string EncodeUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

inline bool IsWordChar(char32_t c) {
  // The C library's Unicode classes (C.UTF-8 locale); ASCII alone without it.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (c == U'_') return true;
  if (c >= 0xE000 && c <= 0xF8FF) return false;  // private use: no letter
  if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return utf8 && iswalnum_l(static_cast<wint_t>(c), utf8);
}

// The words of UTF-8 text with their counts.
inline std::map<std::string, int> WordCounts(const std::string& text) {
  std::u32string normalised;
  for (char32_t c : DecodeUtf8(text)) {
    if (char32_t composed = normalised.empty() ? 0 : ComposedLetter(normalised.back(), c)) {
      normalised.back() = composed;
    } else {
      AppendNormalised(c, normalised);
    }
  }
  std::map<std::string, int> words;
  std::u32string word;
  for (char32_t c : normalised + U" ") {
    if (IsWordChar(c)) {
      word.push_back(c);
    } else if (!word.empty()) {
      ++words[EncodeUtf8(word)];
      word.clear();
    }
  }
  return words;
}

inline int WordTotal(const std::map<std::string, int>& words) {
  int total = 0;
  for (const auto& [word, count] : words) total += count;
  return total;
}

// The share of the reference's words that ours holds (1 for a reference without words).
inline double WordRecall(const std::map<std::string, int>& reference, const std::map<std::string, int>& ours) {
  int total = 0, kept = 0;
  for (const auto& [word, count] : reference) {
    total += count;
    const auto it = ours.find(word);
    kept += std::min(count, it == ours.end() ? 0 : it->second);
  }
  return total ? static_cast<double>(kept) / total : 1.0;
}

}  // namespace kelvra::test
