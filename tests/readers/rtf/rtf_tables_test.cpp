// The RTF reader's font, colour and style tables on the document store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model/attr_kinds.h"
#include "model/numbering_styles.h"
#include "model/rtf_text.h"
#include "model/style_base.h"
#include "model/text_header.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf/rtf_corpus.h"
#include "readers/rtf/rtf_reader.h"
#include "readers/rtf_text_io.h"
#include "test_support.h"

namespace kelvra {
namespace {

// Loads the text into a fresh engine and returns it, so the loaded document lives as long as the
// returned pointer. With fullColors false the engine runs in sixteen-colour mode, where foreground
// and background share the Color byte.
std::unique_ptr<TWPRTFTextIo> LoadRtf(const std::string& rtf, bool fullColors = true) {
  StartReaderUnits();
  auto engine = std::make_unique<TWPRTFTextIo>();
  engine->TextLoadFormat = "RTF";
  engine->FullColors = fullColors ? 1 : 0;
  TMemoryStream stream(rtf);
  engine->LoadFromStream(stream);
  return engine;
}

// The attribute of the first character of the paragraph that contains text.
TAttr FirstAttrOf(const TWPRTFText& engine, const std::string& text) {
  // Walks every line of every paragraph in order. The first line with attributes whose text
  // contains the string gives the attribute at the offset of its first match. On no match it
  // records a non-fatal failure and returns a default TAttr, so the calling test keeps running.
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (l->Attrs && LineText(l).find(text) != std::string::npos) return l->Attrs[LineText(l).find(text)];
  ADD_FAILURE() << "no text " << text;
  return {};
}

// The same search as FirstAttrOf, except that it returns the paragraph and also accepts lines
// without attributes. It returns nullptr on no match, so callers assert on the result before using
// it.
PTParagraph ParOf(const TWPRTFText& engine, const std::string& text) {
  for (PTParagraph p = engine.FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next)
      if (LineText(l).find(text) != std::string::npos) return p;
  ADD_FAILURE() << "no text " << text;
  return nullptr;
}

// Maps the text's font index through the document's font table. The returned reference points into
// that table and is only valid while the engine lives.
const std::string& FontOf(const TWPRTFText& engine, const std::string& text) {
  return engine.Header->FontTable[FirstAttrOf(engine, text).Font];
}

// The \ftech entry names no \fcharset, yet the test expects set 2 for it in the document table,
// while the \fcharset0 entry keeps its face.
TEST(RtfFontTable, FontsMapOntoTheDocumentTable) {
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\ftech Symbol;}}\f0 plain \f1 sym\par})");
  EXPECT_EQ(FontOf(*e, "plain"), "Arial");
  const TAttr sym = FirstAttrOf(*e, "sym");
  EXPECT_EQ(e->Header->FontTable[sym.Font], "Symbol");
  EXPECT_EQ(e->Header->FontCharsets[sym.Font], 2);
}

TEST(RtfFontTable, EachEntryKeepsItsOwnCharacterSet) {
  // Without "fcharset" an entry is in the document's code page ("ansicpg", else 1252); an entry
  // of the same face in another set gets a document entry of its own, never the other's set.
  const struct {
    const char* rtf;
    int plainSet, czechSet;
  } cases[] = {
      {R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial;}}\f0 plain \f1 czech\par})", 0, 238},
      {R"({\rtf1{\fonttbl{\f1\fcharset238 Arial;}{\f0 Arial;}}\f0 plain \f1 czech\par})", 0, 238},
      {R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial;}}\f0 plain \f1 czech\par})", 238, 238},
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial;}}\f0 plain \f1 czech\par})", 204, 238},
  };
  // Case three: with \ansicpg1250 the bare \f0 lands in set 238, the same as \f1, so both share
  // one document entry. Case four: with \ansicpg1251 it lands in 204, which differs from 238, so
  // there are two entries.
  for (const auto& c : cases) {
    auto e = LoadRtf(c.rtf);
    const TAttr plain = FirstAttrOf(*e, "plain"), czech = FirstAttrOf(*e, "czech");
    EXPECT_EQ(e->Header->FontCharsets[plain.Font], c.plainSet) << c.rtf;
    EXPECT_EQ(e->Header->FontCharsets[czech.Font], c.czechSet) << c.rtf;
    // Two RTF entries share a document index exactly when their character sets agree.
    EXPECT_EQ(plain.Font == czech.Font, c.plainSet == c.czechSet) << c.rtf;
  }
}

