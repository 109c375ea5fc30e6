// Paragraph styles: loading style text, value lines, compiling against an engine, applying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/numbering_styles.h"
#include "model/undo_stack.h"
#include "model/text_header.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/rtf_text_io.h"
#include "readers/style_collection.h"

namespace kelvra {
namespace {

// Gathers the style names in collection order.
std::vector<std::string> Names(const TWPStyleCollection& c) {
  std::vector<std::string> names;
  for (int i = 0; i < c.Count(); ++i) names.push_back(c.Items(i).Name());
  return names;
}

TEST(StyleCollection, CssFormSelectorsCommentsAndBasedOn) {
  TWPStyleCollection c;
  c.LoadStylesFromString("p {font-weight:bold} /* note */ h1 {font-size:20pt}");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"p", "/*0", "h1"}));
  EXPECT_EQ(c.Find("/*0")->Values(), std::vector<std::string>{"/* note */"});
  EXPECT_EQ(c.Find("p")->GetValue("Bold"), "1");
  EXPECT_EQ(c.Find("h1")->GetValue("Size"), "20");

  // Loading again replaces everything held before. A selector list gives one style per name, and
  // "p.note" is based on "p". 10pt becomes SpaceBefore 200, that is twenty units per point.
  c.LoadStylesFromString("h1,h2, h3 {color:red}\n p.note { margin-top: 10pt } .x {font-style:italic}");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"h1", "h2", "h3", "p.note", ".x"}));
  for (const char* name : {"h1", "h2", "h3"}) EXPECT_EQ(c.Find(name)->GetValue("FontColor"), "red") << name;
  EXPECT_EQ(c.Find("p.note")->BasedOnStyle(), "p");
  EXPECT_EQ(c.Find("p.note")->GetValue("SpaceBefore"), "200");
  EXPECT_EQ(c.Find(".x")->BasedOnStyle(), "");
  // A quoted '}' does not end a body; a missing '}' takes the rest of the text.
  c.LoadStylesFromString("a {font-family:\"x}y\"; color:blue} b {color:red");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.Find("a")->GetValue("FontColor"), "blue");
  EXPECT_EQ(c.Find("b")->GetValue("FontColor"), "red");

  // An empty text leaves an empty collection.
  c.LoadStylesFromString("");
  EXPECT_EQ(c.Count(), 0);
}

TEST(StyleCollection, IniFormAndNamesWithoutCase) {
  TWPStyleCollection c;
  // Leading blanks are skipped, the [zedozed-styles] header and the line after it are dropped,
  // empty lines are dropped, and CRLF, LF or a lone CR each ends a line. "[Heading" without ']'
  // still opens a style.
  c.LoadStylesFromString(" \r\n  [zedozed-styles]\r\nignored\r\n[Body]\r\nIndentLeft=720\n\nBold=1\r[Heading\r\nStyleNextName=Body");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Body", "Heading"}));
  EXPECT_EQ(c.Find("Body")->Values(), (std::vector<std::string>{"IndentLeft=720", "Bold=1"}));
  // Lookup ignores case.
  EXPECT_EQ(c.Find("BODY"), c.Find("body"));
  EXPECT_NE(c.Find("BODY"), nullptr);
  EXPECT_EQ(c.Find("Heading")->NextStyle(), "Body");
  EXPECT_EQ(c.Find("missing"), nullptr);
  // A new style is numbered by the count including itself, plus one.
  TWPStyleCollection empty;
  EXPECT_EQ(empty.Add().Name(), "Style 2");
}

