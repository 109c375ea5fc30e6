// The load operation: reader choice, failure semantics and what a load leaves behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/text_header.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/reader_choice.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/text_reader.h"
#include "test_support.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

// Each case passes the bytes, the upper-cased extension and the format to ChooseReaderName. The
// table shows the order of precedence. A format other than AUTO or empty decides. Otherwise a
// known extension decides, whatever the content. The bytes are sniffed only when the extension is
// empty or unknown.
TEST(ReaderChoice, ExtensionFormatAndContent) {
  // The default reader names come from this start-up. The expected names in the table are the ones
  // DefaultNamesAfterStartUp checks.
  StartReaderUnits();
  const TDefaultReaderWriter& names = *DefaultReaderWriter();
  const std::string rtf = "TWPRTFReader", html = "TWPXMLTextReader", text = "TWPTextReader";
  // The sniffing looks for tags only within about the first 2000 bytes. At 1990 the tag ends at
  // byte 1996 and is found. At 2000 it is not, and the stream counts as text.
  const std::string body2000 = std::string(2000, 'x') + "<body>";
  const std::string body1990 = std::string(1990, 'x') + "<body>";
  struct Case {
    const char* name;
    std::string extension;  // as the load operation passes it: upper case with the dot
    std::string format;
    std::string bytes;
    std::string expected;
  };
  // Rules the sniffing keeps, case by case. Only lower-case "{\rtf1" counts as RTF, and only
  // blanks or one whole UTF-8 byte-order mark, in that order, may precede it. Only a few tags,
  // written exactly and without attributes, count as HTML. A zero byte, a CR inside a tag, a tag
  // of nine bytes or a nested '<' each defeats a match. A skipped long tag still lets a later tag
  // match.
  const std::vector<Case> cases = {
      {"extension .RTF over HTML content", ".RTF", "AUTO", "<html><body>x", rtf},
      {".doc upper-cased first", ".DOC", "AUTO", "plain", rtf},
      {".HTM", ".HTM", "AUTO", "{\\rtf1}", html},
      {".HTML", ".HTML", "AUTO", "", html},
      {".TXT over RTF content", ".TXT", "AUTO", "{\\rtf1}", text},
      {"unknown extension sniffs", ".XYZ", "AUTO", "{\\rtf1 x}", rtf},
      {"format name decides over the extension", ".RTF", "html", "{\\rtf1}", html},
      {"format RTF", "", "RTF", "", rtf},
      {"format ANSI", ".HTM", "ansi", "<p>", text},
      {"a class name as format", ".RTF", "TWPTextReader", "{\\rtf1}", "TWPTextReader"},
      {"an unknown class name as format", "", "TMyReader", "", "TMyReader"},
      {"empty format sniffs", "", "", "<p>", html},
      {"blanks before the brace", "", "AUTO", " \t\r\n\b{\\rtf1", rtf},
      {"a UTF-8 byte-order mark before the brace", "", "AUTO", "\xEF\xBB\xBF{\\rtf1", rtf},
      {"a byte-order mark, then blanks", ".DAT", "AUTO", "\xEF\xBB\xBF \r\n{\\rtf1", rtf},
      {"blanks before the byte-order mark", "", "AUTO", " \xEF\xBB\xBF{\\rtf1", text},
      {"half a byte-order mark", "", "AUTO", "\xEF\xBB{\\rtf1", text},
      {"RTF in capitals is not RTF", "", "AUTO", "{\\RTF1 <b>x</b>}", html},
      {"RTF in capitals, no tag", "", "AUTO", "{\\RTF1 x}", text},
      {"a letter before the brace", "", "AUTO", "x{\\rtf1", text},
      {"<P>", "", "AUTO", "text <P>more", html},
      {"<p class=x>", "", "AUTO", "text <p class=x>more", text},
      {"<h2>", "", "AUTO", "<h2>Title</h2>", text},
      {"<H1>", "", "AUTO", "<H1>Title</H1>", html},
      {"<br>, <b>, <title>, <html>", "", "AUTO", "a<bR>b", html},
      {"<?xml?>", "", "AUTO", "<?xml?><doc/>", html},
      {"<?xml with attributes is too long", "", "AUTO", "<?xml version=\"1.0\"?><doc/>", text},
      {"a zero byte before <p>", "", "AUTO", std::string("ab\0<p>", 6), text},
      {"<body> after byte 2000", "", "AUTO", body2000, text},
      {"<body> inside the window", "", "AUTO", body1990, html},
      {"a CR inside a tag", "", "AUTO", "<b\r>bold", text},
      {"a tag of nine bytes", "", "AUTO", "<abcdefghi>", text},
      {"a dropped tag does not hide a later one", "", "AUTO", "<abcdefghijkl><b>", html},
      {"nested bracket", "", "AUTO", "<<b>", text},
      {"empty stream", "", "AUTO", "", text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream(c.bytes);
    // The choice is made from the stream's current position, so it is set to the start before each
    // case.
    stream.SetPosition(0);
    EXPECT_EQ(ChooseReaderName(stream, c.extension, c.format, names), c.expected);
    // Sniffing must leave the position where it found it, so that the chosen reader reads from the
    // same byte.
    EXPECT_EQ(stream.Position(), 0);
  }
}

// Sniffing starts at the stream position, not at byte 0. Skipping "junk" lets "{\rtf1" be seen.
// Both sniffers put the position back to 4, whatever they found.
TEST(ReaderChoice, SniffingStartsAtTheStreamPosition) {
  TMemoryStream stream("junk{\\rtf1");
  stream.SetPosition(4);
  EXPECT_TRUE(LooksLikeRTF(stream));
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_FALSE(LooksLikeHTML(stream));
  EXPECT_EQ(stream.Position(), 4);
}

// Fake readers: one that fails halfway ('!' is a fault of the document, '#' runs out of memory),
// one whose class yields no object.
class TFailingReader final : public TWPTextReader {
 public:
  // The two throws give the two failure kinds the load tests tell apart. A runtime_error is
  // absorbed by the load, which leaves status 5 and one empty paragraph. A bad_alloc surfaces from
  // the load as EOSError with ENOMEM. Any other byte is read as plain text.
  bool HandleByte(uint8_t ch) override {
    if (ch == '!') throw std::runtime_error("broken input");
    if (ch == '#') throw std::bad_alloc();
    return TWPTextReader::HandleByte(ch);
  }
};

void RegisterFakes() {
  ReaderClasses().Register("TFailingReader", [] { return std::make_unique<TFailingReader>(); });
  // This factory yields null, which the load reports as EWPIOClassError rather than as a missing
  // class.
  ReaderClasses().Register("TNoReader", []() -> std::unique_ptr<TWPCustomTextReader> { return nullptr; });
}

// Joins the texts of a paragraph's lines into one string per paragraph, so a paragraph wrapped
// over several lines compares as one entry. An empty document gives {""}, because it keeps one
// empty paragraph.
std::vector<std::string> Texts(const TWPRTFText& e) {
  std::vector<std::string> out;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    std::string s;
    for (PTLine l = p->FirstLine; l; l = l->Next) s += LineText(l);
    out.push_back(s);
  }
  return out;
}