// "start" comes before any \f keyword, so it takes \f0 (Courier New) and not the later \f1.
TEST(RtfFontTable, TextBeforeAnyFontKeywordUsesFontZero) {
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0\froman Courier New;}{\f1 Arial;}}start\f1 x\par})");
  EXPECT_EQ(FontOf(*e, "start"), "Courier New");
}

TEST(RtfFontTable, UnusedFontLeavesTheDocumentUsedOneStays) {
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Zzunused Face;}{\f2 Zzused Face;}}\f2 text\par})");
  // Counting, rather than just finding, also catches a used face that was entered twice.
  int unused = 0, used = 0;
  for (const std::string& name : e->Header->FontTable) {
    unused += name == "Zzunused Face";
    used += name == "Zzused Face";
  }
  EXPECT_EQ(unused, 0);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(FontOf(*e, "text"), "Zzused Face");
}

TEST(RtfFontTable, AFaceDeclaredUnderSeveralNumbersStays) {
  // A face that a second number declares again counts as used; one declared once and never used
  // goes. Thousands of numbers for a few faces, as large generated tables have them.
  std::string rtf = R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Zzsingle;})";
  // Numbers 2..2999 cycle through three faces by i % 3, so each shared face is declared about a
  // thousand times. Zzsingle is declared once and no text selects it, so the expected result is
  // only the three shared faces.
  for (int i = 2; i < 3000; ++i) rtf += "{\\f" + std::to_string(i) + " Zzshared" + std::to_string(i % 3) + ";}";
  rtf += R"(}text\par})";
  auto e = LoadRtf(rtf);
  std::vector<std::string> faces;
  for (const std::string& name : e->Header->FontTable)
    if (name.starts_with("Zz")) faces.push_back(name);
  // Sorted because the test makes no claim about the order of the faces in the document table.
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, (std::vector<std::string>{"Zzshared0", "Zzshared1", "Zzshared2"}));
}

TEST(RtfFontTable, LargeFontNumbersAreKeysNotIndexes) {
  // Theme fonts of newer word processors are numbered from 31500 upwards.
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f31506\fswiss\fcharset0 Calibri;}}\f31506\fs22 body\par})");
  EXPECT_EQ(FontOf(*e, "body"), "Calibri");
  // \fs22 is in half-points, so the expected size is 11.
  EXPECT_EQ(FirstAttrOf(*e, "body").Size, 11);
}

TEST(RtfFontTable, FullFontTableGivesTheDefaultFont) {
  std::string rtf = R"({\rtf1{\fonttbl)";
  // Three hundred distinct faces. The test expects \f299 to fall back to document index 0 once the
  // table is full, while an early entry like \f5 still keeps its own face.
  for (int i = 0; i < 300; ++i) rtf += "{\\f" + std::to_string(i) + " Face" + std::to_string(i) + ";}";
  rtf += R"(}\f299 last\f5 five\par})";
  auto e = LoadRtf(rtf);
  EXPECT_EQ(FirstAttrOf(*e, "last").Font, 0);
  EXPECT_EQ(FontOf(*e, "five"), "Face5");
}

TEST(RtfFontTable, WordBodyKeepsItsThemeFont) {
  const auto dir = test::RtfCorpusDir();
  // Skips, rather than fails, when the corpus directory or the file is absent.
  if (dir.empty()) GTEST_SKIP() << "no RTF corpus beside the checkout";
  std::ifstream in(dir / "tika-testRTFVarious.rtf", std::ios::binary);
  if (!in) GTEST_SKIP() << "corpus file missing";
  std::stringstream ss;
  ss << in.rdbuf();
  auto e = LoadRtf(ss.str());
  int calibri = 0, chars = 0;
  for (PTParagraph p = e->FirstPar; p; p = p->Next)
    for (PTLine l = p->FirstLine; l; l = l->Next)
      for (uint32_t i = 0; l->Attrs && i < l->Len; ++i, ++chars)
        calibri += e->Header->FontTable[l->Attrs[i].Font] == "Calibri";
  ASSERT_GT(chars, 0);
  // More than half of all counted characters must be in Calibri.
  EXPECT_GT(calibri * 2, chars);
}