TEST(StyleCollection, NamesStayFoundAsStylesComeAndGo) {
  TWPStyleCollection c;
  std::string css;
  // 3000 styles check that lookup stays right with many entries.
  for (int i = 0; i < 3000; ++i) css += "p.c" + std::to_string(i) + " {color:red}\n";
  c.LoadStylesFromString(css);
  ASSERT_EQ(c.Count(), 3000);
  EXPECT_EQ(c.Find("P.C2999"), &c.Items(2999));
  // GetOrAddStyle returns an existing style on a match that ignores case instead of adding a
  // second one.
  TWPParStyle* twin = c.GetOrAddStyle("Twin");
  EXPECT_EQ(c.GetOrAddStyle("TWIN"), twin);
  c.Add().SetName("twin");  // a second style of that name: the first one is found
  EXPECT_EQ(c.Find("twin"), twin);
  // Renaming the first "twin" makes the later duplicate the match for that name.
  twin->SetName("Single");
  EXPECT_EQ(c.Find("twin"), &c.Items(c.Count() - 1));
  EXPECT_EQ(c.Find("single"), twin);
  // Deleting item 0 shifts the others down, and lookup returns their new positions.
  c.Delete(0);
  EXPECT_EQ(c.Find("p.c0"), nullptr);
  EXPECT_EQ(c.Find("p.c1"), &c.Items(0));
}

TEST(ParStyle, ValueLines) {
  TWPStyleCollection c;
  TWPParStyle& s = *c.GetOrAddStyle("s");
  // SetValue replaces an existing line matched without case. The line keeps its place but takes
  // the new key's spelling.
  s.SetValue("IndentLeft", "10");
  s.SetValue("indentleft", "20");
  // A line without '=' is kept, and GetValue reads it as empty.
  s.AddValueLine("NoValueLine");
  s.SetValue("Bold", "1");
  EXPECT_EQ(s.Values(), (std::vector<std::string>{"indentleft=20", "NoValueLine", "Bold=1"}));
  EXPECT_EQ(s.GetValue("INDENTLEFT"), "20");
  EXPECT_EQ(s.GetValue("NoValueLine"), "");
  // Setting an empty value removes the line, and DeleteValue matches without case.
  s.SetValue("Bold", "");
  s.DeleteValue("novalueline");
  EXPECT_EQ(s.Values(), std::vector<std::string>{"indentleft=20"});
  // The base name is stored as the StyleBaseOn value line.
  s.SetBasedOnStyle("base");
  EXPECT_EQ(s.GetValue("StyleBaseOn"), "base");
  s.SetIsDefaultStyle(true);
  EXPECT_EQ(c.DefaultStyle, &s);
  TWPParStyle& t = *c.GetOrAddStyle("t");
  // Only one default exists: making t the default clears s's IsDefault line.
  t.SetIsDefaultStyle(true);
  EXPECT_EQ(c.DefaultStyle, &t);
  EXPECT_EQ(s.GetValue("IsDefault"), "");
}

