#pragma once
// Words of texts for scoring what a conversion keeps against a reference text: multisets of
// word tokens, compared with regard to case.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kelvra::test {

using TWords = std::map<std::string, int>;

// The words of a text as a multiset: runs of letters, digits and '_' after NFKC normalisation,
// with regard to case.
inline TWords Words(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  EXPECT_TRUE(U_SUCCESS(status));
  const icu::UnicodeString text = nfkc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
  EXPECT_TRUE(U_SUCCESS(status));
  TWords words;
  icu::UnicodeString word;
  auto flush = [&] {
    if (word.isEmpty()) return;
    std::string w;
    word.toUTF8String(w);
    ++words[w];
    word.remove();
  };
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    const bool inWord = c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
    if (inWord) {
      word.append(c);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

// How many of the words of a are found in b, counted with their multiplicity.
inline int Common(const TWords& a, const TWords& b) {
  int common = 0;
  for (const auto& [word, count] : a) {
    const auto it = b.find(word);
    if (it != b.end()) common += std::min(count, it->second);
  }
  return common;
}

inline int Total(const TWords& words) {
  int total = 0;
  for (const auto& [word, count] : words) total += count;
  return total;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace kelvra::test