TEST(RtfColorTable, EntriesMapOntoDocumentColors) {
  // The leading ';' makes RTF entry 0 the automatic colour. \cf9 names an entry beyond the three
  // that are declared.
  auto e = LoadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue0;\red0\green0\blue0;})"
                   R"(\cf1 red\cf2 blackone\cf3 blacktwo\cf0 auto\cf9 beyond\cb1 back\par})");
  const TAttr red = FirstAttrOf(*e, "red");
  ASSERT_NE(red.Color, 0);
  const ColorTableEntry& entry = e->Header->ColorTable[red.Color];
  EXPECT_EQ(entry.Red, 255);
  EXPECT_EQ(entry.Green, 0);
  // Two RTF entries with equal values still get distinct document colours.
  EXPECT_EQ(FirstAttrOf(*e, "blackone").Color == FirstAttrOf(*e, "blacktwo").Color, false);
  EXPECT_EQ(FirstAttrOf(*e, "auto").Color, 0);
  // An index past the RTF table resolves to 0, the same as \cf0.
  EXPECT_EQ(FirstAttrOf(*e, "beyond").Color, 0);
  // A background reference to RTF entry 1 gets the same document index as the foreground red.
  EXPECT_EQ(FirstAttrOf(*e, "back").BGColor, red.Color);
}

TEST(RtfColorTable, ManyBlackEntriesNeverLeaveTheTable) {
  std::string rtf = R"({\rtf1{\colortbl;)";
  // Three hundred black entries follow the automatic one. The reference \cf254 must still give an
  // index inside the document's colour table.
  for (int i = 0; i < 300; ++i) rtf += "\\red0\\green0\\blue0;";
  rtf += R"(}\cf254 text\par})";
  auto e = LoadRtf(rtf);
  EXPECT_LT(FirstAttrOf(*e, "text").Color, kColorTableSize);
}

TEST(RtfColorTable, SixteenColorModeSharesTheColorByte) {
  auto e = LoadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1\cb2 both\par})", false);
  const TAttr a = FirstAttrOf(*e, "both");
  // In this mode the low nibble holds the foreground and the high nibble the background, while
  // BGColor stays 0.
  EXPECT_NE(a.Color & 0x0F, 0);
  EXPECT_NE(a.Color >> 4, 0);
  EXPECT_EQ(a.BGColor, 0);
}

// The \cs10 character style sits between the paragraph styles and must not shift their numbering.
TEST(RtfStylesheet, EntriesGiveStyleIdsByName) {
  auto e = LoadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}})"
                   R"({\stylesheet{\s0 Normal;}{\*\cs10 \additive Default Paragraph Font;}{\s1\sbasedon0\b\f1 heading 1;}})"
                   R"(\pard\s1 head\par\pard\s0 body\par})");
  PTParagraph head = ParOf(*e, "head");
  ASSERT_TRUE(head);
  ASSERT_GT(head->StyleId, 0);
  // StyleId is one-based into NameTable, and 0 means no style, as the \s0 body paragraph at the
  // end shows.
  EXPECT_EQ(e->NameTable[static_cast<size_t>(head->StyleId - 1)], "heading 1");
  // The style's character attribute is taken by "s".
  EXPECT_TRUE(FirstAttrOf(*e, "head").Flags & Bit(afsBold));
  EXPECT_EQ(FontOf(*e, "head"), "Courier New");
  EXPECT_EQ(ParOf(*e, "body")->StyleId, 0);
}

