#pragma once
// Word recall of converted text against a reference text: the reference's words found in ours,
// both counted as multisets of words. A word is a run of Unicode letters, digits and '_' (as a
// regular expression's \w+ finds them) after NFKC normalisation; case counts.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <string>

namespace kelvra::test {

// The words of UTF-8 text with their counts.
inline std::map<std::string, int> WordCounts(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  const icu::UnicodeString normalised = nfkc->normalize(icu::UnicodeString::fromUTF8(text), status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::map<std::string, int> words;
  icu::UnicodeString word;
  auto flush = [&] {
    if (word.isEmpty()) return;
    std::string utf8;
    word.toUTF8String(utf8);
    ++words[utf8];
    word.remove();
  };
  for (int32_t i = 0; i < normalised.length(); i = normalised.moveIndex32(i, 1)) {
    const UChar32 c = normalised.char32At(i);
    if (c == '_' || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) {
      word.append(c);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

inline int WordTotal(const std::map<std::string, int>& words) {
  int total = 0;
  for (const auto& [word, count] : words) total += count;
  return total;
}

// The share of the reference's words that ours holds (1 for a reference without words). With the
// two sides swapped it is the share of our words that the reference holds.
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