// An empty stream is a successful load (status 0) of a document that is empty, with the cursor on
// its only paragraph.
TEST(Load, EmptyStreamGivesOneEmptyParagraph) {
  TWPRTFTextIo e;
  e.Clear();
  TMemoryStream stream;
  e.LoadFromStream(stream);
  EXPECT_EQ(e.LoadStatus, 0);
  EXPECT_EQ(Texts(e), std::vector<std::string>{""});
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_EQ(e.CursorPar, e.FirstPar);
}

// The system's failures are not the document's: the load fails instead of leaving an empty
// document that would pass for the file. LoadStatus keeps its value for a failed read.
TEST(Load, SystemFailuresRaiseInsteadOfLeavingAnEmptyDocument) {
  RegisterFakes();
  TWPRTFTextIo e;
  e.TextLoadFormat = "TFailingReader";
  // The text before '#' ("first", "second") is discarded. After the raise the document holds one
  // empty paragraph, and Loading is back to 0.
  TMemoryStream stream("first\r\nsecond#third");
  try {
    e.LoadFromStream(stream);
    FAIL() << "no exception";
  } catch (const EOSError& ex) {
    EXPECT_EQ(ex.ErrorCode, ENOMEM);
  }
  EXPECT_EQ(e.LoadStatus, 5);
  EXPECT_EQ(Texts(e), std::vector<std::string>{""});
  EXPECT_EQ(e.Loading, 0);

  // A read error of the file (reading this process's memory from address 0 fails so).
  TWPRTFTextIo f;
  try {
    // Opening this file succeeds and only the read fails. That makes this an EIO read error,
    // unlike a missing file, which raises EFOpenError before the status is touched.
    f.LoadFromFile("/proc/self/mem");
    FAIL() << "no exception";
  } catch (const EOSError& ex) {
    EXPECT_EQ(ex.ErrorCode, EIO);
  }
  EXPECT_EQ(f.LoadStatus, 5);
  EXPECT_TRUE(f.IsEmpty());
}

