/*
 * Checks TRtfScanner alone through RecordingScanner, with no document model. Each test builds a
 * scanner on one string, calls ReadRtf once, then inspects the joined text, per-character
 * attributes, recorded control words, picture bytes, ended destinations or stop reason. The last
 * test checks TRtfGroupStack's depth bound and search on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "readers/rtf/rtf_group_stack.h"
#include "readers/rtf/rtf_recording_scanner.h"

namespace kelvra {
namespace {

using test::RecordingScanner;
using namespace std::string_literals;

// One RTF snippet and the document text it gives (paragraphs joined by '|').
struct TextCase {
  const char* what;
  std::string rtf;
  std::string text;
};

TEST(RtfScanner, SnippetsToText) {
  // Each case reads a fresh scanner. The expected text shows which groups are skipped, which
  // escapes become characters, and where malformed input stops the read.
  const TextCase cases[] = {
      {"two paragraphs", "{\\rtf1 Hello\\par World}", "Hello|World"},
      {"text after the final brace", "{\\rtf1 a}tail", "a"},
      {"hex escape keeps the byte", "{\\rtf1 \\'e4\\'C4}", "\xE4\xC4"},
      {"unicode escape reads its fallback", "{\\rtf1 \\u228?}", "?"},
      {"unicode escape with a count", "{\\rtf1 \\uc1\\u8212 -x}", "-x"},
      {"unknown word after \\* skips its group", "{\\rtf1 a{\\*\\unknownword hidden}b}", "ab"},
      {"unknown word without \\* keeps the text", "{\\rtf1 a{\\unknownword kept}b}", "akeptb"},
      {"known destination after \\*", "{\\rtf1 a{\\*\\fldinst x}b}", "ab"},
      {"tilde is a blank", "{\\rtf1 a\\~b}", "a b"},
      {"escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
      {"broken hex escape ends the read", "{\\rtf1 ab\\'4xcd}", "ab"},
      {"source line breaks are no paragraphs", "{\\rtf1 a\r\nb\nc\rd}", "abcd"},
      {"line is a line break", "{\\rtf1 a\\line b}", "a\nb"},
      {"tab", "{\\rtf1 a\\tab b}", "a\tb"},
      {"double quotes", "{\\rtf1 \\ldblquote x\\rdblquote}", "\"x\""},
      {"dashes and quotes", "{\\rtf1 \\endash\\emdash\\_\\lquote\\emspace}", "\x96\x96\x96'\xA0"},
      {"a 30-letter word is dropped whole", "{\\rtf1 a\\abcdefghijklmnopqrstuvwxyzabcd b}", "ab"},
      {"case matters", "{\\rtf1 a\\PAR b}", "ab"},
      {"a zero byte ends the text", "{\\rtf1 a\0b}"s, "a"},
      {"a closing brace too many", "}{\\rtf1 a}", ""},
      {"end of input inside a control word", "{\\rtf1 a\\", "a"},
      {"font table text stays out", "{\\rtf1{\\fonttbl{\\f0 Arial;}}x}", "x"},
      {"escaped brace in a skipped group stays out", "{\\rtf1 a{\\*\\foo \\{\\~}b}", "ab"},
      {"header not taken is skipped", "{\\rtf1 {\\header h}b}", "b"},
      {"footnote text stays out", "{\\rtf1 a{\\footnote f}b}", "ab"},
      {"picture data is not text", "{\\rtf1 a{\\pict\\wmetafile8 0102ab}b}", "ab"},
      {"number text groups are skipped", "{\\rtf1 {\\listtext 1.}item}", "item"},
      {"shape instruction skipped, result kept", "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn a}{\\sv b}}}{\\shprslt r}}}", "r"},
      {"field result kept, instruction not", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}", "link"},
      {"rtf-code region is literal", "{\\rtf1 a\\wprtf1 {\\b x}\\wprtf0 b}", "a{\\b x} b"},
      // A backslash before a line break ends the paragraph, as RTF defines it.
      {"backslash line feed", "{\\rtf1 a\\\nb\\\r\nc}", "a|b|c"},
      // Escaped braces and binary data inside a shape do not move the brace count.
      {"escaped brace in a shape", "{\\rtf1 a{\\*\\shpinst x\\{ y{\\sp z}}b}", "ab"},
      {"escaped backslash in a shape", "{\\rtf1 a{\\*\\shpinst x\\\\}b}", "ab"},
      {"binary data in a shape", "{\\rtf1 a{\\*\\shpinst \\bin3 }}}}b}", "ab"},
      {"picture in a shape result", "{\\rtf1 {\\shprslt r{\\pict 01\\}}s}}", "rs"},
      // The end marker is found after a lone backslash too.
      {"rtf-code end after a backslash", "{\\rtf1 \\wprtf1 a\\\\wprtf0 b}", "a\\ b"},
      {"rtf-code partial marker is text", "{\\rtf1 \\wprtf1 \\wpr\\wprtf0 }", "\\wpr "},
      // Binary data is consumed raw, never more than there is, never backwards.
      {"binary data is skipped", "{\\rtf1 a\\bin3 {\\}b}", "ab"},
      {"negative binary length", "{\\rtf1 a\\bin-5 b}", "ab"},
      {"huge binary length", "{\\rtf1 a\\bin2000000000 xyz", "a"},
      {"binary data in a skipped group", "{\\rtf1 a{\\*\\foo \\bin2 }}}b}", "ab"},
  };
  for (const TextCase& c : cases) {
    RecordingScanner scanner(c.rtf);
    scanner.ReadRtf();
    EXPECT_EQ(scanner.Text(), c.text) << c.what;
  }
}

// Malformed input ends the read and keeps the text before it; the scanner says why, so a caller
// can tell that the document it got is partial. Nothing but blanks and zero bytes after the
// document's end, or the end of the input inside a group, is no reason.
TEST(RtfScanner, StopReasons) {
  const struct {
    std::string rtf;
    std::string_view reason;
  } cases[] = {
      {"{\\rtf1 a\\par b}", ""},
      {"{\\rtf1 a}\r\n\0\0 \t"s, ""},
      {"{\\rtf1 a", ""},
      {"{\\rtf1 a\0b}"s, kRtfStopZeroByte},
      {"{\\rtf1 a\\'4 b}", kRtfStopBrokenHex},
      {"{\\rtf1 a" + std::string(TRtfGroupStack::kMaxDepth + 1, '{') + "b", kRtfStopTooDeep},
      {"}{\\rtf1 a}", kRtfStopExtraBrace},
      {"{\\rtf1 a}\r\n}}{\\rtf1 b}", kRtfStopExtraBrace},
      {"{\\rtf1 a}tail", kRtfStopAfterEnd},
  };
  for (const auto& c : cases) {
    RecordingScanner scanner(c.rtf);
    scanner.ReadRtf();
    EXPECT_EQ(scanner.TruncationReason(), c.reason) << c.rtf;
  }
}

TEST(RtfScanner, BoldSwitchesByParameter) {
  RecordingScanner scanner("{\\rtf1 \\b x\\b0 y\\b1 z\\b7 w{\\i q}r}");
  scanner.ReadRtf();
  const auto& p = scanner.Paragraphs.at(0);
  ASSERT_EQ(p.Text, "xyzwqr");
  // \b0 turns bold off, \b1 and \b7 turn it on, and the group around q inherits bold.
  const bool bold[] = {true, false, true, true, true, true};
  for (size_t i = 0; i < p.Text.size(); ++i) {
    EXPECT_EQ((p.Attrs[i].Flags & Bit(afsBold)) != 0, bold[i]) << i;
  }
  EXPECT_TRUE(p.Attrs[4].Flags & Bit(afsItalic));
  EXPECT_FALSE(p.Attrs[5].Flags & Bit(afsItalic)) << "the group end restores the attribute";
}

TEST(RtfScanner, RtfCodeRegionCarriesItsFlag) {
  RecordingScanner scanner("{\\rtf1 a\\wprtf1 {x}\\wprtf0 b}");
  scanner.ReadRtf();
  const auto& p = scanner.Paragraphs.at(0);
  ASSERT_EQ(p.Text, "a{x} b");
  for (size_t i = 0; i < p.Text.size(); ++i) {
    // Only indices 1 to 3, the literal "{x}", carry the flag; the blank after the region and both
    // letters do not.
    EXPECT_EQ((p.Attrs[i].Flags & Bit(afsIsRTFCode)) != 0, i >= 1 && i <= 3) << i;
  }
}

TEST(RtfScanner, OptionalHyphenMarksTheNextCharacter) {
  RecordingScanner scanner("{\\rtf1 ab\\-cd}");
  scanner.ReadRtf();
  const auto& p = scanner.Paragraphs.at(0);
  ASSERT_EQ(p.Text, "abcd");
  EXPECT_FALSE(p.Attrs[1].Flags & Bit(afsHyphen));
  EXPECT_TRUE(p.Attrs[2].Flags & Bit(afsHyphen));
  EXPECT_FALSE(p.Attrs[3].Flags & Bit(afsHyphen));
}

TEST(RtfScanner, UpAndDownTakeTheSizeOfTheLastCharacter) {
  // The size comes from a copy of the last inserted entry, not from the store.
  RecordingScanner scanner("{\\rtf1 a\\plain\\up b\\plain\\dn0 c}", 12);
  scanner.ReadRtf();
  const auto& p = scanner.Paragraphs.at(0);
  ASSERT_EQ(p.Text, "abc");
  EXPECT_EQ(p.Attrs[1].Size, 12);
  EXPECT_TRUE(p.Attrs[1].Flags & Bit(afsSuper));
  EXPECT_EQ(p.Attrs[2].Size, 12);
  // \dn0 turns subscript off, so c has neither afsSub nor a changed size.
  EXPECT_FALSE(p.Attrs[2].Flags & Bit(afsSub));
}

TEST(RtfScanner, FontSizeInHalfPoints) {
  RecordingScanner scanner("{\\rtf1 \\fs24 a\\fs b\\fs0 c\\fs23 d}", 12);
  scanner.ReadRtf();
  const auto& p = scanner.Paragraphs.at(0);
  ASSERT_EQ(p.Text, "abcd");
  // Sizes are half points divided by two: 24 gives 12, and 23 gives 11.
  EXPECT_EQ(p.Attrs[0].Size, 12);
  EXPECT_EQ(p.Attrs[1].Size, 50) << "the table default 100 half points";
  EXPECT_EQ(p.Attrs[2].Size, 10);
  EXPECT_EQ(p.Attrs[3].Size, 11);
}

TEST(RtfScanner, ControlWordLettersAndParameters) {
  RecordingScanner scanner(
      "{\\rtf1\\abcdefghijklmnopqrstuvwxyzabcd\\fs99999999999\\fs-99999999999\\li-\\sb007 \\ql5}");
  scanner.ReadRtf();
  // Words[0] is \rtf1. The long word is kept cut to 29 letters without a parameter. Overflowing
  // parameters clamp to the int32 limits, "\li-" has no parameter, and "\sb007" reads as 7.
  ASSERT_EQ(scanner.Words.size(), 7u);
  EXPECT_EQ(scanner.Words[1].Word(), "abcdefghijklmnopqrstuvwxyzabc");
  EXPECT_FALSE(scanner.Words[1].HasParameter);
  EXPECT_EQ(scanner.Words[2].Parameter, 2147483647);
  EXPECT_EQ(scanner.Words[3].Parameter, -2147483647 - 1);
  EXPECT_FALSE(scanner.Words[4].HasParameter);
  EXPECT_EQ(scanner.Words[5].Parameter, 7);
  EXPECT_EQ(scanner.Words[6].Word(), "ql");
  EXPECT_EQ(scanner.Words[6].Parameter, 5);
}

TEST(RtfScanner, BinaryDataGoesToThePicture) {
  RecordingScanner scanner("{\\rtf1 {\\pict\\bin4 {}\\\\ 41}}"s);
  scanner.ReadRtf();
  // \bin4 takes the next four bytes raw, braces and backslashes included. The hex digits 4 and 1
  // then arrive as characters, and closing the group finishes one picture.
  EXPECT_EQ(scanner.PictureBytes, "{}\\\\41");
  EXPECT_EQ(scanner.FinishedPictures, 1);
}

TEST(RtfScanner, DeepNestingEndsTheReadKeepingTheText) {
  std::string rtf = "{\\rtf1 a";
  rtf += std::string(TRtfGroupStack::kMaxDepth + 10, '{') + "b";
  RecordingScanner scanner(rtf);
  // Overflowing the stack returns rrTooDeep, keeps the text read so far and unwinds every group.
  EXPECT_EQ(scanner.ReadRtf(), rrTooDeep);
  EXPECT_EQ(scanner.Text(), "a");
  EXPECT_EQ(scanner.GroupDepth(), 0);

  // 200 nested groups stay within the bound and read normally.
  std::string fine = "{\\rtf1 " + std::string(200, '{') + "x" + std::string(200, '}') + "}";
  RecordingScanner ok(fine);
  EXPECT_EQ(ok.ReadRtf(), rrContinue);
  EXPECT_EQ(ok.Text(), "x");
}

TEST(RtfScanner, OpenDestinationsCloseAtTheEnd) {
  // Neither group closes. At the end of input the picture is finished, and both destinations end
  // innermost first, leaving the text state.
  RecordingScanner scanner("{\\rtf1 a{\\header h{\\pict 0102");
  scanner.TakeHeaders = true;
  scanner.ReadRtf();
  EXPECT_EQ(scanner.GroupDepth(), 0);
  EXPECT_EQ(scanner.FinishedPictures, 1);
  ASSERT_EQ(scanner.EndedDestinations.size(), 2u);
  EXPECT_EQ(scanner.EndedDestinations[0], rdsPictureData);
  EXPECT_EQ(scanner.EndedDestinations[1], rdsHeader);
  EXPECT_EQ(scanner.State(), rdsText);
}

TEST(RtfScanner, DestinationTextReachesItsHandler) {
  RecordingScanner scanner("{\\rtf1{\\colortbl;\\red255;}{\\*\\fldinst {\\field{\\*\\fldinst A\\\\B\\{}}}x}");
  scanner.ReadRtf();
  EXPECT_EQ(scanner.Text(), "x");
  EXPECT_EQ(scanner.DestinationChars, ";;A\\B{");
}

TEST(RtfGroupStack, BoundAndSearch) {
  TRtfGroupStack stack;
  TRtfGroup group{};
  group.State = rdsFontTable;
  EXPECT_TRUE(stack.Push(group));
  group.State = rdsText;
  // The bound is kMaxDepth entries: the first push plus kMaxDepth - 1 more fill it, and the next
  // push fails.
  for (int i = 1; i < TRtfGroupStack::kMaxDepth; ++i) ASSERT_TRUE(stack.Push(group));
  EXPECT_FALSE(stack.Push(group));
  EXPECT_EQ(stack.Depth(), TRtfGroupStack::kMaxDepth);
  EXPECT_TRUE(stack.Contains(rdsFontTable));
  EXPECT_FALSE(stack.Contains(rdsStylesheet));
  TRtfGroup out{};
  while (stack.Pop(out)) {
  }
  EXPECT_EQ(out.State, rdsFontTable);
  EXPECT_TRUE(stack.Empty());
}

}  // namespace
}  // namespace kelvra