TEST(ParStyle, ParseValueCases) {
  TWPRTFTextIo engine;
  engine.FullColors = 1;
  TWPStyleCollection c;
  TWPParStyle& s = *c.GetOrAddStyle("s");
  c._InternUpdateStart(&engine);
  // ColorToIndex takes the value with red in the low byte, which is why "#ff0000" later compares
  // equal to this index.
  const int32_t red = engine.ColorToIndex(0x0000FF);

  s.ParseValue("Bold=1");
  EXPECT_TRUE(s.CompiledAttribute.Flags & Bit(afsBold));
  EXPECT_EQ(s.GivenCharacterKinds, Bit(cakBold));
  // A value other than "1" clears the flag, but the kind still counts as given.
  s.ParseValue("Bold=yes");
  EXPECT_FALSE(s.CompiledAttribute.Flags & Bit(afsBold));
  EXPECT_EQ(s.GivenCharacterKinds, Bit(cakBold));
  // A line with leading blanks is ignored entirely and sets neither the field nor the kind.
  s.ParseValue(" IndentLeft=360");
  EXPECT_EQ(s.CompiledParagraph.IndentLeft, 0);
  EXPECT_EQ(s.GivenParagraphKinds, 0u);
  // A blank line is accepted without error.
  s.ParseValue("   ");
  try {
    // An empty value throws, with this exact message.
    s.ParseValue("IndentLeft=");
    ADD_FAILURE();
  } catch (const EWPEngineModeError& e) {
    EXPECT_STREQ(e.what(), "Stylesyntax: Name=Value");
  }
  EXPECT_THROW(s.ParseValue("IndentLeft"), EWPEngineModeError);
  // A shading above 100 is clamped to 100.
  s.ParseValue("Shading=250");
  EXPECT_EQ(s.CompiledParagraph.Shading, 100);
  // After Shading=0, the colour line writes the shading back to 100.
  s.ParseValue("Shading=0");
  s.ParseValue("Color=#ff0000");
  EXPECT_EQ(s.CompiledParagraph.Color, red);
  EXPECT_EQ(s.CompiledParagraph.Shading, 100);
  s.ParseValue("BrdLines=17");
  EXPECT_EQ(s.CompiledParagraph.BrdLines, brdOn | brdLeft | brdBox);
  // This key spelling is the one that sets pfKeepTogether.
  s.ParseValue("KeepTogther=1");
  EXPECT_TRUE(s.CompiledParagraph.Flags & pfKeepTogether);
  // A bare position is kind 0, 'r' kind 1 and 'c' kind 2, each entered in the engine's tab table.
  s.ParseValue("Tabs=720;r1440;c2160");
  const uint64_t tabs = GetTabSet(s.CompiledParagraph);
  std::vector<std::pair<int32_t, uint8_t>> got;
  for (int i = 0; i < kTabTableSize; ++i)
    if (tabs & (uint64_t{1} << i)) got.emplace_back(engine.Header->TabStopTable[i].Position, engine.Header->TabStopTable[i].Kind);
  // Sorted because the test makes no claim about the order of the tab table slots.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, uint8_t>>{{720, 0}, {1440, 1}, {2160, 2}}));
  s.ParseValue("StyleNextName=next");
  EXPECT_EQ(s.NextStyle(), "next");

  // "NumLevel" picks the outline style; a later "Number" does not override it.
  s.ParseValue("NumLevel=2");
  const int32_t level2 = s.CompiledParagraph.Number;
  EXPECT_NE(level2, 0);
  EXPECT_EQ(s.CompiledParagraph.NumLevel, 2);
  s.ParseValue("Number=6");
  EXPECT_EQ(s.CompiledParagraph.Number, level2);

  TWPStyleCollection unbound;
  TWPParStyle& u = *unbound.GetOrAddStyle("u");
  // Each of these lines needs an engine's tables, so an unbound collection throws.
  for (const char* line : {"Color=red", "BrdColor=red", "Tabs=720", "Number=1", "NumLevel=1", "Font=Arial",
                           "FontColor=red", "FontBGColor=red"}) {
    try {
      u.ParseValue(line);
      ADD_FAILURE() << line;
    } catch (const EWPEngineModeError& e) {
      EXPECT_STREQ(e.what(), "Destination richtext unknown") << line;
    }
  }
  // Zero numbering needs no table and passes.
  EXPECT_NO_THROW(u.ParseValue("NumLevel=0"));
  EXPECT_NO_THROW(u.ParseValue("Number=0"));
}

TEST(ParStyle, CompileDropsBadLinesAndFollowsTheChain) {
  TWPStyleCollection c;
  c.LoadStylesFromString(
      "[ZEDOZED-STYLES]\n[A]\nIndentLeft=720\nSpaceAfter=240\n[B]\nStyleBaseOn=A\nIndentLeft=360\nFontColor=red\n"
      "[X]\nStyleBaseOn=Y\nIndentRight=1\n[Y]\nStyleBaseOn=X\nIndentRight=2\n");
  TWPParStyle& a = *c.Find("A");
  TWPParStyle& b = *c.Find("B");
  // Without a bound engine the colour line is dropped for good.
  b.Compile(true);
  EXPECT_EQ(b.CompiledParagraph.IndentLeft, 360);
  EXPECT_EQ(b.CompiledParagraph.SpaceAfter, 240);
  EXPECT_EQ(b.GetValue("FontColor"), "");
  EXPECT_EQ(b.Values().back(), "");

  // Compiled alone, B gives only its own values; applying copies A's first and B's last.
  a.Compile(false);
  b.Compile(false);
  // Without the chain only B's own indent kind counts as given.
  EXPECT_EQ(b.GivenParagraphKinds, Bit(pakIndentLeft));
  TAttr attr{};
  TParagraph par{};
  // Applying walks the chain itself, so A's SpaceAfter arrives even though B was compiled alone.
  ApplyStyleValues(b, attr, par);
  EXPECT_EQ(par.IndentLeft, 360);
  EXPECT_EQ(par.SpaceAfter, 240);

  // A loop of based-on names terminates and is cut where it comes back.
  TWPParStyle& x = *c.Find("X");
  // X is based on Y, which is based on X. X keeps its own IndentRight, and Y's base name is
  // cleared where the loop comes back.
  x.Compile(true);
  EXPECT_EQ(x.CompiledParagraph.IndentRight, 1);
  EXPECT_TRUE(c.Find("Y")->BasedOnStyle().empty());
}