// Malformed input that a reader tolerates: the document is the part before it, LoadStatus says
// the read finished, and LoadStopReason says why the rest is missing.
TEST(Load, StopReasonOfAPartialDocument) {
  // The byte strings with zeros use the s suffix. Without it the std::string would stop at the
  // first zero and the case would test nothing. Trailing zeros with nothing after them give no
  // stop reason. The two invalid UTF-8 bytes appear as '?' in the line text, which holds
  // single-byte characters.
  const struct {
    std::string format, bytes, reason;
    std::vector<std::string> texts;
  } cases[] = {
      {"RTF", "{\\rtf1 a\\par b\0c}"s, "a zero byte ends the text", {"a", "b"}},
      {"RTF", "{\\rtf1 a}}", "a closing brace too many ends the text", {"a"}},
      {"RTF", "{\\rtf1 a}\r\n", "", {"a"}},
      {"ANSI", "a\r\nb\0\0c"s, "a zero byte ends the text", {"a", "b"}},
      {"ANSI", "a\r\nb\0\0"s, "", {"a", "b"}},
      {"ANSI", "caf\xC3\xA9 \xC3\xA0 \xC3\xBC\xC3\xB6\xC3\xA4\xC3\xAF\xC3\xA7\xC3\xAB \xFF\xFE",
       "2 bytes that are not UTF-8 were read as replacement characters", {"caf\xE9 \xE0 \xFC\xF6\xE4\xEF\xE7\xEB ??"}},
      // Cut off before its closing braces: read to the end, and the open groups named.
      {"RTF", "{\\rtf1 a\\par{\\b b", "the file ends inside 2 open groups", {"a", "b"}},
      {"RTF", "{\\rtf1 a", "the file ends inside 1 open group", {"a"}},
      {"HTML", "<p>a</p><script>x\n<p>b</p>", "the page ends inside an unclosed <script>", {"a"}},
      {"HTML", "<p>a</p><textarea>x", "the page ends inside an unclosed <textarea>", {"a", "x"}},
      {"HTML", "<p>a</p><!-- x\n<p>b</p>", "the page ends inside an unclosed comment", {"a"}},
      // A bogus comment ends at its '>', or with the page and no warning.
      {"HTML", "<p>ALPHA <! BRAVO > CHARLIE</p><p>DELTA</p>", "", {"ALPHA CHARLIE", "DELTA"}},
      {"HTML", "<p>a</p><p>b<! c", "", {"a", "b"}},
      {"HTML", "<p>a</p><p>b</ c", "", {"a", "b"}},
      {"HTML", "<p>a</p><style>p{}</style><script>x</script>", "", {"a"}},
      {"HTML", "<p>a</p><style>p{}", "the page ends inside an unclosed <style>", {"a"}},
      // Zero bytes are no characters of a page: dropped, and the page read on.
      {"HTML", "<p>a</p>\0<p>b\0c</p>"s, "2 zero bytes in the page were dropped", {"a", "bc"}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh engine, so no state of one load reaches the next. The bytes are
    // streamed into a failure message to name the case.
    TWPRTFTextIo e;
    e.TextLoadFormat = c.format;
    TMemoryStream stream(c.bytes);
    e.LoadFromStream(stream);
    EXPECT_EQ(e.LoadStatus, 0) << c.bytes;
    EXPECT_EQ(e.LoadStopReason, c.reason) << c.bytes;
    EXPECT_EQ(Texts(e), c.texts) << c.bytes;
  }
}

// An unknown class name raises EClassNotFound, sets status 5 and leaves the document empty.
TEST(Load, UnregisteredFormatRaisesClassNotFound) {
  TWPRTFTextIo e;
  e.TextLoadFormat = "TNotARegisteredReader";
  TMemoryStream stream("abc");
  try {
    e.LoadFromStream(stream);
    FAIL() << "no exception";
  } catch (const EClassNotFound& ex) {
    EXPECT_STREQ(ex.what(), "Class TNotARegisteredReader not found");
  }
  EXPECT_EQ(e.LoadStatus, 5);
  EXPECT_TRUE(e.IsEmpty());
}

TEST(Load, RegisteredClassWithoutReaderRaisesIOClassError) {
  RegisterFakes();
  TWPRTFTextIo e;
  e.TextLoadFormat = "TNoReader";
  TMemoryStream stream("abc");
  try {
    e.LoadFromStream(stream);
    FAIL() << "no exception";
  } catch (const EWPIOClassError& ex) {
    EXPECT_STREQ(ex.what(), "Incorrect IO Class :TNoReader");
  }
  EXPECT_EQ(e.LoadStatus, 5);
}

// The format name is found without regard to case. The runtime_error inside the reader is not
// raised. The paragraphs read before '!' are dropped, the cursor goes to the lone empty paragraph,
// and both load counters are back to 0.
TEST(Load, ReaderFailingHalfwayLeavesOneEmptyParagraph) {
  RegisterFakes();
  TWPRTFTextIo e;
  e.TextLoadFormat = "tfailingreader";  // names are found without regard to case
  TMemoryStream stream("first\r\nsecond\r\nthird!fourth");
  EXPECT_NO_THROW(e.LoadFromStream(stream));
  EXPECT_EQ(e.LoadStatus, 5);
  EXPECT_EQ(Texts(e), std::vector<std::string>{""});
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  EXPECT_EQ(e.CursorLine, e.FirstPar->FirstLine);
  EXPECT_EQ(e.Loading, 0);
  EXPECT_EQ(e.WholeDocumentLoad, 0);
}

TEST(Load, CursorAtTheEndOfTheLastParagraph) {
  TWPRTFTextIo e;
  e.TextLoadFormat = "ANSI";
  // The long last paragraph is compared through LastLine, not FirstLine, so the cursor test holds
  // however many lines it takes. The stream must also be read to its end.
  std::string last(500, 'z');
  TMemoryStream stream("one\r\ntwo\r\n" + last);
  e.LoadFromStream(stream);
  ASSERT_EQ(Texts(e), (std::vector<std::string>{"one", "two", last}));
  PTParagraph lastPar = TWPRTFText::LastParagraph(e.FirstPar);
  EXPECT_EQ(e.CursorPar, lastPar);
  EXPECT_EQ(e.CursorLine, TWPRTFText::LastLine(lastPar));
  EXPECT_EQ(e.CursorPos, e.CursorLine->Len);
  EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(Load, FileLoadRestoresItsSettings) {
  test::TempDir dir;
  // The mixed-case ".TxT" is upper-cased and picks the text reader. So "{\rtf1 not rtf}" stays
  // literal text although it looks like RTF.
  const std::string name = dir.file("letter.TxT");
  test::WriteFile(name, "Dear reader\r\n{\\rtf1 not rtf}");
  TWPRTFTextIo e;
  e.Loading = 0;
  const TAttr before = e.CurrentAttr;
  e.LoadFromFile(name);
  EXPECT_EQ(e.LoadStatus, 0);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"Dear reader", "{\\rtf1 not rtf}"}));
  EXPECT_EQ(e.LoadExtension, "");
  EXPECT_EQ(e.HTMLFilePath, "");
  // After the load, DocumentFolder keeps the file's folder with a trailing '/'. LoadExtension and
  // HTMLFilePath are cleared, and TextLoadFormat is AUTO.
  EXPECT_EQ(e.DocumentFolder, dir.path().string() + "/");
  EXPECT_EQ(e.Loading, 0);
  EXPECT_EQ(e.WholeDocumentLoad, 0);
  EXPECT_EQ(e.CurrentAttr.Size, before.Size);
  EXPECT_EQ(e.TextLoadFormat, "AUTO");

  TWPRTFTextIo kept;
  // An HTMLFilePath set before the load is kept, not cleared.
  kept.HTMLFilePath = "/base/";
  kept.LoadFromFile(name);
  EXPECT_EQ(kept.HTMLFilePath, "/base/");
}

