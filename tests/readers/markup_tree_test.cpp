#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/process_memory.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "readers/html/element_tree.h"
#include "readers/html/markup_charsets.h"
#include "readers/html/markup_entities.h"
#include "test_support.h"

namespace kelvra {
namespace {

// One line per tree: name[attributes]/(!comment)'text'{children}; a text node is #'text'. The
// root's own text (before its first child) leads as 'text'.
std::string Dump(TWPXMLOneLevel& root) {
  std::string out;
  WalkTree(
      root,
      [&](TWPXMLOneLevel& node) {
        if (&node == &root) {
          if (!node.Text.empty()) out += "'" + node.Text + "'";
          return true;
        }
        if (!out.empty() && out.back() != '{') out += ' ';
        if (node.IsText()) {
          out += '#';
        } else {
          out += node.Name();
        }
        if (node.Attributes() && !node.Attributes()->empty()) {
          out += '[';
          for (size_t i = 0; i < node.Attributes()->size(); ++i) {
            if (i) out += '|';
            out += (*node.Attributes())[i];
          }
          out += ']';
        }
        if (node.IsEmptyElement) out += '/';
        if (!node.Comment.empty()) out += "(!" + node.Comment + ")";
        if (!node.Text.empty()) out += "'" + node.Text + "'";
        if (node.Count() > 0) out += '{';
        return true;
      },
      [&](TWPXMLOneLevel& node) {
        if (&node != &root && node.Count() > 0) out += '}';
      });
  return out;
}

struct Parsed {
  std::string tree;
  std::vector<int> errors;
};

Parsed ParseMarkup(const std::string& markup, bool htmlMode = true, bool textNodes = true) {
  TWPCustomXMLTree tree;
  tree.HTMLMode = htmlMode;
  tree.TextNodes = textNodes;
  std::vector<int> errors;
  tree.OnError = [&errors](TWPCustomXMLInterface&, int code, int32_t) { errors.push_back(code); };
  TMemoryStream stream(markup);
  tree.LoadFromStream(stream);
  EXPECT_EQ(tree.OpenElementCount(), 0);
  return {Dump(*tree.Root()), errors};
}

TEST(MarkupTree, MarkupToTree) {
  struct Case {
    std::string markup;
    std::string tree;
    std::vector<int> errors;
    bool htmlMode = true;
    bool textNodes = true;
  };
  const std::vector<Case> cases = {
      // The tree holds UTF-8. Entities: names are case-sensitive; a name no table knows stays as
      // written, a number that is no character gives '?'.
      {"<p>a&amp;b</p>", "p'a&b'", {}},
      {"<p>&copy;</p>", "p'\xC2\xA9'", {}},
      {"<p>&Copy;</p>", "p'&Copy;'", {}},
      {"<p>AT&T</p>", "p'AT&T'", {}},
      {"<p>a & b</p>", "p'a & b'", {}},
      {"<p>&nbsp;&yuml;&frasl;&ndash;&mdash;&lt;&gt;&quot;&Agrave;&times;</p>",
       "p'\xC2\xA0\xC3\xBF/\xE2\x80\x93\xE2\x80\x94<>\"\xC3\x80\xC3\x97'", {}},
      // HTML 4 names beyond the classic table.
      {"<p>&euro;&rsquo;&ldquo;&rdquo;&hellip;&bull;&trade;&alpha;&rarr;&apos;</p>",
       "p'\xE2\x82\xAC\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6\xE2\x80\xA2\xE2\x84\xA2\xCE\xB1"
       "\xE2\x86\x92''", {}},
      // Numeric references: the whole number; 128-159 as Windows-1252 reads them.
      {"<p>&#65;&#x41;&#X41;&#$41;</p>", "p'AAAA'", {}},
      {"<p>&#8364;&#8217;&#10003;&#150;&#x1F600;</p>",
       "p'\xE2\x82\xAC\xE2\x80\x99\xE2\x9C\x93\xE2\x80\x93\xF0\x9F\x98\x80'", {}},
      {"<p>&#xyz;&#;&#0;&#1;&#xD800;&#1114112;&#99999999999;</p>", "p'???????" "'", {}},
      {"<p>&#9;</p>", "p'\t'", {}},  // the control-byte rule is for source bytes only
      {"<p>&amp;;x</p>", "p'&x'", {}},
      // A line break or tab in text is one space between two characters, nothing beside a space,
      // and a soft space at either end of a text run.
      {"<p>Hello\r\nWorld  and\ttab \n end</p>", "p'Hello World  and tab  end'", {}},
      {"<p>\r\nx<b>y</b>\n</p>", "p'\x1Fx'{b'y' #'\x1F'}", {}},
      {"<p>a\x01\x02" "b</p>", "p'ab'", {}},  // other control bytes vanish
      // Comments wait for the next element; they end at a '>' after '-'.
      {"<!-- a > b --><p>x</p>", "p(!a > b)'x'", {}},
      {"<!-- a --><!-- b --><p>x</p>", "p(!a -->\r\n <!-- b)'x'", {}},
      // A "<!" that begins no "<!--" comment is a comment that ends at its '>', as a browser
      // reads it: a CDATA section, which HTML has none of outside foreign content, ends at the
      // first '>' in it and the rest is text (once, up to "->", it took all of this with it).
      {"<![CDATA[<b>x</b>]]>tail--><p>y</p>", "'x]]>tail-->' p(![CDATA[<b)'y'", {1}},
      {"<p>a<!-- c -->b</p>", "p'ab'", {}},
      {"<!---><p>y</p>", "p'y'", {}},
      {"<!--><p>y</p>", "p'y'", {}},
      {"<!DOCTYPE html><p>x</p>", "!DOCTYPE[html=]/ p'x'", {}},
      // Any white space ends a start tag's name and parts its attributes, quoted or not.
      {"<p\r\nclass=\"x\">t</p>", "p[class=x]'t'", {}},
      {"<a\nhref=u>t</a><table\tborder=1\fwidth=2></table>", "a[href=u]'t' table[border=1|width=2]", {}},
      {"<a title=x\nhref=u\r\nid=\"i j\"\tname=n>t</a>", "a[title=x|href=u|id=i j|name=n]'t'", {}},
      {"<img\nsrc=\"a\nb.gif\">", "img[src=a\nb.gif]/", {}},  // white space inside quotes stays
      // Empty elements in HTML mode; in XML mode <br> stays open.
      {"<p>a<br>b<br/>c<br />d</p>", "p'a'{br/ #'b' br/ #'c' br/ #'d'}", {}},
      {"<p><br>x</p>", "p{br'x'}", {0}, false},
      {"<a><b/></a>", "a{b/}", {}},
      // Repairs and the three error codes.
      {"<p>a</b>b</p>", "p'ab'", {1}},
      {"<div><p>x</div>", "div{p'x'}", {0}},
      {"<div><p>x</>", "div{p'x'}", {0, 0}},
      {"<p>x", "p'x'", {2}},
      {"<p>x<b", "p'x'{b}", {2}},
      {"<P>x</p>", "P'x'", {}},
      // White space before the '>' of an end tag is no part of its name.
      {"<p>a</p >", "p'a'", {}},
      {"<ol\n><li\n>x</li\n></ol\n><p>y</p\r\n\t>", "ol{li'x'} p'y'", {}},
      // A '<' that opens no markup is text, at the top and inside elements, up to the page's end;
      // one before a letter, '/', '!' or '?' still opens a tag, an end tag, a comment or an
      // instruction, and "</>" still closes everything.
      {"a <- b", "'a <- b'", {}},
      {"x < y", "'x < y'", {}},
      {"1<2", "'1<2'", {}},
      {"the end <", "'the end <'", {}},
      {"< p>x</>", "'< p>x'", {}},
      {"<p>x < y, 1<2 &lt; 3</p><p>a <- b <</p>", "p'x < y, 1<2 < 3' p'a <- b <'", {}},
      // "</" opens markup whatever follows: before a blank it is a bogus comment that shows
      // nothing, as in a browser, where it once stayed text.
      {"<p>a </ b> <Ã© <3 <<b>c</b> <=</p>", "p'a  <Ã© <3 <'{b'c' #' <='}", {}},
      {"1<2<!-- c -->3<b>4</b>5</>6<?x y=1?>7<!DOCTYPE html>", "'1<23' b(!c)'4' #'5' #'6' ?x[y=1?]'7'{!DOCTYPE[html=]/}",
       {2}},
      {"<?php echo 1 ?>x", "?php[echo=|1=|?=]'x'", {2}},
      // A "</" before anything but a letter or '>' is a bogus comment up to the next '>', or the
      // page's end: no end tag, no text, no comment handed on, no error; "</>" still closes every
      // open element.
      {"<html><body><p>ALPHA</ p>BRAVO</p><p>CHARLIE</ br>DELTA</p><p>ECHO </ 3>FOXTROT</p></body></html>",
       "html{body{p'ALPHABRAVO' p'CHARLIEDELTA' p'ECHO FOXTROT'}}", {}},
      {"a</3>b</ >c</\n>d</<i>e</-->f<p>g</p>", "'abcdef' p'g'", {}},
      {"<b><i>x</>y", "b{i'x'} #'y'", {0, 0}},
      {"the end </", "'the end '", {}},
      {"<p>x</", "p'x'", {2}},
      {"<p>x</ p", "p'x'", {2}},
      // "<!" before anything but "--", DOCTYPE or a conditional marker: a comment that ends at the
      // next '>', or at the page's end.
      {"<p>ALPHA <! BRAVO > CHARLIE</p><p>DELTA</p>", "p'ALPHA  CHARLIE' p(!BRAVO)'DELTA'", {}},
      {"<!-x><p>a<!-x>b</p>", "p(!-x)'ab'", {}},
      {"<p><![CDATA[a>b]]></p>", "p'b]]>'", {}},
      {"<p>a<!>b<! c", "p'ab'", {2}},
      // A zero byte is dropped: the page goes on after it.
      {std::string("<p>a</p>\0<p>b\0c</p>", 19), "p'a' p'bc'", {}},
      // Attributes: quotes group, empty values are lost, a bare word stays without a value.
      {"<img src=\"a b.gif\">", "img[src=a b.gif]/", {}},
      {"<img alt='x y'>", "img[alt=x y]/", {}},
      {"<p style='font-family:\"Times New Roman\";color:red' title=\"it's\">x</p>",
       "p[style=font-family:\"Times New Roman\";color:red|title=it's]'x'", {}},
      {"<img alt=don't title=x>", "img[alt=don't|title=x]/", {}},
      {"<td a=\"1\"b=\"2\"></td>", "td[a=1|b=2]", {}},
      {"<td a=\"\" b='' nowrap></td>", "td[nowrap=]", {}},
      {"<a href=\"x?a=1&amp;b=2\" title=\"&#65;\">l</a>", "a[href=x?a=1&b=2|title=A]'l'", {}},
      {"<a href=x/>", "a[href=x]/", {}},
      // A '>' inside a quoted value stays in the tag when the closing quote comes before the
      // next '<'; the value's first byte opens it, after the '=' and any blanks.
      {"<p>ALPHA <a href=\"next.html\" title=\"Next page >\">BRAVO</a> CHARLIE</p>",
       "p'ALPHA '{a[href=next.html|title=Next page >]'BRAVO' #' CHARLIE'}", {}},
      {"<img src=\"red.bmp\" alt=\"Map -> harbour\" width=\"120\" height=\"90\">",
       "img[src=red.bmp|alt=Map -> harbour|width=120|height=90]/", {}},
      {"<span title='a > b'>FOXTROT</span>", "span[title=a > b]'FOXTROT'", {}},
      {"<input value=\"&lt;&lt; Back\" onclick=\"if (a > b) go()\">GOLF",
       "input[value=<< Back|onclick=if (a > b) go()]/ #'GOLF'", {}},
      {"<a title=\"it's > that\" b='\">'>t</a>", "a[title=it's > that|b=\">]'t'", {}},
      {"<td a=\"1>\"b=\"2>\"></td>", "td[a=1>|b=2>]", {}},
      {"<a title= \"x > y\">t</a>", "a[\"x > y\"=]'t'", {}},
      {"<script src=\"a>b.js\">if (a<b) x();</script><p>y</p>", "script[src=a>b.js]'if (a<b) x();' p'y'", {}},
      // A quote that is no value's first byte, one without its closing quote before the next '<',
      // and one closed only after a '<', open nothing: the tag ends at its first '>'.
      {"<p class=a\"b>He said \"hi\" to LIMA</p>", "p[class=a\"b]'He said \"hi\" to LIMA'", {}},
      {"<a href=x?a=\"b>c\">t</a>", "a[href=x?a=\"b]'c\">t'", {}},
      {"<p title=\"stray>JULIET</p><p>KILO</p>", "p[title=stray]'JULIET' p'KILO'", {}},
      {"<p title=\"a < b > c\">LIMA</p>", "p[title=a < b ]' c\">LIMA'", {}},
      {"<p title='x > y", "p[title='x ]' y'", {2}},
      // Own text, text nodes and blanks between children (one soft space).
      {"<p>x <b>y</b> <i>z</i></p>", "p'x '{b'y' #'\x1F' i'z'}", {}},
      {"<p>x <b>y</b>&nbsp;<i>z</i></p>", "p'x '{b'y' #'\xC2\xA0' i'z'}", {}},
      {"<p>x<b>y</b>z</p>", "p'x'{b'y'}", {}, true, false},
      // Text outside every element stays, in its place: before the first tag, between elements
      // at the top and after the last one (an end tag that closes nothing changes nothing).
      {"pre<p>x</p>post", "'pre' p'x' #'post'", {}},
      {"a page\r\nwithout tags", "'a page without tags'", {}},
      {"<!DOCTYPE html>\nA <b>B</b> C\n<p>D</p> E <p>F</p>\n<title>G</title>H\n",
       "!DOCTYPE[html=]/ #'\x1F" "A ' b'B' #' C\x1F' p'D' #' E ' p'F' #'\x1F' title'G' #'H\x1F'", {}},
      {"<html><body>a</body>b</html>\r\nc</html>d", "html{body'a' #'b'} #'\x1F" "c' #'d'", {1}},
      {"<!-- c -->lead<p>x</p>", "'lead' p(!c)'x'", {}},
      {"<b>x</b> <i>y</i>\n", "b'x' #'\x1F' i'y' #'\x1F'", {}},
      {"x<b>y</b>z", "'x' b'y'", {}, true, false},
      // STYLE text is raw text that becomes a style sheet, never the node's text, and no
      // "<style>" in it opens anything; ?xml makes no node.
      {"<style>p {color:red}</style>", "style", {}},
      {"<style>/* <style> */</style><p>x</p>", "style p'x'", {}},
      {"<style>a{} <style> b{}</style><p>y</p></style><p>z</p>", "style p'y' p'z'", {1}},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>x</a>", "a'x'", {}},
      // Script text is taken as it stands up to its end tag: no elements, no comments in it.
      {"<script>if (a<b && c>d) w('</p><!--');</script><p>x</p>",
       "script'if (a<b && c>d) w(\'</p><!--\');' p'x'", {}},
      {"<SCRIPT>x<b>y</Script ><p>z</p>", "SCRIPT'x<b>y' p'z'", {}},
      {"<p><script>never closed <b>", "p{script'never closed <b>'}", {2}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = ParseMarkup(c.markup, c.htmlMode, c.textNodes);
    EXPECT_EQ(parsed.tree, c.tree) << c.markup;
    EXPECT_EQ(parsed.errors, c.errors) << c.markup;
  }
}

// Pages of many quotes that open no value, or open one that a later tag closes: each tag is read
// once, and a page eight times as long costs about eight times as much, not 64.
TEST(MarkupTree, ManyStrayQuotesCostLinearTime) {
  const auto repeated = [](const std::string& tag, int count) {
    std::string page;
    page.reserve(tag.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) page += tag;
    return page;
  };
  const struct {
    const char* tag;
    int tagsPerCopy;  // start tags each copy makes
  } shapes[] = {
      {"<p title=\"x>", 1},        // no closing quote before the next '<'
      {"<p title='x>", 1},
      {"<p a=\"x b='y <>", 1},     // both kinds stray in one tag, before a '<' inside it
      {"<i a=\"x>\" b='y>'>", 1},  // closed values holding '>'
      {"<i title=\"x<b>w\">", 1},  // closed only after a '<': stray
  };
  constexpr int kCopies = 100000;
  // As the converter runs, so that a large page's memory costs no more page faults per byte than a
  // small one's.
  KeepFreedMemoryForNextDocuments();
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.tag);
    const auto seconds = [&shape](const std::string& page, int copies) {
      TWPCustomXMLInterface parser;
      parser.HTMLMode = true;
      int starts = 0;
      parser.OnStartElement = [&starts](TWPCustomXMLInterface&, const std::string&, TWPXMLAttributeList*, bool) {
        ++starts;
      };
      TMemoryStream stream(page);
      const double start = test::CpuSeconds();
      parser.LoadFromStream(stream);
      const double spent = test::CpuSeconds() - start;
      EXPECT_EQ(starts, copies * shape.tagsPerCopy);
      return spent;
    };
    const std::string large = repeated(shape.tag, kCopies), small = repeated(shape.tag, kCopies / 8);
    double fewest = 1e9, most = 1e9;
    for (int round = 0; round < 5; ++round) {
      fewest = std::min(fewest, seconds(small, kCopies / 8));
      most = std::min(most, seconds(large, kCopies));
    }
    EXPECT_LT(most, 24 * fewest) << fewest << " " << most;
  }
}

TEST(MarkupTree, StyleSheetsAndEncoding) {
  TWPCustomXMLTree tree;
  tree.HTMLMode = true;
  TMemoryStream embedded("<html><style><!-- p {color:red} --></style><!-- not a sheet --><p>x</p></html>");
  tree.LoadFromStream(embedded);
  ASSERT_EQ(tree.StyleSheets().Count(), 1);
  EXPECT_EQ(tree.StyleSheets().Items(0).Sheet, "p {color:red}");
  EXPECT_EQ(tree.StyleSheets().Items(0).URL, "");
  EXPECT_EQ(tree.StyleSheets().Items(0).Mode, TWPXMLStyleSheetMode::wpcssEmbedInHTML);
  EXPECT_EQ(tree.Root()->FindDescendant("p")->Comment, "not a sheet");

  // A block without comment markers is a sheet as well; each parse starts afresh, and a block
  // without rules adds no entry.
  TMemoryStream bare("<style> </style><STYLE>\np {color:red}\n</STYLE><style><!--h1{}--></style>");
  tree.LoadFromStream(bare);
  ASSERT_EQ(tree.StyleSheets().Count(), 2);
  EXPECT_EQ(tree.StyleSheets().Items(0).Sheet, "p {color:red}");
  EXPECT_EQ(tree.StyleSheets().Items(1).Sheet, "h1{}");
  EXPECT_EQ(tree.UnclosedAtEnd, "");

  TMemoryStream open("<style><!-- abc ");  // unterminated: the rest of the page is the sheet
  tree.LoadFromStream(open);
  ASSERT_EQ(tree.StyleSheets().Count(), 1);
  EXPECT_EQ(tree.StyleSheets().Items(0).Sheet, "abc");
  EXPECT_EQ(tree.UnclosedAtEnd, "<style>");

  TMemoryStream linked("<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"s.css\"?><a/>");
  tree.LoadFromStream(linked);
  EXPECT_EQ(tree.Encoding, "utf-8");
  ASSERT_EQ(tree.StyleSheets().Count(), 1);
  EXPECT_EQ(tree.StyleSheets().Items(0).URL, "s.css");
  EXPECT_EQ(tree.StyleSheets().Items(0).Mode, TWPXMLStyleSheetMode::wpcssSaveAsLink);
  tree.Clear();
  EXPECT_EQ(tree.Encoding, "windows-1250");
  EXPECT_EQ(tree.StyleSheets().Count(), 0);
  EXPECT_EQ(tree.Root()->Count(), 0);

  tree.HTMLMode = false;  // no STYLE capture in XML mode
  TMemoryStream xml("<style><!-- p {color:red} --></style>");
  tree.LoadFromStream(xml);
  EXPECT_EQ(tree.StyleSheets().Count(), 0);
}

TEST(MarkupTree, ErrorPositionsAndStreamPosition) {
  TWPCustomXMLTree tree;
  std::vector<std::pair<int, int32_t>> errors;
  tree.OnError = [&](TWPCustomXMLInterface&, int code, int32_t position) { errors.emplace_back(code, position); };
  TMemoryStream stream("JUNK<p>a</b>");
  stream.SetPosition(4);  // reading starts at the stream's position
  tree.LoadFromStream(stream);
  const std::vector<std::pair<int, int32_t>> expected = {{1, 5}, {2, 8}};
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(Dump(*tree.Root()), "p'a'");
}

TEST(MarkupTree, NodeOperations) {
  TWPCustomXMLTree tree;
  tree.HTMLMode = true;
  tree.TextNodes = true;
  TMemoryStream stream(
      "<body><div id=1><span>a</span>x<TABLE Border=\"1\"><tr><td>c</td></tr></TABLE></div>"
      "<table id=2></table></body>");
  tree.LoadFromStream(stream);
  TWPXMLOneLevel* body = tree.Root()->FindChild("BODY");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(tree.Root()->FindChild("div"), nullptr);  // children only
  TWPXMLOneLevel* div = body->FindChild("div");
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->Count(), 3);
  EXPECT_TRUE(div->Items(1)->IsText());
  EXPECT_EQ(div->FindChild(""), nullptr);  // text nodes are skipped
  // Depth first: the table inside the div comes before the later sibling table.
  TWPXMLOneLevel* table = body->FindDescendant("table");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Parent(), div);
  EXPECT_EQ(table->Name(), "TABLE");
  EXPECT_TRUE(table->IsName("table"));
  EXPECT_EQ(table->GetAttribute("border"), "1");
  EXPECT_EQ(table->GetAttribute("width"), "");
  EXPECT_EQ(body->FindDescendant("td")->Text, "c");
  EXPECT_EQ(body->FindDescendant("th"), nullptr);
  EXPECT_EQ(div->Tree(), &tree);

  div->SetAttribute("ID", "7");
  div->SetAttribute("class", "note");
  div->AddAttributes({"style=x", "junk", "class=other"});
  EXPECT_EQ(*div->Attributes(), (TWPXMLAttributeList{"ID=7", "class=other", "style=x"}));
  TWPXMLOneLevel* span = div->FindChild("span");
  span->SetAttribute("a", "b");  // makes the list
  EXPECT_EQ(span->GetAttribute("A"), "b");

  TWPXMLOneLevel node("x");
  EXPECT_FALSE(node.IsText());
  node.SetName("");
  EXPECT_TRUE(node.IsText());

  std::unique_ptr<TWPXMLOneLevel> taken = body->Extract(0);
  EXPECT_EQ(taken->Parent(), nullptr);
  EXPECT_EQ(body->Count(), 1);
}

