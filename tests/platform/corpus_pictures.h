#pragma once
// The picture groups of the corpus' RTF files, taken out of the text without the RTF reader.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvra::test {

struct CorpusPicture {
  std::string kind;  // "wmetafile", "emfblip", "jpegblip", ...
  int32_t picw = 0, pich = 0;
  std::string data;
};

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A small reader of \pict groups: keywords of the group itself, hexadecimal data at its own
// level; nested groups (\*\blipuid and the like) are skipped. Pictures with \bin data are left out.
inline std::vector<CorpusPicture> PicturesOf(const std::string& rtf) {
  std::vector<CorpusPicture> out;
  size_t at = 0;
  while ((at = rtf.find("{\\pict", at)) != std::string::npos) {
    CorpusPicture pic;
    int depth = 0, high = -1;
    bool binary = false;
    size_t i = at;
    for (; i < rtf.size(); ++i) {
      const char c = rtf[i];
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) break;
      } else if (c == '\\' && depth == 1) {
        size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word = rtf.substr(i + 1, j - i - 1);
        size_t k = j;
        if (k < rtf.size() && rtf[k] == '-') ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
        const int32_t value = k > j ? std::atoi(rtf.substr(j, k - j).c_str()) : 0;
        if (word == "wmetafile" || word == "emfblip" || word == "jpegblip" || word == "pngblip" ||
            word == "dibitmap" || word == "wbitmap")
          pic.kind = word;
        if (word == "picw") pic.picw = value;
        if (word == "pich") pic.pich = value;
        if (word == "bin") binary = true;
        i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;
      } else if (depth == 1) {
        const int v = HexValue(c);
        if (v < 0) continue;
        if (high < 0) {
          high = v;
        } else {
          pic.data.push_back(static_cast<char>(high * 16 + v));
          high = -1;
        }
      }
    }
    if (!binary) out.push_back(std::move(pic));
    at = i;
  }
  return out;
}

}  // namespace kelvra::test