// Records what the engine looks like while it reads.
struct TSeen {
  std::string extension, basePath;
  uint8_t loading = 0, wholeDocument = 0;
  bool called = false;
};
// The reader is made by the registered factory, so the test cannot reach the reader object. It
// reads the observations from this global instead.
TSeen seen;

class TRecordingReader final : public TWPTextReader {
 public:
  int ReadFromStream(TStream& stream, PTParagraph& first) override {
    // The cast relies on the reader being run only by a TWPRTFTextIo engine, as it is in this
    // test.
    auto& engine = static_cast<TWPRTFTextIo&>(*Engine);
    seen = {engine.LoadExtension, BasePath, engine.Loading, engine.WholeDocumentLoad, true};
    return TWPTextReader::ReadFromStream(stream, first);
  }
};

TEST(Load, LowerCaseDocIsReadByTheRTFReaderName) {
  StartReaderUnits();
  ReaderClasses().Register("TRecordingReader", [] { return std::make_unique<TRecordingReader>(); });
  TDefaultReaderWriter& names = *DefaultReaderWriter();
  const std::string saved = names.RTFReaderName;
  // RTFReaderName is swapped so that whatever reader the ".doc" file gets is recorded.
  names.RTFReaderName = "TRecordingReader";
  test::TempDir dir;
  const std::string name = dir.file("old.doc");
  test::WriteFile(name, "<html><p>not rtf</p></html>");
  TWPRTFTextIo e;
  seen = {};
  e.LoadFromFile(name);
  // The name is restored before the ASSERT, so a failing assertion cannot leave the swapped name
  // for later tests.
  names.RTFReaderName = saved;
  ASSERT_TRUE(seen.called);
  // During the read, LoadExtension is the upper-cased ".DOC", BasePath is the file's folder with a
  // '/', and both counters are 1.
  EXPECT_EQ(seen.extension, ".DOC");
  EXPECT_EQ(seen.basePath, dir.path().string() + "/");
  EXPECT_EQ(seen.loading, 1);
  EXPECT_EQ(seen.wholeDocument, 1);
  // ... and everything the load set for its duration is back.
  EXPECT_EQ(e.LoadExtension, "");
  EXPECT_EQ(e.HTMLFilePath, "");
  EXPECT_EQ(e.Loading, 0);
  EXPECT_EQ(e.WholeDocumentLoad, 0);
  EXPECT_EQ(e.LoadStatus, 0);
}