TEST(MarkupTree, SingleRootAndMergeSameNames) {
  TWPCustomXMLTree single;
  single.SingleRoot = true;
  int ends = 0;
  single.OnEndOfParse = [&ends](TWPCustomXMLInterface&) { ++ends; };
  TMemoryStream two("<a/><b/>");
  try {
    single.LoadFromStream(two);
    FAIL() << "a second first-level element must raise";
  } catch (const EWPXMLMultipleEntriesOnFirstLevelError& e) {
    EXPECT_STREQ(e.what(), "On first XML level only one element is allowed!");
  }
  EXPECT_EQ(ends, 1);  // the end of the parse is reported also when it raised
  EXPECT_EQ(Dump(*single.Root()), "a/");
  TMemoryStream one("<a><b/><c/></a>");
  single.LoadFromStream(one);
  EXPECT_EQ(Dump(*single.Root()), "a{b/ c/}");
  // Text beside the one root element is no second entry: it is dropped, and nothing raises.
  TMemoryStream trailing("<a/>\n tail");
  single.LoadFromStream(trailing);
  EXPECT_EQ(Dump(*single.Root()), "a/");

  TWPCustomXMLTree merged;
  merged.MergeSameNames = true;
  TMemoryStream first("<a x=\"1\"><b/></a>");
  merged.LoadFromStream(first);
  TMemoryStream second("<!-- again --><a y=\"2\"><c/></a>");
  merged.LoadFromStream(second);
  EXPECT_EQ(Dump(*merged.Root()), "a[x=1|y=2](!again){b/ c/}");
}