TEST(RtfStylesheet, EdgeCases) {
  // One stylesheet case. Its expected style names are lowercase because the NameTable holds names
  // that way.
  struct Case {
    const char* Name;
    std::string Rtf;
    std::string Text;
    bool Outline;
    const char* Style;  // expected style name, or nullptr for none
  };
  const Case cases[] = {
      {"entry without s is numbered by its position",
       R"({\rtf1{\stylesheet{\s0 Normal;}{Second;}}\s1 x\par})", "x", false, "second"},
      {"s5 before any stylesheet", R"({\rtf1\s5 y\par})", "y", true, nullptr},
      {"based-on loop", R"({\rtf1{\stylesheet{\s1\sbasedon2\b One;}{\s2\sbasedon1\i Two;}}\s1 z\par})", "z", false,
       "one"},
      {"self-based", R"({\rtf1{\stylesheet{\s3\sbasedon3 Self;}}\s3 w\par})", "w", false, "self"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = LoadRtf(c.Rtf);
    PTParagraph p = ParOf(*e, c.Text);
    ASSERT_TRUE(p);
    EXPECT_EQ((p->Flags & pfIsOutline) != 0, c.Outline);
    if (c.Style) {
      ASSERT_GT(p->StyleId, 0);
      EXPECT_EQ(e->NameTable[static_cast<size_t>(p->StyleId - 1)], c.Style);
    }
  }
}

TEST(RtfStylesheet, BasedOnChainResolvesBaseFirst) {
  // The base gives bold and the derived style gives italic, so a derived paragraph must carry
  // both.
  auto e = LoadRtf(R"({\rtf1{\stylesheet{\s1\b Base;}{\s2\sbasedon1\i Derived;}}\s2 t\par})");
  const TAttr a = FirstAttrOf(*e, "t");
  EXPECT_TRUE(a.Flags & Bit(afsBold));
  EXPECT_TRUE(a.Flags & Bit(afsItalic));
}

// The plain resolution of one entry: its chain from the furthest base to itself, a loop ending
// at the first entry met again, folded kind by kind.
void FoldChain(const TWPRtfReader& reader, const TWPReadStyleDef& def, TParagraph& par, TAttr& attr,
               TWPParAttrKinds& parKinds, TWPCharAttrKinds& charKinds) {
  // Follows BasedOn from def. The walk stops at BasedOn 0, at a number with no definition, or at
  // an entry already in the chain. For example, with 1 based on 2 and 2 based on 1, the chain is
  // [1, 2].
  std::vector<const TWPReadStyleDef*> chain;
  for (const TWPReadStyleDef* d = &def; d && std::find(chain.begin(), chain.end(), d) == chain.end();) {
    chain.push_back(d);
    if (d->BasedOn == 0) break;
    d = reader.FindStyleDef(d->BasedOn);
  }
  // Clears the outputs so that nothing from the caller's values leaks into the fold.
  par = TParagraph{};
  attr = TAttr{};
  parKinds = 0;
  charKinds = 0;
  // Walks from the furthest base to def itself, so later entries overwrite the fields of earlier
  // ones while the kinds accumulate by OR.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ApplyAttributesByMask(par, 0, (*it)->Template, (*it)->ParKinds, false);
    parKinds |= (*it)->ParKinds;
    ApplyCharAttributesByMask(attr, 0, (*it)->Attr, (*it)->CharKinds, false);
    charKinds |= (*it)->CharKinds;
  }
}

// The paragraph fields the attribute kinds write.
std::vector<int64_t> KindFields(const TParagraph& p) {
  std::vector<int64_t> f{p.IndentLeft, p.IndentRight, p.IndentFirst, p.SpaceBefore, p.SpaceBetween, p.SpaceAfter,
                         p.BrdLines,   p.BrdWidth,    p.Align,       p.Color,       p.Shading,      p.Number,
                         p.NumLevel,   p.Flags,       p.BrdSpace};
  // Four border colours are appended after the scalar fields.
  for (int s = 0; s < 4; ++s) f.push_back(p.BorderColors[s]);
  // Tabs is read as four words, each widened to int64.
  for (int w = 0; w < 4; ++w) f.push_back(static_cast<int64_t>(p.Tabs[w]));
  return f;
}

TEST(RtfStylesheet, EveryEntryResolvesAsItsChainFolded) {
  // Random style sheets of chains, loops, shared and missing numbers, with kinds that write
  // the same fields (the colour also writes the shading): every entry as the fold of its chain.
  StartReaderUnits();
  static constexpr const char* kWords[] = {"\\b", "\\b0", "\\i", "\\ul", "\\fs18", "\\fs28", "\\cf1",
                                           "\\cf2", "\\f1", "\\li120", "\\li360", "\\sb60", "\\qc",
                                           "\\qr", "\\keepn", "\\shading2500", "\\shading7500",
                                           "\\cbpat1", "\\cbpat2", "\\cfpat2"};
  // A fixed seed makes every round, and any failure, reproducible.
  std::mt19937 random(7);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 300; ++round) {
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\stylesheet";
    // 1..12 entries draw numbers 1..10, so numbers repeat. \sbasedon draws 0..11, which gives no
    // base, missing bases and self references.
    const int entries = 1 + pick(12);
    for (int i = 0; i < entries; ++i) {
      rtf += "{\\s" + std::to_string(1 + pick(10)) + "\\sbasedon" + std::to_string(pick(12));
      // Zero to four keywords per entry, picked with repetition.
      for (int w = pick(5); w > 0; --w) rtf += kWords[pick(static_cast<int>(std::size(kWords)))];
      rtf += " Style" + std::to_string(i) + ";}";
    }
    rtf += "}text\\par}";
    auto engine = std::make_unique<TWPRTFTextIo>();
    engine->FullColors = 1;
    // A reader of the test's own, so that FindStyleDef can be queried after loading.
    TWPRtfReader reader;
    TMemoryStream stream(rtf);
    engine->ReadFromReader(&stream, &reader);
    // 1..10 covers every \s number the generator can produce.
    for (int32_t number = 1; number <= 10; ++number) {
      const TWPReadStyleDef* def = reader.FindStyleDef(number);
      if (!def) continue;
      SCOPED_TRACE(rtf + " entry " + std::to_string(number));
      TParagraph par;
      TAttr attr;
      TWPParAttrKinds parKinds;
      TWPCharAttrKinds charKinds;
      FoldChain(reader, *def, par, attr, parKinds, charKinds);
      EXPECT_EQ(def->ResolvedParKinds, parKinds);
      EXPECT_EQ(def->ResolvedCharKinds, charKinds);
      EXPECT_EQ(KindFields(par), KindFields(def->ResolvedTemplate));
      // Only these five character fields are compared.
      EXPECT_EQ(std::tie(attr.Flags, attr.Font, attr.Size, attr.Color, attr.BGColor),
                std::tie(def->ResolvedAttr.Flags, def->ResolvedAttr.Font, def->ResolvedAttr.Size,
                         def->ResolvedAttr.Color, def->ResolvedAttr.BGColor));
    }
  }
}

