// A document's PDF does not depend on the files converted before it in the same run: the
// benchmark harness converts A then B through one host and export component, and B's text and
// word positions (pdftotext -bbox, page sizes included) must be those of B converted alone.
// Each A sets some document state of its own; the guards set state that was always reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_engine_support.h"
#include "pdf_pages.h"
#include "pdf_reading.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Converts the files in one run of the harness into out.
void Convert(const std::vector<std::string>& files, const std::string& out) {
  std::string command = Quoted(BinPath("kelvra-bench")) + " --out " + Quoted(out);
  for (const std::string& f : files) command += " " + Quoted(f);
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
}

// Text, word boxes and page sizes of a PDF, and where each page draws its pictures.
std::string Boxes(const std::string& pdf) {
  std::string output;
  EXPECT_EQ(RunCommand("pdftotext -bbox " + Quoted(pdf) + " -", output), 0) << output;
  const int pages = PageCount(pdf);
  for (int page = 1; page <= pages; ++page)
    for (const TTracedImage& image : TracePage(pdf, page).Images)
      output += "picture on page " + std::to_string(page) + " at " + std::to_string(image.XMin) + "," +
                std::to_string(image.YMin) + ".." + std::to_string(image.XMax) + "," +
                std::to_string(image.YMax) + "\n";
  return output;
}

// A picture of 2 x 2 pixels drawn at the given goal size (twips), standing in the text.
std::string TallPicture(int width, int height) {
  return "{\\pict\\picwgoal" + std::to_string(width) + "\\pichgoal" + std::to_string(height) +
         "\\dibitmap0\\picw2\\pich2 280000000200000002000000010018000000000010000000130b0000130b0000000000000000000000"
         "00ff0000ff00000000ff0000ff0000}";
}

// More tab positions than the tab table has entries, one per paragraph, and a header tab.
std::string ManyTabPositions() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0{\\header\\pard\\tx4005 HLEFT\\tab HRIGHT\\par}\n";
  for (int i = 0; i < 70; ++i) {
    const std::string n = std::to_string(i);
    rtf += "\\pard\\tx" + std::to_string(180 + 90 * i) + " P" + n + "\\tab X" + n + "\\par\n";
  }
  return rtf + "}";
}

struct TFirstFile {
  const char* Name;  // the state it sets
  const char* File;
  std::string Text;
};

const std::vector<TFirstFile>& FirstFiles() {
  static const std::vector<TFirstFile> files{
      {"a plain text first", "plain.txt", "Plain text.\r\n"},
      {"default tab stop", "deftab.rtf", "{\\rtf1\\ansi\\deftab2880{\\fonttbl{\\f0 Arial;}}\\f0 A\\tB\\par}"},
      {"title page", "titlepg.rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\titlepg{\\headerf FIRSTA\\par}{\\header RUNA\\par}\\f0 Body A\\page "
       "Body A2\\par}"},
      {"facing pages", "facingp.rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\facingp{\\headerl LEFTA\\par}{\\headerr RIGHTA\\par}\\f0 One\\page "
       "Two\\page Three\\par}"},
      {"a style block marking a default style", "styles.htm",
       "<html><head><style><!--\r\n[ZEDOZED-STYLES]\r\n[Big]\r\nIsDefault=1\r\nBold=1\r\nSize=24\r\n"
       "IndentLeft=2880\r\n--></style></head><body><p>Styled page</p></body></html>"},
      {"more than 64 tab positions", "tabs.rtf", ManyTabPositions()},
      {"landscape", "landscape.rtf",
       "{\\rtf1\\ansi\\paperw15840\\paperh12240\\landscape{\\fonttbl{\\f0 Arial;}}\\f0 Wide\\tab page\\par}"},
      {"mirrored margins", "margmirror.rtf",
       "{\\rtf1\\ansi\\margmirror\\margl720\\margr2880{\\fonttbl{\\f0 Arial;}}\\f0 Mirrored\\page Back\\par}"},
      {"a paper size", "a4.rtf",
       "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl567\\margr567\\margt567\\margb567{\\fonttbl{\\f0 "
       "Arial;}}\\f0 A4\\tab page\\par}"},
      // Pictures fitted to the body of the page they land on, which a first-page header makes
      // smaller: the layout keeps where each was fitted, by object.
      {"a tall body picture under a first-page header", "lay-tall-body-picture-first-page-header.rtf",
       ReadFile(FixturePath("lay-tall-body-picture-first-page-header.rtf"))},
  };
  return files;
}

// The files whose PDFs are compared: a text file with tabs, and an RTF file with headers, a
// footer with the page number, tabs of every kind and default tabs, on two pages.
const std::vector<TFirstFile>& SecondFiles() {
  static const std::vector<TFirstFile> files{
      {"text", "second.txt", "x\ty\r\nsecond\tline\twith tabs\r\n"},
      {"rtf", "second.rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header\\pard\\tqc\\tx4320\\tqr\\tx8460 L\\tab RUNB\\tab R\\par}"
       "{\\headerf FIRSTB\\par}{\\footer\\pard\\tqr\\tx8460 F\\tab\\chpgn\\par}\\f0"
       "\\pard\\tx1000\\tqc\\tx5102\\tqr\\tx7000\\tqdec\\tx8000 a\\tab centred text\\tab right\\tab 12.50\\par"
       "\\pard Body B\\tab default\\tab tabs\\page Body B2\\par}"},
      {"tall picture", "tallpicture.rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\titlepg{\\headerf\\pard FIRSTB\\par}{\\header\\pard RUNB\\par}\\f0"
       "\\pard Before\\par\\pard " + TallPicture(5000, 16000) + "\\par\\pard " + TallPicture(4000, 15000) +
           " After\\par}"},
  };
  return files;
}

TEST(BatchIndependence, EachFileConvertsAfterAnotherAsItDoesAlone) {
  TempDir in;
  for (const auto& f : FirstFiles()) WriteFile(in.file(f.File), f.Text);
  for (const auto& f : SecondFiles()) WriteFile(in.file(f.File), f.Text);

  for (const auto& second : SecondFiles()) {
    const std::string pdf = std::string(second.File).substr(0, std::string(second.File).find('.')) + ".PDF";
    TempDir alone;
    Convert({in.file(second.File)}, alone.path().string());
    const std::string expected = Boxes(alone.file(pdf));
    ASSERT_NE(expected.find("<word"), std::string::npos) << expected;
    for (const auto& first : FirstFiles()) {
      TempDir pair;
      Convert({in.file(first.File), in.file(second.File)}, pair.path().string());
      EXPECT_EQ(Boxes(pair.file(pdf)), expected) << "the " << second.Name << " file after " << first.Name;
    }
  }
}

}  // namespace
}  // namespace kelvra::test
