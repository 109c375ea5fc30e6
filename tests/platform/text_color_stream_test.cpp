/*
 * Checks the small platform helpers directly against literal expectations: number parsing, UTF-8
 * reading and writing, colour names, file-name parts, memory and file streams, and a registry that
 * creates objects by class name. The cases pin down edge behaviour: the default returned for
 * unreadable or overflowing numbers, how bad UTF-8 is split into bytes, and the exceptions each
 * helper throws when it fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "platform/colors.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "test_support.h"

namespace kelvra {

// Every unreadable text gives the default 99. That covers a trailing letter or space, an empty or
// blank string, and 2147483648, one past INT32_MAX. Leading spaces and a sign are accepted, $ and
// 0x both mark hexadecimal, and $FFFFFFFF wraps to -1.
TEST(Text, StrToIntDefFollowsPlatformRules) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"12", 12}, {"  -7", -7}, {"+3", 3}, {"$1F", 31}, {"0x10", 16}, {"$FFFFFFFF", -1},
               {"12a", 99}, {"", 99}, {" ", 99}, {"2147483648", 99}, {"-2147483648", INT32_MIN}, {"1 ", 99}};
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, 99), c.expected) << '"' << c.text << '"';
  EXPECT_THROW(StrToInt("x"), EConvertError);
  EXPECT_TRUE(SameText("TWPRtfReader", "twprtfREADER"));
  // Only a dot is taken as the decimal separator; the comma form gives no value.
  EXPECT_EQ(*TryStrToFloat("29.7"), 29.7);
  EXPECT_FALSE(TryStrToFloat("29,7"));
}

TEST(Text, Utf8ReadAndWritten) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> chars;  // 0x80000000 + byte for a byte read alone
  };
  constexpr char32_t kBad = 0x80000000;
  const std::vector<Case> cases = {
      {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'A', 0xE9, 0x20AC, 0x1F600}},
      {"\xC3", {kBad + 0xC3}},                       // cut short
      {"\xC3(", {kBad + 0xC3, U'('}},                // no continuation byte
      {"\xC0\xAF", {kBad + 0xC0, kBad + 0xAF}},      // overlong
      {"\xED\xA0\x80", {kBad + 0xED, kBad + 0xA0, kBad + 0x80}},  // a surrogate
      {"\xF4\x90\x80\x80", {kBad + 0xF4, kBad + 0x90, kBad + 0x80, kBad + 0x80}},  // beyond U+10FFFF
      {"\xFF", {kBad + 0xFF}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> chars;
    // NextUtf8Char moves pos forward itself. On failure it leaves the single offending byte in ch,
    // which the loop marks by adding kBad. So an overlong form or a surrogate yields one entry per
    // byte, never one merged character.
    size_t pos = 0;
    char32_t ch = 0;
    while (pos < c.bytes.size()) chars.push_back(NextUtf8Char(c.bytes, pos, ch) ? ch : kBad + ch);
    EXPECT_EQ(chars, c.chars) << c.bytes;
  }
  std::string written;
  for (char32_t ch : {U'A', char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}}) AppendUtf8(written, ch);
  EXPECT_EQ(written, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Colors, StringToColorForms) {
  EXPECT_EQ(StringToColor("clRed"), 0x0000FF);
  EXPECT_EQ(StringToColor("CLNONE"), 0x1FFFFFFF);
  EXPECT_EQ(StringToColor("clWindow"), static_cast<TColor>(0xFF000005));
  EXPECT_EQ(StringToColor("255"), 255);
  EXPECT_EQ(StringToColor("$00FF00"), 0x00FF00);
  EXPECT_THROW(StringToColor("reddish"), EConvertError);
  // The system colour clWindow resolves to a plain RGB value (white here), while an ordinary
  // colour such as clRed passes through unchanged.
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToString(clBlue), "clBlue");
}

TEST(FileNames, Parts) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  // Only the last path part is searched, so the dot in directory b.d gives no extension, and
  // ChangeFileExt below appends rather than replaces.
  EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
  EXPECT_EQ(ExtractFileExt("c.tar.gz"), ".gz");
  EXPECT_EQ(ChangeFileExt("/a/b/c.txt", ".PDF"), "/a/b/c.PDF");
  EXPECT_EQ(ChangeFileExt("/a/b.d/c", ".PDF"), "/a/b.d/c.PDF");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/"), "/");
  // An empty path stays empty; no delimiter is added to it.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
}

TEST(Streams, MemoryAndFile) {
  TMemoryStream m;
  m.WriteString("hello");
  EXPECT_EQ(m.Size(), 5);
  m.SetPosition(1);
  char b[3];
  m.ReadBuffer(b, 3);
  EXPECT_EQ(std::string(b, 3), "ell");
  // Position is 4 of 5 after reading "ell", so a further 3-byte read cannot be satisfied and
  // throws instead of returning a short count.
  EXPECT_THROW(m.ReadBuffer(b, 3), EStreamError);
  // Seeking before the start is clamped to position 0 rather than failing.
  EXPECT_EQ(m.Seek(-100, TSeekOrigin::soCurrent), 0);

  test::TempDir dir;
  const auto path = dir.path() / "stream.bin";
  m.SaveToFile(path.string());
  TMemoryStream back;
  back.LoadFromFile(path.string());
  EXPECT_EQ(back.Data(), "hello");
  // The constructor is expected to throw EFOpenError for a missing file, so reaching FAIL means it
  // returned normally.
  try {
    TFileStream f(dir.file("missing.bin"), fmOpenRead | fmShareDenyWrite);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file"), std::string::npos);
  }
  EXPECT_THROW(TFileStream("/dev/null", fmOpenRead), EFOpenError);  // not a regular file
}

struct Shape {
  virtual ~Shape() = default;
  virtual int Sides() const = 0;
};
struct Square : Shape {
  int Sides() const override { return 4; }
};

TEST(ClassRegistry, CreatesByNameWithoutCase) {
  TClassRegistry<Shape> reg;
  // Names are compared without regard to case, so the second registration under tsquare counts as
  // a duplicate and is refused. The first factory stays in place and serves Create("TSQUARE").
  EXPECT_TRUE(reg.Register("TSquare", [] { return std::make_unique<Square>(); }));
  EXPECT_FALSE(reg.Register("tsquare", [] { return std::unique_ptr<Shape>(); }));
  EXPECT_EQ(reg.Create("TSQUARE")->Sides(), 4);
  // An unknown name raises EClassNotFound, and its message carries the name that was asked for.
  try {
    reg.Create("TCircle");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TCircle not found");
  }
}

}  // namespace kelvra