TEST(ParStyle, RecompiledAgainstAnotherEngineTakesItsIndexes) {
  TWPStyleCollection c;
  c.LoadStylesFromString("p {font-family:\"Courier New\"; color:#20a040; background-color:#0000ff}");
  TWPParStyle& p = *c.Find("p");

  TWPRTFTextIo first;
  first.FullColors = 1;
  c._InternUpdateStart(&first);
  p.Compile(false);
  // The indexes from the first engine, to be compared after recompiling.
  const uint8_t firstFont = p.CompiledAttribute.Font;
  const uint8_t firstColor = p.CompiledAttribute.Color;
  EXPECT_EQ(first.Header->FontTable[firstFont], "Courier New");

  TWPRTFTextIo second;
  second.FullColors = 1;
  // Other fonts and colours come first in the second document.
  second.Header->GetFontIndexAnyCharset("Alpha");
  second.Header->GetFontIndexAnyCharset("Beta");
  second.ColorToIndex(0x123456);
  second.ColorToIndex(0x654321);
  // Rebinding to the second engine, whose fonts and colours were entered first, must move the
  // compiled indexes.
  c._InternUpdateStart(&second);
  p.Compile(false);
  EXPECT_EQ(second.Header->FontTable[p.CompiledAttribute.Font], "Courier New");
  EXPECT_NE(p.CompiledAttribute.Font, firstFont);
  // IndexToColor returns red in the low byte, so "#20a040" reads back as 0x40A020 and the
  // background "#0000ff" as 0xFF0000 in the paragraph colour.
  EXPECT_EQ(second.IndexToColor(p.CompiledAttribute.Color), 0x40A020);
  EXPECT_NE(p.CompiledAttribute.Color, firstColor);
  EXPECT_EQ(second.IndexToColor(p.CompiledParagraph.Color), 0xFF0000);
}

// Styles apply to engines that format their text; the formatting level lives in a later folder.
struct TFormattingEngine : TWPRTFTextIo {
  // Marks the engine as a formatting one, so that styles are applied to it.
  bool IsFormattingEngine() const override { return true; }
};

TEST(StyleCollection, ApplyStyleNeedsABoundEngineAndAppliesGivenKinds) {
  TWPStyleCollection c;
  c.LoadStylesFromString("[ZEDOZED-STYLES]\n[Quote]\nIndentLeft=720\nSpaceAfter=120\nItalic=1\n");
  TFormattingEngine engine;
  engine.FullColors = 1;
  engine.Clear();
  PTParagraph par = engine.FirstPar;
  ASSERT_NE(par, nullptr);
  // Ids are looked up by the lowercase name.
  par->StyleId = engine.NameToId("quote");
  try {
    // Applying before _InternUpdateStart throws with this message.
    c.ApplyStyle(par, 0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Missing \"_InternUpdateStart()\"");
  }
  // Set on purpose: the style does not give IndentRight, so applying must reset it.
  par->IndentRight = 99;
  c._InternUpdateStart(&engine);
  c.ApplyStyle(par, 0);
  EXPECT_EQ(par->IndentLeft, 720);
  EXPECT_EQ(par->SpaceAfter, 120);
  EXPECT_EQ(par->IndentRight, 0) << "kinds the style does not give are reset";
  // The italic lands on the paragraph's EndAttr.
  EXPECT_TRUE(par->EndAttr.Flags & Bit(afsItalic));

  // A default style styles the first paragraph of a cleared document.
  c.Find("Quote")->SetIsDefaultStyle(true);
  engine.Clear();
  // With Quote as the default style, a cleared document's first paragraph takes its name and
  // indent.
  c.NewParagraphStyle(&engine, engine.FirstPar);
  EXPECT_EQ(engine.IdToName(engine.FirstPar->StyleId), "quote");
  EXPECT_EQ(engine.FirstPar->IndentLeft, 720);
}

