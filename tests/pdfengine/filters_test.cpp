// Each stream filter, checked by round trip through a decoder written apart from the encoder
// (zlib's own for Flate) on the inputs where encoders go wrong.
#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <string>

#include "pdfengine/pdf_syntax.h"
#include "pdfengine/stream_filters.h"

namespace kelvra::pdf {
namespace {

// Runs the input through a chain whose head is the first filter. Finish must come before Data so
// that pending groups and end markers reach the buffer.
std::string Encode(TCompression c, TEncoding e, const std::string& input) {
  TPlBuffer out("test");
  TFilterChain chain("test", &out, c, e);
  chain.Head().WriteText(input);
  chain.Head().Finish();
  return out.Data();
}

std::string DecodeRunLength(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    // A length byte from 0 to 127 copies the next len + 1 bytes literally. A byte from 129 to 255
    // repeats the next byte 257 − len times (129 → 128 copies, 255 → 2), and 128 ends the data.
    auto len = static_cast<unsigned char>(in[i++]);
    if (len == 128) return out;
    if (len < 128) {
      out += in.substr(i, len + 1u);
      i += len + 1u;
    } else {
      out.append(257u - len, in.at(i++));
    }
  }
  // The test fails if the input runs out without the 128 end marker.
  ADD_FAILURE() << "no end marker";
  return out;
}

std::string DecodeASCII85(const std::string& in) {
  std::string out;
  uint32_t group[5];
  int n = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    // A '~' must begin the final ~> with nothing after it.
    if (c == '~') {
      EXPECT_EQ(in.substr(i), "~>");
      break;
    }
    if (c == '\n' || c == ' ') continue;
    // A 'z' stands for four zero bytes and is allowed only between groups, never inside one.
    if (c == 'z') {
      EXPECT_EQ(n, 0);
      out.append(4, '\0');
      continue;
    }
    // Each digit is its character minus '!', so '!' is 0 and 'u' is 84.
    group[n++] = static_cast<uint32_t>(c - '!');
    // Five digits form one base-85 number, written out as four big-endian bytes.
    if (n == 5) {
      uint64_t v = 0;
      for (uint32_t d : group) v = v * 85 + d;
      for (int k = 3; k >= 0; --k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
      n = 0;
    }
  }
  // A final group of n digits, at least two, is padded with 84 and yields n − 1 bytes. For
  // example, the "!!!" written for two zero bytes gives back exactly two.
  if (n > 0) {
    EXPECT_GE(n, 2);
    for (int k = n; k < 5; ++k) group[k] = 84;
    uint64_t v = 0;
    for (uint32_t d : group) v = v * 85 + d;
    for (int k = 0; k < n - 1; ++k) out += static_cast<char>((v >> (8 * (3 - k))) & 0xFF);
  }
  return out;
}

std::string DecodeHex(const std::string& in) {
  std::string out;
  int high = -1;
  for (char c : in) {
    if (c == '>') break;
    if (c == '\n') continue;
    // Letters are read as uppercase A–F; newlines are skipped and '>' ends the data.
    int v = c <= '9' ? c - '0' : c - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  // An odd digit count leaves a half byte pending and fails here.
  EXPECT_EQ(high, -1);
  return out;
}

std::string Inflate(const std::string& in) {
  // uncompress needs the zlib-wrapped format and a big enough buffer; 1 MiB covers the largest
  // case of 5000 bytes.
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                       in.size()),
            Z_OK);
  out.resize(size);
  return out;
}

struct TCase {
  const char* edge;
  std::string bytes;
};

std::vector<TCase> Cases() {
  std::vector<TCase> cases = {
      {"empty", ""},
      {"four zero bytes (ASCII85 z)", std::string(4, '\0')},
      {"run of 128", std::string(128, 'a')},
      {"run of 129", std::string(129, 'a')},
      {"run of 257", std::string(257, 'b')},
      {"literal of 128 then a run", std::string("x") + std::string(127, '\0') + "yyyy"},
      {"two equal bytes stay literal", "aab"},
      {"ends with a run of three", "abccc"},
      {"all byte values", ""},
  };
  // The length constructor takes the first n bytes, including the embedded NUL, so each prefix
  // from 1 to 9 bytes is a separate case.
  for (int n = 1; n <= 9; ++n) cases.push_back({"short input", std::string("\xFF\x00\x7Fq\x80zz!\x01", n)});
  // The all-byte-values entry is index 8 and is filled only here. The short inputs were appended
  // behind it, so its index does not move.
  for (int i = 0; i < 256; ++i) cases[8].bytes += static_cast<char>(i);
  std::string mixed;
  // Every seventh byte is zero and the rest follow (i · 31) & 0xFF, so zeros and varied literals
  // mix over 5000 bytes.
  for (int i = 0; i < 5000; ++i) mixed += static_cast<char>(i % 7 == 0 ? 0 : (i * 31) & 0xFF);
  cases.push_back({"long mixed", mixed});
  return cases;
}

