#include "pdfengine/code_pages.h"

#include <iconv.h>

#include <string>

namespace kelvra::pdf {

int CodePageOfCharset(int charset) {
  switch (charset) {
    case 2: return 0;
    case 238: return 1250;
    case 204: return 1251;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 163: return 1258;
    case 222: return 874;
    default: return 1252;
  }
}

TCodePageTable CodePageToUnicode(int codePage) {
  TCodePageTable table{};
  for (char32_t b = 0; b < 128; ++b) table[b] = b;
  if (codePage == 0) return table;
  std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  for (unsigned b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inp = &in;
    size_t inLeft = 1;
    char* outp = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
      table[b] = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t{out[3]} << 24));
    }
  }
  iconv_close(cd);
  return table;
}

}  // namespace kelvra::pdf
