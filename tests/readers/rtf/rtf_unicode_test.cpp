// Unicode escapes in RTF text: stored as the byte of a Windows code page that holds the
// character, in a font entry of that character set, their fallback text passed over.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/numbering_styles.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"
#include "readers/rtf/rtf_load.h"

namespace kelvra {
namespace {

// The body's text with each character's font as "face/charset" after it where it changes.
std::string TextWithFonts(const TWPRTFText& e) {
  std::string out, font;
  for (PTParagraph p = e.FirstPar; p; p = p->Next) {
    if (p != e.FirstPar) out += '|';
    for (PTLine l = p->FirstLine; l; l = l->Next) {
      for (uint32_t i = 0; i < l->Len; ++i) {
        const size_t f = l->Attrs[i].Font;
        const std::string now = e.Header->FontTable[f] + "/" + std::to_string(e.Header->FontCharsets[f]);
        if (now != font) out += "[" + now + "]";
        font = now;
        out += static_cast<char>(l->Text[i]);
      }
    }
  }
  return out;
}

const std::string kFonts = R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset238 Arial;}{\f2\fcharset2 Symbol;}})";

TEST(RtfUnicode, EscapesBecomeCodePageBytes) {
  struct Case {
    const char* what;
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"1252 character in a 1252 font", R"(\f0 a\u228?b)", "[Arial/0]a\xE4" "b"},
      {"Czech in the 1250 entry of the face", R"(\f0 \u269?\u345?)", "[Arial/238]\xE8\xF8"},
      {"current font's own set first", R"(\f1 \u233?)", "[Arial/238]\xE9"},
      {"Russian adds an entry of the face", R"(\f0 \u1046?)", "[Arial/204]\xC6"},
      {"Greek", R"(\f0 \u945?)", "[Arial/161]\xE1"},
      {"Lithuanian", R"(\f0 \u279?)", "[Arial/186]\xEB"},
      {"no code page: the fallback stays", R"(\f0 \u20013?x)", "[Arial/0]?x"},
      {"non-breaking hyphen and minus print their plain form", R"(\f0 a\u8209?b\u8722?c)", "[Arial/0]a-b-c"},
      {"negative parameter", R"(\f0 \u-3913?)", "[Arial/0]?"},
      {"symbol font private use", R"(\f2 \u-3913?)", "[Symbol/2]\xB7"},
      {"uc2 skips two characters", R"(\f0\uc2 \u8364\'80?z)", "[Arial/0]\x80z"},
      {"uc0 has no fallback", R"(\f0\uc0 \u8364 z)", "[Arial/0]\x80z"},
      {"uc is kept per group", R"(\f0{\uc2 x}\u8364?z)", "[Arial/0]x\x80z"},
      {"hex escape as fallback", R"(\f0 \u8217\'92s)", "[Arial/0]\x92s"},
      {"control word as fallback", R"(\f0\uc1 \u8217\tab s)", "[Arial/0]\x92s"},
      {"fallback ends at a group", R"(\f0\uc3 \u8217?{x}y)", "[Arial/0]\x92xy"},
      {"parameter beyond 16 bits", R"(\f0 \u99999?)", "[Arial/0]?"},
  };
  for (const Case& c : cases) {
    auto e = LoadRtf(kFonts + c.body + "}");
    EXPECT_EQ(TextWithFonts(*e), c.text) << c.what;
  }
}

TEST(RtfUnicode, NamesTakeTheWindowsLatinByte) {
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0 Caf\u233?;}}{\stylesheet{\s1 Aufz\u228\'3fhlung;}}\s1 x\par})");
  EXPECT_EQ(e->Header->FontTable[0], "Caf\xE9");
  EXPECT_EQ(e->NameTable.at(static_cast<size_t>(e->FirstPar->StyleId - 1)), "aufz\xE4hlung");
}

TEST(RtfUnicode, WordSymbolBulletsPrintAsTheBullet) {
  // The level text holds the Symbol face's glyph code (its private-use character): the level
  // prints the bullet in the paragraph's own font.
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f3\fcharset2 Symbol;}})"
                   R"({\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}\f3}\listid9}})"
                   R"({\*\listoverridetable{\listoverride\listid9\ls1}}\pard\ls1 item\par})");
  ASSERT_NE(e->FirstPar->Number, 0);
  const TWPRTFNumberingStyle* style = e->NumberStyles->GetStyleOfParagraph(*e->FirstPar);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->TextB, "\x95");
  EXPECT_EQ(style->Font, "");
}

TEST(RtfUnicode, AnEntryForAnyCharsetTakesTheFirstItIsNamedFor) {
  // The face of the engine's default font has no character set of its own. A document that names
  // it twice, in two character sets, keeps its text in each.
  StartReaderUnits();
  TWPRTFTextIo e;
  e.TextLoadFormat = "RTF";
  e.Header->FontTable[0] = "Arial";
  e.Header->FontCharsets[0] = -1;
  TMemoryStream stream(R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset238 Arial;}}\f0 A\'e8\f1 \'e8})");
  e.LoadFromStream(stream);
  EXPECT_EQ(TextWithFonts(e), "[Arial/0]A\xE8[Arial/238]\xE8");
}

}  // namespace
}  // namespace kelvra