TEST(StyleCollection, StylesApplyOnlyToFormattingEnginesAndRecordUndoWhenAsked) {
  TWPStyleCollection c;
  c.LoadStylesFromString("[ZEDOZED-STYLES]\n[Quote]\nIndentLeft=720\n");
  TWPParStyle* quote = c.Find("Quote");
  ASSERT_NE(quote, nullptr);
  // An engine that only loads text is left alone.
  TWPRTFTextIo loader;
  bool applied = false;
  // The plain loader is not a formatting engine, so neither the indent nor the style id changes.
  quote->ApplyToParagraph(&loader, loader.FirstPar, applied);
  EXPECT_EQ(loader.FirstPar->IndentLeft, 0);
  EXPECT_EQ(loader.FirstPar->StyleId, 0);

  TFormattingEngine engine;
  // Undo is active on the engine, but the collection's UndoOnApply switch is still off.
  engine.EditOptions |= wpActivateUndo;
  PTParagraph par = engine.FirstPar;
  par->IndentLeft = 100;
  quote->ApplyToParagraph(&engine, par, applied);
  EXPECT_EQ(par->IndentLeft, 720);
  EXPECT_FALSE(engine.GetUndoStack()->CanUndo());  // the undo switch is off
  // With the switch on, the paragraph's state before the style can be restored.
  par->IndentLeft = 100;
  par->StyleId = 0;
  // With UndoOnApply set, a single Undo restores both the indent and the style id from before the
  // style.
  c.UndoOnApply = true;
  quote->ApplyToParagraph(&engine, par, applied);
  EXPECT_EQ(par->IndentLeft, 720);
  ASSERT_TRUE(engine.GetUndoStack()->CanUndo());
  engine.Undo();
  EXPECT_EQ(engine.FirstPar->IndentLeft, 100);
  EXPECT_EQ(engine.FirstPar->StyleId, 0);
}

TEST(StyleCollection, RtfStylesheetIsImported) {
  TWPRTFTextIo engine;
  engine.FullColors = 1;
  TWPStyleCollection c;
  engine.StyleCollection = &c;
  // Both load options are needed: adding styles read from RTF, and overwriting attributes of
  // existing ones.
  engine.Header->LoadOptions = Bit(loAddReadParagraphStyles) | Bit(loOverwriteParagraphStyleAttr);
  TMemoryStream rtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1 Body;}"
      "{\\s2\\li720\\sa120\\b\\sbasedon1\\snext1 Quote;}}\\pard\\s2 text\\par}");
  engine.TextLoadFormat = "RTF";
  engine.LoadFromStream(rtf);
  ASSERT_EQ(engine.LoadStatus, 0);
  TWPParStyle* quote = c.Find("Quote");
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->GetValue("IndentLeft"), "720");
  EXPECT_EQ(quote->GetValue("SpaceAfter"), "120");
  EXPECT_EQ(quote->GetValue("Bold"), "1");
  // \sbasedon1 and \snext1 resolve to the name of entry \s1, "Body".
  EXPECT_EQ(quote->BasedOnStyle(), "Body");
  EXPECT_EQ(quote->NextStyle(), "Body");

  // Without the load option nothing reaches the collection.
  TWPStyleCollection other;
  TWPRTFTextIo plain;
  plain.StyleCollection = &other;
  plain.Header->LoadOptions = 0;
  plain.TextLoadFormat = "RTF";
  // The same RTF bytes are read a second time, now with no load options.
  TMemoryStream again(rtf.Data());
  plain.LoadFromStream(again);
  EXPECT_EQ(other.Count(), 0);
}

}  // namespace
}  // namespace kelvra