// A style collection that keeps what the reader hands it.
class TRecordingStyles : public TWPCustomStyleCollection {
 public:
  // Reports no existing style, so the reader treats every entry as new.
  TWPCustomStyleCollectionItem* FindStyle(std::string_view) override { return nullptr; }
  // Keeps a copy of each record in the order the reader imports them.
  void ImportRTFStyle(TWPRTFText*, const TWPRTFStyleRecord& style, bool, bool) override { Records.push_back(style); }
  void _InternUpdateStart(TWPRTFText*) override {}
  void ApplyStyle(TParagraph*, int32_t) override {}
  void NewParagraphStyle(TWPRTFText*, TParagraph*) override {}
  void GetStyleNames(std::vector<std::string>&) override {}
  void SaveStylesToStream(TStream&) override {}
  void LoadStylesFromStream(TStream&) override {}
  std::vector<TWPRTFStyleRecord> Records;
};

// Entry one is a bullet at \pnlvlblt, with its font taken from \f1 and its text before as the byte
// \'b7. Entry two sets level 3, and entry three has no numbering.
TEST(RtfStylesheet, EntriesKeepTheirNumbering) {
  StartReaderUnits();
  TRecordingStyles styles;
  TWPRTFTextIo e;
  e.StyleCollection = &styles;
  e.TextLoadFormat = "RTF";
  TMemoryStream stream(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Symbol;}})"
                       R"({\stylesheet{\s1{\*\pn\pnlvlblt\pnf1{\pntxtb\'b7}} Bullet;}{\s2{\*\pn\pnlvl3} Third;}{\s3 Plain;}})"
                       R"(\s1 t\par})");
  e.LoadFromStream(stream);
  ASSERT_EQ(styles.Records.size(), 3u);
  const TWPRTFStyleRecord& bullet = styles.Records[0];
  EXPECT_EQ(bullet.Name, "Bullet");
  EXPECT_EQ(bullet.NumberKind, wp_bullet);
  EXPECT_EQ(bullet.NumberTextBefore, "\xb7");
  EXPECT_EQ(bullet.NumberFontName, "Symbol");
  EXPECT_NE(bullet.Paragraph.Number, 0);
  EXPECT_EQ(styles.Records[1].Paragraph.NumLevel, 3);
  // A style without \pn has NumberKind 0.
  EXPECT_EQ(styles.Records[2].NumberKind, 0);
  // The paragraph differs from its style in the numbering the style gives.
  PTParagraph t = ParOf(e, "t");
  ASSERT_TRUE(t);
  // The paragraph uses \s1, whose numbering the paragraph itself does not restate, so its
  // StyleDiffers records the number kind.
  EXPECT_TRUE(t->StyleDiffers & Bit(pakNumber));
}

TEST(RtfStylesheet, StylesheetTextNeverReachesTheDocument) {
  // The Normal entry's centring and indent apply only to paragraphs that select it. The unstyled
  // body must keep 0, and the entry's name text must not become body text.
  auto e = LoadRtf(R"({\rtf1{\stylesheet{\s0\qc\li720 Normal;}}body\par})");
  PTParagraph p = ParOf(*e, "body");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->IndentLeft, 0);
  EXPECT_EQ(p->Align, 0);
  for (PTParagraph q = e->FirstPar; q; q = q->Next)
    for (PTLine l = q->FirstLine; l; l = l->Next) EXPECT_EQ(LineText(l).find("Normal"), std::string::npos);
}

}  // namespace
}  // namespace kelvra