TEST(StreamFilters, RoundTripEveryFilter) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(DecodeRunLength(Encode(TCompression::RunLength, TEncoding::None, c.bytes)), c.bytes);
    EXPECT_EQ(DecodeASCII85(Encode(TCompression::None, TEncoding::ASCII85, c.bytes)), c.bytes);
    EXPECT_EQ(DecodeHex(Encode(TCompression::None, TEncoding::ASCIIHex, c.bytes)), c.bytes);
    EXPECT_EQ(Inflate(Encode(TCompression::Flate, TEncoding::None, c.bytes)), c.bytes);
    EXPECT_EQ(Inflate(Encode(TCompression::FastFlate, TEncoding::None, c.bytes)), c.bytes);
    // Combined chains are decoded in reverse: the encoding is undone first, then the compression.
    EXPECT_EQ(Inflate(DecodeASCII85(Encode(TCompression::Flate, TEncoding::ASCII85, c.bytes))), c.bytes);
    EXPECT_EQ(DecodeRunLength(DecodeHex(Encode(TCompression::RunLength, TEncoding::ASCIIHex, c.bytes))), c.bytes);
  }
}

TEST(StreamFilters, ASCII85WritesZForZeroGroupsOnly) {
  // Eight zero bytes are two full groups, so the output is two z's and the end marker with no line
  // break.
  EXPECT_EQ(Encode(TCompression::None, TEncoding::ASCII85, std::string(8, '\0')), "zz~>");
  // A final partial group of zeros is written out, not as 'z'.
  EXPECT_EQ(Encode(TCompression::None, TEncoding::ASCII85, std::string(2, '\0')), "!!!~>");
}

TEST(StreamFilters, FilterEntryNamesDecodeOrder) {
  TPlBuffer out("test");
  // The filter array lists decoders in the order a reader applies them, with the encoding first
  // because it was applied last.
  EXPECT_EQ(TFilterChain("s", &out, TCompression::Flate, TEncoding::ASCII85).FilterEntry(),
            "[/ASCII85Decode /FlateDecode]");
  EXPECT_EQ(TFilterChain("s", &out, TCompression::RunLength, TEncoding::None).FilterEntry(), "/RunLengthDecode");
  // With neither filter the entry is empty.
  EXPECT_EQ(TFilterChain("s", &out, TCompression::None, TEncoding::None).FilterEntry(), "");
}

TEST(PdfSyntax, NumbersIgnoreTheLocale) {
  // The converter runs under the user's locale; numbers must not pick up its decimal comma.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // By default the output rounds to three decimals (12.3456 → 12.346) without trailing zeros. A
  // value that rounds to zero prints 0, not -0, and the second argument sets the number of
  // decimals.
  EXPECT_EQ(Num(0.5), "0.5");
  EXPECT_EQ(Num(612), "612");
  EXPECT_EQ(Num(-0.0001), "0");
  EXPECT_EQ(Num(12.3456), "12.346");
  EXPECT_EQ(Num(1.0 / 3.0, 5), "0.33333");
  if (previous) std::setlocale(LC_NUMERIC, "C");
}

TEST(PdfSyntax, NamesStringsAndTextStrings) {
  EXPECT_EQ(Name("Helvetica-Bold"), "/Helvetica-Bold");
  // Space, '#' and parentheses are escaped as # plus two hex digits: space → #20, # → #23, ( →
  // #28, ) → #29.
  EXPECT_EQ(Name("a b#(c)"), "/a#20b#23#28c#29");
  // Parentheses and backslash get a backslash, and a newline becomes \n.
  EXPECT_EQ(LiteralString("a(b)\\c\n"), "(a\\(b\\)\\\\c\\n)");
  EXPECT_EQ(TextStringBytes("Plain"), "Plain");
  // Text outside ASCII becomes UTF-16BE after the FE FF mark: one unit for a two-byte sequence and
  // a surrogate pair for a four-byte one.
  EXPECT_EQ(TextStringBytes("\xC3\xA9"), std::string("\xFE\xFF\x00\xE9", 4));
  EXPECT_EQ(TextStringBytes("\xF0\x9F\x98\x80"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
  // Malformed UTF-8 never reads past the end.
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), std::u32string(U"\uFFFD\uFFFD"));
}

}  // namespace
}  // namespace kelvra::pdf