TEST(Load, FileThatCannotBeOpenedLeavesTheEngineAlone) {
  test::TempDir dir;
  TWPRTFTextIo e;
  // LoadStatus is set to 0 first, so the test can see that a failed open leaves it, and the
  // paragraph chain, unchanged.
  e.LoadStatus = 0;
  PTParagraph first = e.FirstPar;
  EXPECT_THROW(e.LoadFromFile(dir.file("missing.rtf")), EFOpenError);
  EXPECT_EQ(e.LoadStatus, 0);
  EXPECT_EQ(e.FirstPar, first);
  EXPECT_EQ(e.LoadExtension, "");
}

TEST(Load, ClearOverrideZeroesTheCurrentAttribute) {
  TWPRTFTextIo e;
  e.CurrentAttr.Font = 5;
  e.FirstPar->SpaceBefore = 100;
  // Clear zeroes the current attribute and paragraph fields, marks a change pending, and turns
  // progress reporting back on.
  e.Clear();
  EXPECT_EQ(e.CurrentAttr.Font, 0);
  EXPECT_EQ(e.CurrentAttr.Size, 0);
  EXPECT_EQ(e.FirstPar->SpaceBefore, 0);
  EXPECT_EQ(e.CursorPar, e.FirstPar);
  EXPECT_EQ(e.ChangePending, 1);
  EXPECT_EQ(e.ProgressOff, 0);
}