TEST(MarkupTree, ParseAttributesRules) {
  const auto list = TWPCustomXMLInterface::ParseAttributes(
      " src=\"a b.gif\" alt='x y' nowrap a=\"1\"b=\"2\" c=\"\" d='' e=&lt;f =g");
  EXPECT_EQ(*list, (TWPXMLAttributeList{"src=a b.gif", "alt=x y", "nowrap=", "a=1", "b=2", "e=<f", "=g"}));
  EXPECT_TRUE(TWPCustomXMLInterface::ParseAttributes("")->empty());
}

TEST(MarkupTree, CharsetLabelsAndDeclarations) {
  struct Label {
    const char* label;
    int codePage;
  };
  for (const Label& l : std::vector<Label>{
           {"utf-8", kUtf8CodePage}, {" UTF8 ", kUtf8CodePage}, {"windows-1250", 1250}, {"Windows-1251", 1251},
           {"cp1252", 1252}, {"x-cp1253", 1253}, {"windows-1254", 1254}, {"windows-1257", 1257},
           {"windows-1255", 0}, {"windows-12510", 0}, {"iso-8859-1", 1252}, {"latin1", 1252}, {"us-ascii", 1252},
           {"ISO-8859-2", 28592}, {"iso8859-5", 28595}, {"iso_8859-7", 28597}, {"iso-8859-9", 1254},
           {"iso-8859-13", 28603}, {"iso-8859-15", 28605}, {"iso-8859-3", 0}, {"shift_jis", 0}, {"", 0},
           {"windows-$4E2", 0}}) {
    EXPECT_EQ(CodePageOfCharsetLabel(l.label), l.codePage) << l.label;
  }
  struct Page {
    const char* page;
    int codePage;
  };
  for (const Page& p : std::vector<Page>{
           {"\xEF\xBB\xBF<meta charset=windows-1251>", kUtf8CodePage},  // the byte-order mark wins
           {"  <?xml version=\"1.0\" encoding='windows-1250'?><html>", 1250},
           {"<html><META CHARSET=\"ISO-8859-2\"/>", 28592},
           {"<meta name=x><meta http-equiv=Content-Type content=\"text/html;charset = koi8-r\">"
            "<meta charset=utf-8>",
            kUtf8CodePage},  // an unknown label does not end the search
           {"<meta http-equiv=refresh content=\"5; charset=utf-8\">", 0},
           {"<!-- <meta charset=utf-8> --><p>x", 0},
           {"<metadata charset=utf-8>", 0},
           {"<meta charset=utf-8", kUtf8CodePage},
           {"<p>no declaration</p>", 0},
       }) {
    EXPECT_EQ(DeclaredCodePage(p.page), p.codePage) << p.page;
  }
  // Unclosed or nested meta tags are each read once: the search stays linear in the page.
  // Memory is kept as the converter keeps it: otherwise each large run maps fresh pages of the
  // system while a small one reuses what the last run freed, and on a busy machine the page
  // faults alone make the large run look many times as dear.
  KeepFreedMemoryForNextDocuments();
  std::string metas;
  for (int i = 0; i < 300000; ++i) metas += "<meta ";
  // Linear work makes eight times the page take about eight times as long, quadratic work 64
  // times: the best of alternating runs, so that a busy machine slows both alike. Each counted run
  // follows an uncounted one of the same page, so that it finds memory as a run of its own size
  // left it: fresh pages from the system, which a busy machine makes dear, would fall on the
  // larger page alone.
  auto seconds = [](const std::string& page) {
    EXPECT_EQ(DeclaredCodePage(page), 0);
    const double start = test::CpuSeconds();
    EXPECT_EQ(DeclaredCodePage(page), 0);
    return test::CpuSeconds() - start;
  };
  const std::string eighth = metas.substr(0, metas.size() / 8);
  for (const char* tail : {"", ">", "<!--"}) {
    double small = 1e9, large = 1e9;
    for (int round = 0; round < 5; ++round) {
      small = std::min(small, seconds(eighth + tail));
      large = std::min(large, seconds(metas + tail));
    }
    EXPECT_LT(large, 24 * small) << tail << ": " << small << " " << large;
  }
  // Without a declaration a page is UTF-8 only when its bytes are, with a character of more than one byte.
  EXPECT_EQ(PageToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(PageToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(PageToUtf8("\xEF\xBB\xBFx"), "x");
  EXPECT_EQ(PageToUtf8("<meta charset=windows-1251>\xC0"), "<meta charset=windows-1251>\xD0\x90");
  EXPECT_EQ(PageToUtf8("<meta charset=utf-8>\x93\xC3"), "<meta charset=utf-8>\xE2\x80\x9C\xC3\x83");
}

// Pages in 16 or 32 bits: a byte-order mark, or a page that starts with "<" in them and
// declares so, is decoded; a page in single bytes that declares UTF-16 cannot be in it and is
// read as UTF-8.
TEST(MarkupTree, WideUnicodePages) {
  using namespace std::string_literals;
  auto wide = [](std::string_view ascii, int bytes, bool bigEndian) {
    std::string out;
    for (const char c : ascii) {
      std::string unit(static_cast<size_t>(bytes), '\0');
      unit[bigEndian ? unit.size() - 1 : 0] = c;
      out += unit;
    }
    return out;
  };
  const std::string page = "<meta charset=utf-16><p>x</p>";
  struct Case {
    std::string bytes;
    int codePage;
  };
  const Case cases[] = {
      {"\xFF\xFE"s + wide("<p>x</p>", 2, false), kUtf16LECodePage},
      {"\xFE\xFF"s + wide("<p>x</p>", 2, true), kUtf16BECodePage},
      {"\xFF\xFE\0\0"s + wide("<p>x</p>", 4, false), kUtf32LECodePage},
      {"\0\0\xFE\xFF"s + wide("<p>x</p>", 4, true), kUtf32BECodePage},
      {wide(page, 2, false), kUtf16LECodePage},
      {wide(page, 2, true), kUtf16BECodePage},
      {wide("<meta charset=utf-32><p>x</p>", 4, false), kUtf32LECodePage},
      {wide("<p>no declaration</p>", 2, false), 0},
      {page, kUtf8CodePage},
  };
  for (const Case& c : cases) EXPECT_EQ(DeclaredCodePage(c.bytes), c.codePage) << c.bytes.size();
  EXPECT_EQ(PageToUtf8("\xFF\xFE"s + wide("<p>caf", 2, false) + "\xE9\0"s + wide("</p>", 2, false)),
            "<p>caf\xC3\xA9</p>");
  EXPECT_EQ(PageToUtf8("\xFE\xFF\0<\xD8\x3D\xDE\x00"s), "<\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(PageToUtf8(wide(page, 2, true)), page);
  // Without mark or declaration only a start of "<" and two more characters in 16-bit units
  // tells UTF-16; nothing else is guessed.
  EXPECT_EQ(PageToUtf8(wide("<p>x</p>", 2, false)), "<p>x</p>");
  EXPECT_EQ(PageToUtf8(wide("<p>x</p>", 2, true)), "<p>x</p>");
  EXPECT_EQ(PageToUtf8("<\0p\0>\0\x1F\x04"s), "<p>\xD0\x9F");
  EXPECT_EQ(PageToUtf8(wide("<meta charset=windows-1251><p>x</p>", 2, false)), "<meta charset=windows-1251><p>x</p>");
  for (const std::string& bytes : {"<\0p\0"s, "<\0\0\0p\0\0\0>\0\0\0"s, "<p\0>\0x\0"s, "<\0p>\0x\0"s})
    EXPECT_EQ(PageToUtf8(bytes), bytes) << bytes.size();
  // The guess holds while the zero bytes keep their places: characters beyond U+00FF (Cyrillic,
  // a dash, a bullet or two) keep it; 8-bit text after the start, or a page whose zeros move to
  // the other side, is read as the bytes it is.
  std::string western = wide("<p>", 2, false);
  for (int i = 0; i < 20; ++i) western += wide("word ", 2, false) + (i % 8 == 0 ? "\x22\x20"s : "\x13\x20"s);
  const struct {
    std::string bytes;
    bool utf16;
  } guesses[] = {
      {wide("<p>", 2, false) + "\x1F\x04\x40\x04\x38\x04 \0\x32\x04"s, true},
      {western, true},
      {wide("<p>", 2, false) + "DELTA ECHO FOXTROT</p>\n", false},
      {wide("<p>", 2, true) + "<p>DELTA ECHO</p>", false},
      {wide("<p>", 2, false) + wide("a long page", 2, true), false},
  };
  for (const auto& g : guesses) {
    int readAs = 0;
    const std::string utf8 = PageToUtf8(g.bytes, &readAs);
    EXPECT_EQ(readAs, g.utf16 ? kUtf16LECodePage : 1252) << g.bytes.size();
    if (!g.utf16) {
      EXPECT_EQ(utf8, g.bytes);
    }
  }
  EXPECT_EQ(PageToUtf8(guesses[0].bytes), "<p>\xD0\x9F\xD1\x80\xD0\xB8 \xD0\xB2");
}

TEST(MarkupTree, EntityTable) {
  ASSERT_EQ(HTMLEntityTable.size(), 105u);
  for (size_t row = 9; row < HTMLEntityTable.size(); ++row) {
    EXPECT_EQ(HTMLEntityTable[row].Byte, 151 + row) << HTMLEntityTable[row].Name;
    std::string text = std::string("&") + HTMLEntityTable[row].Name + ";";
    DecodeHTMLEntities(text);
    std::string expected;
    AppendUtf8(expected, static_cast<char32_t>(151 + row));  // Latin-1 characters: the code point is the byte
    EXPECT_EQ(text, expected);
  }
}

// Unclosed <p> tags nest one level each: the tree must be built, searched, walked and freed
// with heap memory only, under the sanitizers as well.
TEST(MarkupTree, DeepNestingBuildsAndFrees) {
  constexpr int kDepth = 100000;
  std::string markup;
  for (int i = 0; i < kDepth; ++i) markup += "<p>x";
  for (int i = 0; i < kDepth; ++i) markup += "</b>";  // unmatched end tags cost no depth scan
  auto tree = std::make_unique<TWPCustomXMLTree>();
  tree->HTMLMode = true;
  tree->TextNodes = true;
  std::vector<int> errors;
  tree->OnError = [&errors](TWPCustomXMLInterface&, int code, int32_t) {
    if (errors.empty() || errors.back() != code) errors.push_back(code);
  };
  TMemoryStream stream(markup);
  tree->LoadFromStream(stream);
  EXPECT_EQ(errors, (std::vector<int>{1, 2}));

  int depth = 0, maxDepth = 0, nodes = 0;
  WalkTree(
      *tree->Root(),
      [&](TWPXMLOneLevel&) {
        ++nodes;
        maxDepth = std::max(maxDepth, ++depth);
        return true;
      },
      [&](TWPXMLOneLevel&) { --depth; });
  EXPECT_EQ(nodes, kDepth + 1);
  EXPECT_EQ(maxDepth, kDepth + 1);
  EXPECT_EQ(tree->Root()->FindDescendant("table"), nullptr);
  EXPECT_EQ(tree->Root()->FindDescendant("P")->Text, "x");

  TMemoryStream again(markup);
  tree->LoadFromStream(again);  // the old tree is freed by the parse
  tree.reset();                 // and the new one with the component
}

TEST(MarkupTree, ArbitraryBytesNeverCrash) {
  const std::string seed =
      "<!DOCTYPE html><html><head><style><!-- p {x:y} --></style></head><body bgcolor=\"#fff\">"
      "<p class='a'>T&amp;x &#8364;&#x41; <b>b<i>i</b></i><br/><!-- c -> d --><img src=\"a.gif\" "
      "width=10><table border><tr><td>1</td><td width=\"50%\">2</tr></table><?xml x?></body></html>";
  std::mt19937 random(12345);
  const std::string alphabet = "<>/!-=\"' &#;x0aP\r\n\t?";
  for (int round = 0; round < 2000; ++round) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(random() % 12);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
        case 0:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1 + random() % 8);
          break;
        case 2:
          if (at < text.size()) text[at] = static_cast<char>(random() % 256);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    TWPCustomXMLTree tree;
    tree.HTMLMode = (round % 2) == 0;
    tree.TextNodes = true;
    TMemoryStream stream(text);
    tree.LoadFromStream(stream);
    EXPECT_EQ(tree.OpenElementCount(), 0);
  }
}

TEST(MarkupTree, CorpusParsesWithoutCrash) {
  if (!test::CorpusAvailable()) GTEST_SKIP() << "no corpus folder";
  const std::filesystem::path folder = test::CorpusPath("html");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no html corpus";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".html" && ext != ".htm") continue;
    TWPCustomXMLTree tree;
    tree.HTMLMode = true;
    tree.TextNodes = true;
    TFileStream stream(entry.path().string(), fmOpenRead | fmShareDenyWrite);
    tree.LoadFromStream(stream);
    EXPECT_GT(tree.Root()->Count(), 0) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace kelvra
