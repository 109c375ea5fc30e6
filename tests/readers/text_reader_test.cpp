// The reader base and the plain-text reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/rtf_text_io.h"
#include "readers/text_reader.h"

namespace kelvra {
namespace {

// One paragraph as these tests compare it: the text joined from all of its line records, and
// whether it has the page-break-before flag. The defaulted == compares both fields, so whole
// expected vectors can go to EXPECT_EQ.
struct Par {
  std::string text;
  bool pageBreak = false;
  bool operator==(const Par&) const = default;
};

// gtest prints failing values with this. Bytes outside 32..126 appear as \x and hex, so a tab
// prints as \x9. std::dec is restored after each one so the next bytes do not print in hex.
std::ostream& operator<<(std::ostream& os, const Par& p) {
  os << '"';
  // unsigned char makes bytes 0x80-0xFF compare above 126 instead of being negative, so they take
  // the \x form.
  for (unsigned char c : p.text) {
    if (c < 32 || c > 126) os << "\\x" << std::hex << int(c) << std::dec;
    else os << c;
  }
  return os << '"' << (p.pageBreak ? " +pagebreak" : "");
}

// A long paragraph is split over several line records (see LongLineSpansLineRecords), so each
// paragraph's lines are joined before it is compared.
std::vector<Par> Paragraphs(const TWPRTFText& e) {
  std::vector<Par> out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    std::string s;
    for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
    out.push_back({s, (p->Flags & pfPageBreakBefore) != 0});
  }
  return out;
}

// Loads bytes through the engine with the "ANSI" load format. The option sets the
// loANSIFormfeedCode bit in the header's LoadOptions. The cases show that a form feed then starts
// a new paragraph marked with a page break, instead of being dropped. Each load must end with
// LoadStatus 0.
std::vector<Par> LoadPlain(const std::string& bytes, bool formFeedOption = false) {
  TWPRTFTextIo e;
  e.TextLoadFormat = "ANSI";
  if (formFeedOption) e.Header->LoadOptions |= Bit(loANSIFormfeedCode);
  TMemoryStream stream(bytes);
  e.LoadFromStream(stream);
  EXPECT_EQ(e.LoadStatus, 0);
  return Paragraphs(e);
}

TEST(PlainTextReader, BytesToParagraphs) {
  // All 128 bytes from 0x80 to 0xFF, to show that none is changed when the input names no Unicode
  // encoding.
  const std::string high = [] {
    std::string s;
    for (int c = 0x80; c <= 0xFF; ++c) s.push_back(static_cast<char>(c));
    return s;
  }();
  struct Case {
    const char* name;
    std::string bytes;
    bool formFeedOption;
    std::vector<Par> expected;
  };
  // CR LF, a lone CR, a lone LF and LF CR each end exactly one paragraph. A final line end leaves
  // an empty last paragraph, and empty input still gives one empty paragraph.
  const std::vector<Case> cases = {
      {"empty input", "", false, {{""}}},
      {"CR LF", "abc\r\ndef", false, {{"abc"}, {"def"}}},
      {"CR alone", "abc\rdef", false, {{"abc"}, {"def"}}},
      {"LF alone ends a paragraph", "abc\ndef", false, {{"abc"}, {"def"}}},
      {"lines of a Linux file", "one\ntwo\n\nfour\n", false, {{"one"}, {"two"}, {""}, {"four"}, {""}}},
      {"CR LF CR LF", "a\r\n\r\nb", false, {{"a"}, {""}, {"b"}}},
      {"LF CR", "a\n\rb", false, {{"a"}, {""}, {"b"}}},
      {"zero byte ends the text", std::string("ab\0cd\r\nef", 9), false, {{"ab"}}},
      {"form feed dropped without the option", "a\fb", false, {{"ab"}}},
      {"form feed with the option", "a\fb", true, {{"a"}, {"b", true}}},
      {"form feed at the very start", "\fab", true, {{"ab", true}}},
      {"form feed after a line end", "a\r\n\fb", true, {{"a"}, {"b", true}}},
      {"backslash and tab are characters", "a\\b\tc", false, {{"a\\b\tc"}}},
      {"bytes 0x80-0xFF kept", high, false, {{high}}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the gtest output, since all cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadPlain(c.bytes, c.formFeedOption), c.expected);
  }
}

// Text that names a Unicode encoding (a byte-order mark, or UTF-8 with a character of more than
// one byte) is stored through the code pages, each character in one that holds it; the mark is
// not printed; anything else stays byte for byte.
TEST(PlainTextReader, UnicodeTextIsStoredInCodePages) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Par> expected;
  };
  // Where a character has no code page, it becomes one '?'. A cut-off sequence of two bytes
  // becomes two '?' characters.
  const std::vector<Case> cases = {
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC" "5\n\xE2\x80\x9Cq\xE2\x80\x9D", {{"Caf\xE9 \x80" "5"}, {"\x93q\x94"}}},
      {"UTF-8 in no code page", "a \xE6\x97\xA5\xE6\x9C\xAC", {{"a ??"}}},
      {"UTF-8 mark", "\xEF\xBB\xBF" "BOM line\n", {{"BOM line"}, {""}}},
      {"UTF-8 mark before bytes that are not UTF-8", "\xEF\xBB\xBF" "a\xE9", {{"a?"}}},
      {"UTF-16 mark", "\xFF\xFE" "A\0\r\0\n\0\xE9\0"s, {{"A"}, {"\xE9"}}},
      {"UTF-16 big-endian mark", "\xFE\xFF\0A\0\n\x20\xAC"s, {{"A"}, {"\x80"}}},
      {"UTF-16 zero character ends the text", "\xFF\xFE" "A\0\0\0B\0"s, {{"A"}}},
      {"Windows-1252 stays byte for byte", "caf\xE9 \x80", {{"caf\xE9 \x80"}}},
      // UTF-8 but for a byte: the byte is a replacement, the rest keeps its letters.
      {"UTF-8 with one bad byte", "Caf\xC3\xA9 na\xC3\xAFve \xC3\xBC\xC3\xB6\n\xFF" "A",
       {{"Caf\xE9 na\xEFve \xFC\xF6"}, {"?A"}}},
      {"a cut-off character is a replacement per byte", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82",
       {{"\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9??"}}},
      // Bad bytes beside few well-formed characters: the text is in a single-byte code page.
      {"Windows-1252 with one accidental UTF-8 pair", "Fu\xDF\x93 na\xEFve \xE9t\xE9",
       {{"Fu\xDF\x93 na\xEFve \xE9t\xE9"}}},
      {"ASCII", "plain\r\ntext", {{"plain"}, {"text"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadPlain(c.bytes), c.expected);
  }
}

// A 1000-character paragraph is stored in more than one line record. Each record keeps a small
// spare capacity and has a first attribute of size 10.
TEST(PlainTextReader, LongLineSpansLineRecords) {
  std::string line;
  // The letters cycle through the alphabet, so a byte lost or doubled where records split changes
  // the joined text.
  for (int i = 0; i < 1000; ++i) line.push_back(static_cast<char>('a' + i % 26));
  TWPRTFTextIo e;
  e.TextLoadFormat = "ANSI";
  TMemoryStream stream(line + "\r\nend");
  e.LoadFromStream(stream);
  ASSERT_EQ(Paragraphs(e), (std::vector<Par>{{line}, {"end"}}));
  int lines = 0;
  for (PTLine l = e.FirstPar->FirstLine; l; l = l->Next) {
    ++lines;
    // Capacity stays above the length but at most 3 more, so no record keeps a large unused
    // buffer.
    EXPECT_LT(l->Len, l->Capacity);
    EXPECT_LE(l->Capacity, l->Len + 3);  // trimmed at the paragraph's end
    ASSERT_NE(l->Attrs, nullptr);
    EXPECT_EQ(l->Attrs[0].Size, 10);
  }
  EXPECT_GT(lines, 1);
  // Paragraphs are numbered from 0 in list order.
  EXPECT_EQ(e.FirstPar->Index, 0);
  EXPECT_EQ(e.FirstPar->Next->Index, 1);
}

// A reader over a stream, set up the way the load operation sets it up.
struct ReaderFixture {
  // The reader's pointers are set to the engine's header, first paragraph and first line. Insert
  // calls then write straight into the engine's text without LoadFromStream.
  TWPRTFTextIo engine;
  TWPTextReader reader;
  explicit ReaderFixture() {
    reader.Engine = &engine;
    reader.Header = engine.Header.get();
    reader.CurrentPar = engine.FirstPar;
    reader.CurrentLine = engine.FirstPar->FirstLine;
  }
};

TEST(ReaderBase, BufferedSource) {
  // Byte i holds i % 251, so any two offsets less than 251 apart hold different values. A read
  // from the wrong offset therefore shows.
  std::string bytes(20000, 'x');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  TMemoryStream stream(bytes);
  TWPTextReader reader;
  reader.AttachStream(&stream);
  for (int i = 0; i < 9000; ++i) ASSERT_EQ(reader.ReadByte(), i % 251);
  // The step back inside the buffer returns byte 8999 again.
  reader.UnreadByte();
  EXPECT_EQ(reader.ReadByte(), 8999 % 251);
  // Moves the stream to the reader's position, 9000, not to the end of the bytes the buffer has
  // read ahead.
  reader.SyncStreamPosition();
  EXPECT_EQ(stream.Position(), 9000);
  EXPECT_EQ(reader.ReadByte(), 9000 % 251);
  // At the start of a fresh buffer, stepping back moves the stream itself.
  reader.SyncStreamPosition();
  reader.UnreadByte();
  EXPECT_EQ(stream.Position(), 9000);
  EXPECT_EQ(reader.ReadByte(), 9000 % 251);
  // After reading from a new position, the last byte comes back once. Then each read returns -1.
  stream.SetPosition(19999);
  reader.SyncStreamPosition();
  stream.SetPosition(19999);
  EXPECT_EQ(reader.ReadByte(), 19999 % 251);
  EXPECT_EQ(reader.ReadByte(), -1);
  EXPECT_EQ(reader.ReadByte(), -1);
}

// With no Engine set, ReadFromStream throws EWPEngineModeError and leaves Status at 3. The
// trailing space is part of the expected message.
TEST(ReaderBase, ReadingWithoutEngineRaises) {
  TWPTextReader reader;
  TMemoryStream stream("abc");
  PTParagraph first = nullptr;
  try {
    reader.ReadFromStream(stream, first);
    // Only reached if no exception was thrown.
    FAIL();
  } catch (const EWPEngineModeError& e) {
    EXPECT_STREQ(e.what(), "Text-Reader class not found ");
  }
  EXPECT_EQ(reader.Status, 3);
}

// PendingChar 'P' goes in before 'a'. Inserting 13, 10 and 0 adds nothing to the text; the only
// line end comes from InsertObjectChar(10), which returns true, while InsertObjectChar(0) returns
// false.
TEST(ReaderBase, InsertCharAndObjectChar) {
  ReaderFixture f;
  f.reader.CurrentAttr.Font = 4;
  f.reader.PendingChar = 'P';
  f.reader.InsertChar('a');
  f.reader.InsertChar(13);
  f.reader.InsertChar(10);
  f.reader.InsertChar(0);
  f.reader.HyphenNext = true;
  f.reader.InsertChar('b');
  EXPECT_TRUE(f.reader.InsertObjectChar(10));
  EXPECT_FALSE(f.reader.InsertObjectChar(0));
  PTLine line = f.engine.FirstPar->FirstLine;
  EXPECT_EQ(LineText(line), std::string("Pab\n"));
  EXPECT_EQ(line->Attrs[1].Font, 4);
  // HyphenNext marks only the next character ('b'); the following one is unmarked.
  EXPECT_EQ(line->Attrs[2].Flags & Bit(afsHyphen), Bit(afsHyphen));
  EXPECT_EQ(line->Attrs[3].Flags & Bit(afsHyphen), 0u);
  EXPECT_TRUE(f.reader.TextInserted);
  EXPECT_EQ(f.reader.ParCount, 4);
}

// The new paragraph copies IndentLeft but not the page-break flag, and is marked for reformatting
// with Index 1. Its first line gets capacity 64, and PendingChar 'z' is discarded.
TEST(ReaderBase, NewParagraphInheritsAndCounts) {
  ReaderFixture f;
  f.engine.FirstPar->IndentLeft = 720;
  f.engine.FirstPar->Flags |= pfPageBreakBefore;
  f.reader.InsertChar('a');
  f.reader.PendingChar = 'z';
  f.reader.NewParagraph();
  PTParagraph second = f.engine.FirstPar->Next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(f.reader.CurrentPar, second);
  EXPECT_EQ(second->IndentLeft, 720);
  EXPECT_EQ(second->Flags & pfPageBreakBefore, 0u);
  EXPECT_NE(second->Flags & pfNeedReformat, 0u);
  EXPECT_EQ(second->Index, 1);
  EXPECT_EQ(f.reader.PendingChar, 0);
  EXPECT_EQ(second->FirstLine->Capacity, 64);
  EXPECT_EQ(f.engine.FirstPar->FirstLine->Capacity, 4);  // trimmed to its length plus 2, even
}

// Two tag calls with "mark" and "MARK" share one id: the second call leaves id at the first call's
// value. A call whose id starts at 0 gets a different id.
TEST(ReaderBase, InsertTextObject) {
  ReaderFixture f;
  int32_t id = 0;
  TTextObj* start = f.reader.InsertTextObject(1, 0, id, true, false, true, "", "mark");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Kind, 3);
  EXPECT_EQ(start->StartTagSet, 1);
  const int32_t startId = id;
  f.reader.InsertChar('x');
  TTextObj* end = f.reader.InsertTextObject(1, 0, id, true, true, true, "", "MARK");
  EXPECT_EQ(id, startId);
  EXPECT_EQ(end->EndTagSet, 1);
  int32_t pageRef = 0;
  TTextObj* ref = f.reader.InsertTextObject(3, 7, pageRef, false, false, false, "%d", "target");
  EXPECT_NE(pageRef, startId);
  EXPECT_EQ(ref->Value, 7);
  EXPECT_EQ(ref->Format, "%d");
  EXPECT_EQ(ref->Name, "target");

  PTLine line = f.engine.FirstPar->FirstLine;
  // The start tag, 'x', the end tag and the reference object store the bytes 2, 'x', 3 and 1.
  ASSERT_EQ(LineText(line), std::string("\x02x\x03\x01"));
  EXPECT_EQ(line->Attrs[0].Id, static_cast<uint32_t>(startId));
  EXPECT_NE(line->Attrs[0].Flags & Bit(afsIsObject), 0u);
  EXPECT_EQ(line->Attrs[1].Flags & Bit(afsIsObject), 0u);
  EXPECT_EQ(line->Attrs[1].Id, 0u);
  EXPECT_EQ(line->Attrs[3].Id, static_cast<uint32_t>(pageRef));
  // After each object the current attribute loses its Id and object flag, so the next character is
  // plain text, as Attrs[1] shows.
  EXPECT_EQ(f.reader.CurrentAttr.Id, 0u);
  EXPECT_EQ(f.reader.CurrentAttr.Flags & Bit(afsIsObject), 0u);
}

// Spaces and tabs are skipped, then digits are read and the pointer moves past them. With no
// digit, or a leading '-', the default is returned and the pointer stays put. Too many digits give
// INT32_MAX but still consume every digit. A null pointer gives the default.
TEST(ReaderBase, ParseDecimal) {
  struct Case {
    const char* text;
    int32_t expected;
    size_t consumed;
  };
  for (Case c : {Case{"  42px", 42, 4}, Case{"\t7", 7, 2}, Case{"abc", -1, 0}, Case{"", -1, 0},
                 Case{"-5", -1, 0}, Case{"99999999999999", INT32_MAX, 14}}) {
    const char* p = c.text;
    EXPECT_EQ(ParseDecimal(p, -1), c.expected) << c.text;
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed) << c.text;
  }
  const char* nil = nullptr;
  EXPECT_EQ(ParseDecimal(nil, 3), 3);
}

// In the base reader, InsertChar throws Exception, while GetAttributeValue simply returns nullptr.
TEST(ReaderBase, AbstractOperationsRaise) {
  TWPCustomTextReader base;
  EXPECT_THROW(base.InsertChar('a'), Exception);
  EXPECT_EQ(base.GetAttributeValue("x"), nullptr);
}

}  // namespace
}  // namespace kelvra