TEST(Load, DefaultNamesAfterStartUp) {
  StartReaderUnits();
  const TDefaultReaderWriter& names = *DefaultReaderWriter();
  EXPECT_EQ(names.TextWriterName, "TWPTextWriter");
  EXPECT_EQ(names.RTFWriterName, "TWPRTFWriter");
  EXPECT_EQ(names.HTMLWriterName, "TWPXMLTextWriter");
  EXPECT_EQ(names.TextReaderName, "TWPTextReader");
  EXPECT_EQ(names.RTFReaderName, "TWPRTFReader");
  EXPECT_EQ(names.HTMLReaderName, "TWPXMLTextReader");
  // Registered class names are looked up without regard to case.
  EXPECT_TRUE(ReaderClasses().IsRegistered("twptextreader"));
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

class TRecordingFiler final : public TFiler {
 public:
  // Only the name of each call and the hasData flag of the last one are kept. The stream
  // procedures are ignored.
  void DefineBinaryProperty(const std::string& name, TStreamProc, TStreamProc, bool hasData) override {
    names.push_back(name);
    this->hasData = hasData;
  }
  std::vector<std::string> names;
  bool hasData = false;
};

// The "Data" property is always declared, but it says it has data only once the document holds
// text.
TEST(Load, DataPropertyIsStoredOnlyForADocument) {
  TWPRTFTextIo e;
  TRecordingFiler empty;
  e.DefineProperties(empty);
  EXPECT_EQ(empty.names, std::vector<std::string>{"Data"});
  EXPECT_FALSE(empty.hasData);
  e.TextLoadFormat = "ANSI";
  TMemoryStream stream("text");
  e.LoadFromStream(stream);
  TRecordingFiler filled;
  e.DefineProperties(filled);
  EXPECT_TRUE(filled.hasData);
}

TEST(Load, ReadIntoASeparateChain) {
  TWPRTFTextIo e;
  TWPTextReader reader;
  TMemoryStream stream("a\r\nb");
  PTParagraph chain = nullptr;
  // The read fills a chain the caller owns, not the document. It returns 0 and leaves LoadStatus
  // at 6, and the caller must free the chain with FreeParagraphChain.
  EXPECT_EQ(ReadRTFIntoParagraphs(e, stream, chain, &reader), 0);
  EXPECT_EQ(e.LoadStatus, 6);
  ASSERT_NE(chain, nullptr);
  EXPECT_NE(chain, e.FirstPar);
  EXPECT_EQ(LineText(chain->FirstLine), "a");
  ASSERT_NE(chain->Next, nullptr);
  EXPECT_EQ(LineText(chain->Next->FirstLine), "b");
  EXPECT_TRUE(e.IsEmpty());  // the document itself is untouched
  e.FreeParagraphChain(chain);
}

// Untrusted bytes: whatever they are, the load ends with a consistent store.
TEST(Load, ArbitraryBytes) {
  uint32_t seed = 12345;
  auto next = [&] {
    // A linear congruential step from a fixed seed, so every run tests the same 200 inputs. The
    // returned byte is bits 16 to 23 of the state, because the low bits of such a generator repeat
    // quickly.
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  StartReaderUnits();
  for (int round = 0; round < 200; ++round) {
    // next() is 0 to 255, so the inputs are 0 to 2040 bytes long, and the empty stream is among
    // them.
    std::string bytes(static_cast<size_t>(next()) * 8, '\0');
    for (char& c : bytes) {
      const uint8_t b = next();
      // Bias towards the bytes the readers and the sniffing care about.
      static constexpr char kSpecial[] = {'\r', '\n', '\f', '<', '>', '{', '\\', 'p', 'b', '\0'};
      // A byte with its high bit set picks one of the ten special bytes (b % 10). Otherwise a
      // fresh random byte is used, so about half the bytes are special.
      c = (b & 0x80) ? kSpecial[b % sizeof(kSpecial)] : static_cast<char>(next());
    }
    TMemoryStream stream(bytes);
    // The choice is only checked for leaving the position at 0. The load that follows uses the
    // ANSI reader whatever was chosen.
    ChooseReaderName(stream, "", "AUTO", *DefaultReaderWriter());
    EXPECT_EQ(stream.Position(), 0);
    TWPRTFTextIo e;
    e.TextLoadFormat = "ANSI";
    // Odd rounds set the form-feed option, so both ways of handling '\f' get the random input.
    if (round % 2) e.Header->LoadOptions |= Bit(loANSIFormfeedCode);
    e.LoadFromStream(stream);
    EXPECT_EQ(e.LoadStatus, 0);
    size_t chars = 0;
    // The invariants of the store: each paragraph has a first line, and each Next has a matching
    // Prev. Each line is zero-terminated within its capacity. No more characters come out than
    // bytes went in.
    for (PTParagraph p = e.FirstPar; p; p = p->Next) {
      ASSERT_NE(p->FirstLine, nullptr);
      if (p->Next) {
        ASSERT_EQ(p->Next->Prev, p);
      }
      for (PTLine l = p->FirstLine; l; l = l->Next) {
        ASSERT_LT(l->Len, l->Capacity);
        ASSERT_EQ(l->Text[l->Len], 0);
        chars += l->Len;
      }
    }
    EXPECT_LE(chars, bytes.size());
  }
}

}  // namespace
}  // namespace kelvra

