// Pictures through the benchmark harness: links are followed only to real pictures, loaded as
// what their content is; one memory budget holds every picture of a document, each distinct one
// decoded once however often it is shown, and pictures left out for it are said so. A picture is
// charged from its header before it is decoded: one that cannot fit costs no decoding and keeps
// the place its size asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "large_pictures.h"
#include "platform/pictures/jpeg_image.h"

namespace kelvra::test {
namespace {

std::string Bench() { return "'" + BinPath("kelvra-bench") + "'"; }
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string RunChecked(const std::string& command, int expectedStatus = 0) {
  std::string output;
  EXPECT_EQ(RunCommand(command, output), expectedStatus) << command << "\n" << output;
  return output;
}

std::string PdfText(const std::string& pdf) { return RunChecked("pdftotext " + Quoted(pdf) + " -"); }

// How many images the pages draw (one row of `pdfimages -list` per use).
int ImagesDrawn(const std::string& pdf) {
  std::istringstream in(RunChecked("pdfimages -list " + Quoted(pdf)));
  int rows = 0;
  for (std::string line; std::getline(in, line);) rows += std::regex_search(line, std::regex("^\\s*[0-9]+\\s+[0-9]+\\s+image"));
  return rows;
}

// A 24-bit BMP file of width x height pixels of one grey.
std::string Bmp(uint32_t width, uint32_t height, char grey) {
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  AppendLe(bmp, 54 + stride * height, 4);
  AppendLe(bmp, 0, 4);
  AppendLe(bmp, 54, 4);
  AppendLe(bmp, 40, 4);
  AppendLe(bmp, width, 4);
  AppendLe(bmp, height, 4);
  AppendLe(bmp, 1, 2);
  AppendLe(bmp, 24, 2);
  for (uint32_t v : {0u, stride * height, 2835u, 2835u, 0u, 0u}) AppendLe(bmp, v, 4);
  bmp.append(static_cast<size_t>(stride) * height, grey);
  return bmp;
}

// The three ways a document links to a file, each between the words ALPHA and OMEGA.
struct TLinkForm {
  const char* extension;
  std::string (*document)(const std::string& file);
};
const TLinkForm kLinkForms[] = {
    {".html",
     [](const std::string& f) { return "<p>ALPHA</p><p><img src=\"" + f + "\" width=\"160\" height=\"80\"></p><p>OMEGA</p>"; }},
    {".rtf",
     [](const std::string& f) {
       return "{\\rtf1\\ansi ALPHA\\par {\\field{\\*\\fldinst INCLUDEPICTURE \"" + f +
              "\" \\\\d}{\\fldrslt }}\\par OMEGA\\par}";
     }},
    {".rtf",
     [](const std::string& f) {
       return "{\\rtf1\\ansi ALPHA\\par {\\*\\picfile \"" + f + "\"}\\par OMEGA\\par}";
     }},
};

// A text file is no picture whatever its first bytes or its name, and is drawn as a link to
// nothing; a picture is drawn whatever its name.
TEST(PictureLinks, OnlyRealPicturesAreDrawnWhateverTheirNames) {
  TempDir dir, out;
  const std::string text = "SECRETWORD of a file nobody gave the document\r\nSECRETLINE two\r\n";
  std::string wmfHeader;  // a METAHEADER: a WMF of 9 words with no record
  for (uint32_t v : {1u, 9u, 0x0300u}) AppendLe(wmfHeader, v, 2);
  AppendLe(wmfHeader, 9, 4);
  AppendLe(wmfHeader, 0, 2);
  AppendLe(wmfHeader, 3, 4);
  AppendLe(wmfHeader, 0, 2);
  const struct {
    const char* name;
    std::string bytes;
    bool picture;
  } files[] = {
      {"starts-bm.txt", "BMW " + text, false},
      {"starts-jpeg.txt", "\xFF\xD8\xFF" + text, false},
      {"starts-wmf.txt", wmfHeader + text, false},
      {"text.bmp", text, false},
      {"picture.txt", Bmp(40, 20, '\x40'), true},
  };
  std::string command = Bench() + " --out " + Quoted(out.path().string());
  std::vector<std::string> names;
  for (size_t form = 0; form < std::size(kLinkForms); ++form) {
    const std::string missing = "missing" + std::to_string(form) + kLinkForms[form].extension;
    WriteFile(dir.file(missing), kLinkForms[form].document("nowhere.bmp"));
    command += " " + Quoted(dir.file(missing));
    for (const auto& file : files) {
      WriteFile(dir.file(file.name), file.bytes);
      names.push_back(std::string(file.name).substr(0, std::string(file.name).find('.')) + "-" + std::to_string(form));
      WriteFile(dir.file(names.back() + kLinkForms[form].extension), kLinkForms[form].document(file.name));
      command += " " + Quoted(dir.file(names.back() + kLinkForms[form].extension));
    }
  }
  const std::string output = RunChecked(command);
  EXPECT_EQ(output.find("\twarning\t"), std::string::npos) << output;
  auto render = [&](const std::string& pdf) {
    return RunChecked("mutool draw -q -r 36 -c gray -o - " + Quoted(pdf) + " 1");
  };
  size_t i = 0;
  for (size_t form = 0; form < std::size(kLinkForms); ++form) {
    const std::string missingPage = render(out.file("missing" + std::to_string(form) + ".PDF"));
    for (const auto& file : files) {
      const std::string pdf = out.file(names[i++] + ".PDF");
      const std::string words = PdfText(pdf);
      EXPECT_EQ(words.find("SECRET"), std::string::npos) << pdf << ": " << words;
      EXPECT_NE(words.find("ALPHA"), std::string::npos) << pdf << ": " << words;
      EXPECT_NE(words.find("OMEGA"), std::string::npos) << pdf << ": " << words;
      // The 40 x 20 picture, and nothing but the ink of a missing link for the others.
      const bool drawn = std::regex_search(RunChecked("pdfimages -list " + Quoted(pdf)), std::regex("image\\s+40\\s+20\\s"));
      EXPECT_EQ(drawn, file.picture) << pdf;
      EXPECT_EQ(render(pdf) == missingPage, !file.picture) << pdf;
    }
  }
}

// A link to a text file, there or not, draws and embeds nothing, as a link to a missing picture
// does; the text around it stays.
TEST(PictureLinks, TextFileLinksEmbedNothing) {
  TempDir dir;
  WriteFile(dir.file("missing-text-link.html"), "<p>ALPHA</p><p><img src=\"nowhere.txt\"></p><p>BRAVO</p>");
  WriteFile(dir.file("missing-text-field.rtf"), "{\\rtf1\\ansi CHARLIE\\par {\\field{\\*\\fldinst INCLUDEPICTURE "
                                                "\"nowhere.txt\" \\\\d}{\\fldrslt}}\\par DELTA\\par}");
  const std::unique_ptr<TBenchRun> run =
      RunBench({FixturePath("link-to-text-file.html"), FixturePath("link-to-text-file-field.rtf"),
                dir.file("missing-text-link.html"), dir.file("missing-text-field.rtf")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {{"link-to-text-file", "ALPHA", "BRAVO"},
               {"link-to-text-file-field", "CHARLIE", "DELTA"},
               {"missing-text-link", "ALPHA", "BRAVO"},
               {"missing-text-field", "CHARLIE", "DELTA"}};
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.name);
  EXPECT_EQ(run->FirstRejected(names), "");
  for (const auto& c : cases) {
    const std::string images = run->Run("pdfimages -list", c.name);
    EXPECT_FALSE(std::regex_search(images, std::regex("\\bimage\\b"))) << c.name << "\n" << images;
    const std::string words = run->Run("pdftotext", c.name);
    EXPECT_NE(words.find(c.before), std::string::npos) << c.name << ": " << words;
    EXPECT_NE(words.find(c.after), std::string::npos) << c.name << ": " << words;
    EXPECT_EQ(words.find("ZULU"), std::string::npos) << c.name << ": " << words;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_HEAVY() GTEST_SKIP() << "hundreds of MB of pictures: too slow under the sanitizer"
#else
#define SKIP_HEAVY() (void)0
#endif

// Converts doc with the harness under an address-space limit of limitKb; the output.
std::string ConvertWithin(const std::string& doc, const std::string& outDir, long limitKb) {
  return RunChecked("ulimit -v " + std::to_string(limitKb) + "; " + Bench() + " --out " + Quoted(outDir) + " " + Quoted(doc));
}

// Forty links to a large text file that starts as a BMP does cost no memory: it is told from its
// first bytes and never read.
TEST(PictureLinks, ManyLinksToALargeTextStartingLikeABitmapStayCheap) {
  SKIP_HEAVY();
  TempDir dir, out;
  std::string text = "BMW SECRETWORD\r\n";
  while (text.size() < 26'000'000) text += "SECRETLINE of the text that looks like a bitmap at first\r\n";
  WriteFile(dir.file("large.txt"), text);
  text.clear();
  std::string html = "<p>ALPHA</p>";
  for (int i = 0; i < 40; ++i) html += "<img src=\"large.txt\" width=\"20\" height=\"20\">";
  WriteFile(dir.file("links.html"), html + "<p>OMEGA</p>");
  const std::string output = ConvertWithin(dir.file("links.html"), out.path().string(), 300'000);
  std::printf("40 links to a 26 MB text starting BM: peak RSS %ld KB\n", PeakRssKb(output));
  EXPECT_LT(PeakRssKb(output), 150'000) << output;
  const std::string words = PdfText(out.file("links.PDF"));
  EXPECT_EQ(words.find("SECRET"), std::string::npos);
  EXPECT_NE(words.find("OMEGA"), std::string::npos) << words;
  EXPECT_EQ(output.find("\twarning\t"), std::string::npos) << output;
}

// Ordinary photo pages come through whole: fourteen full-page scans, each its own JPEG, and thirty
// links to one 26 MB bitmap, which is decoded and counted once.
TEST(PictureBudget, PhotoPagesAndRepeatedLinksAreDrawnWhole) {
  SKIP_HEAVY();
  TempDir dir, out;
  std::string html;
  const int32_t width = 2550, height = 3300;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int n = 0; n < 14; ++n) {
    for (size_t p = 0; p < rgb.size(); ++p) rgb[p] = static_cast<uint8_t>((p * 7 + p / 997 * 13 + n * 29) & 0xFF);
    std::string jpeg, error;
    ASSERT_TRUE(EncodeJpeg(width, height, rgb.data(), 75, jpeg, error)) << error;
    const std::string name = "scan" + std::to_string(n) + ".jpg";
    WriteFile(dir.file(name), jpeg);
    html += "<p>PAGE" + std::to_string(n) + "</p><img src=\"" + name + "\" width=\"300\" height=\"388\">";
  }
  rgb = {};
  WriteFile(dir.file("scans.html"), html);
  WriteFile(dir.file("big.bmp"), Bmp(3000, 2900, '\x80'));
  std::string links = "<p>ALPHA</p>";
  for (int i = 0; i < 30; ++i) links += "<img src=\"big.bmp\" width=\"40\" height=\"40\">";
  WriteFile(dir.file("repeated.html"), links + "<p>OMEGA</p>");

  const struct {
    const char* doc;
    int pictures;
  } cases[] = {{"scans", 14}, {"repeated", 30}};
  for (const auto& c : cases) {
    const std::string output = ConvertWithin(dir.file(std::string(c.doc) + ".html"), out.path().string(), 1'500'000);
    std::printf("%s: %d pictures, peak RSS %ld KB\n", c.doc, c.pictures, PeakRssKb(output));
    EXPECT_EQ(output.find("\twarning\t"), std::string::npos) << output;
    EXPECT_EQ(ImagesDrawn(out.file(std::string(c.doc) + ".PDF")), c.pictures) << c.doc;
  }
}

// An HTML page of n links to such bitmaps as BMP files in dir: each its own file, or all one.
std::string ManyLinksToLargePictures(const TempDir& dir, int n, bool distinct) {
  std::string html = "<p>ALPHA</p>";
  for (int i = 0; i < n; ++i) {
    const std::string name = "rle" + std::to_string(distinct ? i : 0) + ".bmp";
    if (distinct || i == 0) {
      const std::string dib = LargeRleDib(i, distinct);
      std::string bmp = "BM";
      AppendLe(bmp, static_cast<uint32_t>(14 + dib.size()), 4);
      AppendLe(bmp, 0, 4);
      AppendLe(bmp, 14 + 40 + 1024, 4);
      WriteFile(dir.file(name), bmp + dib);
    }
    html += "<img src=\"" + name + "\" width=\"40\" height=\"40\">";
  }
  return html + "<p>OMEGA</p>";
}

// A hundred pictures that are the same data share one decoded copy and are all drawn; a hundred
// different ones stay within the budget, the ones left out said in a warning line, and cost about
// what the ones that fit cost alone: a picture that cannot fit is refused from its header, before
// it is decoded (decoding each would cost the drawn ones' cost over again for every eight).
// Embedded and linked pictures alike; the cost is processor time, the least of runs taken in turn.
TEST(PictureBudget, ManyLargePicturesAreSharedOrRefusedBeforeDecoding) {
  SKIP_HEAVY();
  TempDir dir, out;
  WriteFile(dir.file("same.rtf"), ManyLargePictures(100, false));
  WriteFile(dir.file("distinct.rtf"), ManyLargePictures(100, true));
  WriteFile(dir.file("links-same.html"), ManyLinksToLargePictures(dir, 100, false));
  WriteFile(dir.file("links-distinct.html"), ManyLinksToLargePictures(dir, 100, true));
  const auto command = [&](const std::string& doc) {
    return "ulimit -v 2000000; " + Bench() + " --out " + Quoted(out.path().string()) + " " + Quoted(doc);
  };

  for (const std::string kind : {"", "links-"}) {
    const std::string extension = kind.empty() ? ".rtf" : ".html";
    double before = ChildCpuSeconds();
    std::string output = ConvertWithin(dir.file(kind + "same" + extension), out.path().string(), 2'000'000);
    const double same = ChildCpuSeconds() - before;
    std::printf("100 identical %spictures: %.2f s of processor time, peak RSS %ld KB\n", kind.c_str(), same,
                PeakRssKb(output));
    EXPECT_EQ(output.find("\twarning\t"), std::string::npos) << output;
    EXPECT_EQ(ImagesDrawn(out.file(kind + "same.PDF")), 100) << kind;

    const std::string distinctDoc = dir.file(kind + "distinct" + extension);
    before = ChildCpuSeconds();
    output = ConvertWithin(distinctDoc, out.path().string(), 2'000'000);
    const double distinct = ChildCpuSeconds() - before;
    std::printf("100 distinct %spictures: %.2f s of processor time, peak RSS %ld KB\n", kind.c_str(), distinct,
                PeakRssKb(output));
    EXPECT_LT(PeakRssKb(output), 600 * 1024) << output;
    const int drawn = ImagesDrawn(out.file(kind + "distinct.PDF"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m, std::regex("\twarning\t([0-9]+) pictures were left out: [^\n]+MiB")))
        << output;
    EXPECT_EQ(drawn + std::stoi(m[1]), 100) << output;
    ASSERT_GT(drawn, 0);
    const std::string words = PdfText(out.file(kind + "distinct.PDF"));
    EXPECT_NE(words.find("OMEGA"), std::string::npos) << words;

    // The pictures that fit, alone.
    TempDir fitDir;
    const std::string fitting = fitDir.file(kind + "fitting" + extension);
    WriteFile(fitting, kind.empty() ? ManyLargePictures(drawn, true) : ManyLinksToLargePictures(fitDir, drawn, true));
    const std::vector<double> least = LeastProcessorTimes({command(fitting), command(distinctDoc)}, 1);
    std::printf("the %d of them that fit, alone: %.2f s of processor time\n", drawn, least[0]);
    EXPECT_LE(std::min(distinct, least[1]), 3 * least[0]) << kind;
  }
}

// Links to large pictures without a size of their own: the ones left out for the budget keep the
// box their headers give, so twenty distinct pictures take the pages twenty links to one do.
// The pictures are 3000 x 3000 BMPs of 27 MB, written sparse.
TEST(PictureBudget, LinkedPicturesLeftOutKeepTheirPlace) {
  SKIP_HEAVY();
  TempDir dir;
  const std::string big = Bmp(3000, 3000, '\0');
  const std::string header = big.substr(0, 54);
  std::string distinct = "<p>ALPHA</p>", same = distinct;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "big" + std::to_string(i) + ".bmp";
    WriteFile(dir.file(name), header + std::string{static_cast<char>(i), '\xff'});
    std::filesystem::resize_file(dir.file(name), big.size());
    distinct += "<p><img src=\"" + name + "\"></p>";
    same += "<p><img src=\"big0.bmp\"></p>";
  }
  WriteFile(dir.file("links-distinct.html"), distinct + "<p>BRAVO</p>");
  WriteFile(dir.file("links-same.html"), same + "<p>BRAVO</p>");
  const std::unique_ptr<TBenchRun> run = RunBench({dir.file("links-same.html"), dir.file("links-distinct.html")});
  ASSERT_EQ(run->Status, 0) << run->Output;
  EXPECT_NE(run->Output.find("links-distinct.html\twarning\t"), std::string::npos) << run->Output;
  const auto pages = [&](const std::string& name) {
    std::smatch m;
    const std::string info = run->Run("pdfinfo", name);
    return std::regex_search(info, m, std::regex("Pages:\\s+([0-9]+)")) ? std::stoi(m[1]) : -1;
  };
  EXPECT_EQ(pages("links-same"), 20) << run->Output;
  EXPECT_EQ(pages("links-distinct"), pages("links-same")) << run->Output;
  const std::string words = run->Run("pdftotext", "links-distinct");
  EXPECT_NE(words.find("BRAVO"), std::string::npos) << words;
}

}  // namespace
}  // namespace kelvra::test