namespace kelvra {
namespace {

// A load into a document that is not empty goes in at the cursor.
TEST(InsertLoad, TextFileIntoTheMiddleOfADocument) {
  // Loading into a document that is not empty inserts at the cursor. Here the cursor is at 6 in
  // "hello world", just after "hello ".
  StartReaderUnits();
  test::TempDir dir;
  const std::string file = dir.file("insert.txt");
  test::WriteFile(file, "one\r\ntwo\r\nthree");
  TWPRTFTextIo e;
  e.TextLoadFormat = "ANSI";
  TMemoryStream start("before\r\nhello world\r\nafter");
  e.LoadFromStream(start);
  ASSERT_EQ(Texts(e), (std::vector<std::string>{"before", "hello world", "after"}));
  e.CursorPar = e.FirstPar->Next;
  e.CursorLine = e.CursorPar->FirstLine;
  e.CursorPos = 6;
  e.TextLoadFormat = "AUTO";
  e.LoadFromFile(file);
  EXPECT_EQ(e.LoadStatus, 0);
  // The first inserted line joins the text before the cursor and the last joins the text after it.
  // Paragraph 3 keeps "three" and "world" as separate lines, with the cursor at position 0 of
  // "world". All paragraph indexes are renumbered 0 to 4.
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"before", "hello one", "two", "threeworld", "after"}));
  // The cursor stands before the text that followed it.
  EXPECT_EQ(e.CursorPar->Index, 3);
  EXPECT_EQ(LineText(e.CursorLine), "world");
  EXPECT_EQ(e.CursorPos, 0);
  int32_t index = 0;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) EXPECT_EQ(p->Index, index++);
}

TEST(InsertLoad, ProtectedCursorRefusesAndInsertOptionsApply) {
  StartReaderUnits();
  TWPRTFTextIo e;
  e.TextLoadFormat = "ANSI";
  TMemoryStream start("abc\r\ndef");
  e.LoadFromStream(start);
  PTParagraph second = e.FirstPar->Next;
  e.CursorPar = e.FirstPar;
  e.CursorLine = e.FirstPar->FirstLine;
  e.CursorPos = 1;
  // With paragraph protection on and the cursor in a protected paragraph, the load inserts nothing
  // and raises nothing.
  e.ProtectedProp = ppParProtected;
  e.FirstPar->Flags |= pfProtected;
  TMemoryStream refused("x\r\ny");
  e.LoadFromStream(refused);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"abc", "def"}));

  e.CursorPar = second;
  e.CursorLine = second->FirstLine;
  e.CursorPos = 3;
  second->IndentLeft = 720;
  // With InsertTakeIndents set, the new paragraph "y" takes the 720 left indent of the paragraph
  // the text was inserted into.
  e.InsertTakeIndents = 1;
  TMemoryStream taken("x\r\ny");
  e.LoadFromStream(taken);
  EXPECT_EQ(Texts(e), (std::vector<std::string>{"abc", "defx", "y"}));
  EXPECT_EQ(e.CursorPar->IndentLeft, 720);
}

}  // namespace
}  // namespace kelvra
