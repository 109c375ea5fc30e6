// JPEG pictures through the benchmark harness, as a reader of the PDF sees them: no image past the
// pixel limit reaches a PDF (a frame past it is drawn decoded reduced, or left out and said so),
// embedded and linked alike; data too short for its frame is left out at any size; checking and
// decoding a JPEG stay within the picture memory; and a linked JPEG's bytes cost the picture
// memory once, as its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "fake_engine_support.h"
#include "pdf_reading.h"
#include "platform/jpeg_fixtures.h"
#include "platform/pictures/graphic.h"

namespace kelvra::test {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) hex += {digits[static_cast<uint8_t>(c) >> 4], digits[static_cast<uint8_t>(c) & 15]};
  return hex;
}

// A JPEG a document shows: its data, and the name of the file that holds it beside the document.
struct TShownJpeg {
  std::string data, file;
};

// The ways a document shows JPEGs between ALPHA and BRAVO: embedded in RTF at 100 x 100 pt,
// linked by an RTF INCLUDEPICTURE field at their own size, linked by an HTML img at 100 x 100 px.
struct TJpegForm {
  const char* name;
  const char* extension;
  double side;  // the side in points a picture is drawn at; 0: its own, fitted to the page
  std::string (*picture)(const TShownJpeg& jpeg);
  const char *start, *end;

  std::string Document(const std::vector<TShownJpeg>& jpegs) const {
    std::string document = start;
    for (const TShownJpeg& jpeg : jpegs) document += picture(jpeg);
    return document + end;
  }
};
const TJpegForm kJpegForms[] = {
    {"embedded", ".rtf", 100,
     [](const TShownJpeg& jpeg) {
       return "{\\pict\\jpegblip\\picwgoal2000\\pichgoal2000 " + Hex(jpeg.data) + "}\\par ";
     },
     "{\\rtf1\\ansi ALPHA\\par ", "BRAVO\\par}"},
    {"includepicture", ".rtf", 0,
     [](const TShownJpeg& jpeg) {
       return "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + jpeg.file + "\" \\\\d}{\\fldrslt }}\\par ";
     },
     "{\\rtf1\\ansi ALPHA\\par ", "BRAVO\\par}"},
    {"img", ".html", 75,
     [](const TShownJpeg& jpeg) { return "<p><img src=\"" + jpeg.file + "\" width=100 height=100></p>"; },
     "<html><body><p>ALPHA</p>", "<p>BRAVO</p></body></html>"},
};

// JPEGs whose frames are past the pixel limit, their 1 KB scans padded to the least data such a
// frame may come in (or a byte less), with comment segments before the frame or zero bytes after
// the image's end; and frames of 7000 x 7000 pixels, within the limit, over the same scan so padded
// or not at all. In every form, each past the limit is drawn decoded at the first reduced size
// within it, and each within it as its bytes (read with the decoder's warnings, as a viewer reads
// them), with no warning, or left out at its place with the reason in the warning line: no image
// past the limit is in any PDF, and every PDF passes qpdf's check (whose work the images' sizes
// and their data bound).
TEST(JpegFrames, DrawnReducedAsTheyAreOrLeftOutInEveryForm) {
  TempDir dir;
  const struct {
    const char* name;
    std::string jpeg;
    int64_t side;         // of the image drawn; 0: left out
    const char* warning;  // how the warning line starts
  } cases[] = {
      {"56000-tail", PaddedFrameJpeg(56000, 56000, 0, false), 7000, ""},
      {"56000-com", PaddedFrameJpeg(56000, 56000, 0, true), 7000, ""},
      {"20000-short-com", PaddedFrameJpeg(20000, 20000, -1, true), 0,
       "1 picture was left out: its JPEG data is too short to hold the frame"},
      {"65535-side-tail", PaddedFrameJpeg(65535, 30000, 8, false), 0,
       "1 picture was left out: its JPEG frame is past the decoding limits"},
      {"7000-tail", PaddedFrameJpeg(7000, 7000, 0, false), 7000, ""},
      {"7000-short", WithFrameSize(PaddedFrameJpeg(16, 16, 0, false), 7000, 7000), 0,
       "1 picture was left out: its JPEG data is too short to hold the frame"},
  };
  std::vector<std::string> documents;
  for (const auto& c : cases) {
    WriteFile(dir.file(std::string(c.name) + ".jpg"), c.jpeg);
    for (const TJpegForm& form : kJpegForms) {
      documents.push_back(dir.file(std::string(c.name) + "-" + form.name + form.extension));
      WriteFile(documents.back(), form.Document({{c.jpeg, std::string(c.name) + ".jpg"}}));
    }
  }
  const std::unique_ptr<TBenchRun> run = RunBench(documents);
  ASSERT_EQ(run->Status, 0) << run->Output;
  size_t document = 0;
  for (const auto& c : cases) {
    for (const TJpegForm& form : kJpegForms) {
      const std::string name = std::string(c.name) + "-" + form.name;
      SCOPED_TRACE(name);
      const std::string warning = WarningOf(run->Output, documents[document++]);
      if (*c.warning) {
        EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << warning;
      } else {
        EXPECT_EQ(warning, "");
      }
      EXPECT_EQ(run->FirstRejected(std::vector<std::string>{name}), "");
      const std::vector<TWordBox> words = WordBoxes(run->Pdf(name));
      ASSERT_TRUE(FindWord(words, "ALPHA"));
      ASSERT_TRUE(FindWord(words, "BRAVO"));
      const std::vector<std::pair<int64_t, int64_t>> sizes = ListedImageSizes(run->Pdf(name));
      for (const auto& [width, height] : sizes) EXPECT_LE(width * height, kMaxPicturePixels);
      if (c.side == 0) {
        EXPECT_TRUE(sizes.empty());
        continue;
      }
      ASSERT_EQ(sizes.size(), 1u);
      EXPECT_EQ(sizes[0], std::make_pair(c.side, c.side));
      // Drawn where the picture stands, at the size the document gives it.
      const TTrace trace = TracePage(run->Pdf(name));
      ASSERT_EQ(trace.Images.size(), 1u);
      const TTracedImage& image = trace.Images[0];
      EXPECT_EQ(image.Width, c.side);
      const double width = image.XMax - image.XMin, height = image.YMax - image.YMin;
      if (form.side > 0) {
        EXPECT_NEAR(width, form.side, 0.5);
        EXPECT_NEAR(height, form.side, 0.5);
      } else {
        EXPECT_GT(width, 10);
        EXPECT_NEAR(width, height, 0.5);  // square, as its frame
      }
    }
  }
}

// Twenty links to one such JPEG decode it once: the run costs at most half as much again as one
// link's, in processor time (the least of runs taken in turn, so a busy machine slows both alike).
TEST(JpegFrames, ManyLinksToAFramePastTheLimitDecodeItOnce) {
  TempDir dir, out;
  WriteFile(dir.file("frame.jpg"), PaddedFrameJpeg(56000, 56000, 0, false));
  std::string one = "<html><body><p>ALPHA</p>", many = one;
  const std::string img = "<p><img src=\"frame.jpg\" width=100 height=100></p>";
  one += img + "<p>BRAVO</p></body></html>";
  for (int i = 0; i < 20; ++i) many += img;
  many += "<p>BRAVO</p></body></html>";
  WriteFile(dir.file("one.html"), one);
  WriteFile(dir.file("many.html"), many);
  std::vector<std::string> commands;
  for (const char* name : {"one.html", "many.html"}) {
    const std::string doc = dir.file(name);
    commands.push_back(BenchCommand({doc}, out.path().string()));
    std::string output;
    ASSERT_EQ(RunCommand(commands.back(), output), 0) << output;
    EXPECT_EQ(WarningOf(output, doc), "");
  }
  const std::vector<std::pair<int64_t, int64_t>> sizes = ListedImageSizes(out.file("many.PDF"));
  EXPECT_EQ(sizes, std::vector(20, std::pair<int64_t, int64_t>{7000, 7000}));
  const std::vector<double> seconds = LeastProcessorTimes(commands, 3);
  EXPECT_LE(seconds[1], 1.5 * seconds[0]) << seconds[0] << " s for one link, " << seconds[1] << " s for twenty";
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_HEAVY() GTEST_SKIP() << "hundreds of MB of pictures: too slow under the sanitizer"
#else
#define SKIP_HEAVY() (void)0
#endif

// The words of the PDF's text, in their order, one space apart.
std::string Words(const std::string& pdf) {
  std::string words;
  for (const TWordBox& word : WordBoxes(pdf)) words += (words.empty() ? "" : " ") + word.Text;
  return words;
}

// The peak memory the harness reported, in MiB; -1 without one.
double PeakMiB(const std::string& output) { return static_cast<double>(PeakRssKb(output)) / 1024; }

// The data of every image in the PDF, as pdfimages writes it (a JPEG as its bytes), in its order.
std::vector<std::string> ImageData(const std::string& pdf) {
  TempDir extracted;
  std::string list;
  EXPECT_EQ(RunCommand("pdfimages -j '" + pdf + "' '" + extracted.file("image") + "'", list), 0) << list;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(extracted.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> data;
  for (const std::string& file : files) data.push_back(ReadFile(file));
  return data;
}

// What the picture memory holds together, and what the program takes of its own beside it.
constexpr double kPictureMemoryMiB = 384, kOwnMiB = 32;

// Progressive JPEGs of 7071 x 7071 pixels, within the pixel limit, in the least data such a frame
// comes in (a bit a block and a few runs of ends of bands): the PDF takes them as they are, and
// checking them holds their coefficients, 128 bytes a block (95, 286 and 382 MiB for grey, YCbCr
// and CMYK), but none of their pixels. One and five distinct ones, in every form, peak within the
// picture memory and the program's own; grey and YCbCr are drawn with their bytes unchanged, CMYK
// too or left out with the memory reason. Five cost about five times one in processor time (the
// least of runs of the two taken in turn; most of it is the memory the coefficients take, page by
// page, which is why the cheapest kind is timed).
TEST(JpegFrames, ProgressiveFramesWithinTheLimitAreCheckedWithinThePictureMemory) {
  SKIP_HEAVY();
  TempDir dir;
  const struct {
    const char* name;
    int components;
    bool mayBeLeftOut;
  } kinds[] = {{"grey", 1, false}, {"ycc", 3, false}, {"cmyk", 4, true}};
  for (const auto& kind : kinds) {
    std::vector<TShownJpeg> jpegs;
    for (int i = 0; i < 5; ++i) {
      jpegs.push_back({FlatJpeg(7071, 7071, kind.components, true, "picture " + std::to_string(i)),
                       std::string(kind.name) + std::to_string(i) + ".jpg"});
      WriteFile(dir.file(jpegs.back().file), jpegs.back().data);
    }
    for (const TJpegForm& form : kJpegForms) {
      for (const size_t count : {1u, 5u}) {
        const std::string name = std::string(kind.name) + "-" + std::to_string(count) + "-" + form.name;
        SCOPED_TRACE(name);
        const std::vector<TShownJpeg> shown(jpegs.begin(), jpegs.begin() + static_cast<std::ptrdiff_t>(count));
        const std::string document = dir.file(name + form.extension);
        WriteFile(document, form.Document(shown));
        const std::unique_ptr<TBenchRun> run = RunBench({document});
        ASSERT_EQ(run->Status, 0) << run->Output;
        EXPECT_LE(PeakMiB(run->Output), kPictureMemoryMiB + kOwnMiB) << run->Output;
        const std::string warning = WarningOf(run->Output, document);
        const std::vector<std::string> images = ImageData(run->Pdf(name));
        const std::vector<std::pair<int64_t, int64_t>> sizes = ListedImageSizes(run->Pdf(name));
        EXPECT_EQ(sizes, std::vector(images.size(), std::pair<int64_t, int64_t>{7071, 7071}));
        for (size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(images[i] == shown[i].data) << i;
        if (images.size() < count) {
          EXPECT_TRUE(kind.mayBeLeftOut);
          EXPECT_EQ(warning, std::to_string(count - images.size()) +
                                 (count - images.size() == 1 ? " picture was" : " pictures were") +
                                 " left out: the document's pictures need more than the 384 MiB of memory they "
                                 "may take together");
        } else {
          EXPECT_EQ(warning, "");
        }
        EXPECT_EQ(Words(run->Pdf(name)), "ALPHA BRAVO");
      }
    }
  }
  TempDir out;
  const std::vector<double> seconds = LeastProcessorTimes(
      {BenchCommand({dir.file("grey-1-embedded.rtf")}, out.path().string()),
       BenchCommand({dir.file("grey-5-embedded.rtf")}, out.path().string())},
      3);
  EXPECT_LE(seconds[1], 6 * seconds[0]) << seconds[0] << " s for one, " << seconds[1] << " s for five";
}

// Arithmetic-coded JPEGs, which the PDF cannot take as they are, are decoded at load into the
// pixels they are drawn from; one coded in several scans holds its frame's coefficients while it
// decodes, and both are counted before it starts. A progressive 7000 x 7000 grey one is drawn
// within the picture memory and the program's own; a flat 4000 x 3000 one in a few hundred bytes
// (arithmetic coding codes a flat block in less than a bit) is drawn, not taken for data too short
// for its frame; after both, a copy of the first told apart by a comment does not fit: it is left
// out with the memory reason.
TEST(JpegFrames, ArithmeticCodedFramesCountTheirDecoding) {
  SKIP_HEAVY();
  TempDir dir;
  const std::string progressive = EncodeFlatGrayJpegArithmetic(7000, 7000, 0x60, true);
  const std::string flat = EncodeFlatGrayJpegArithmetic(4000, 3000, 0xA0);
  WriteFile(dir.file("progressive.jpg"), progressive);
  WriteFile(dir.file("flat.jpg"), flat);
  WriteFile(dir.file("copy.jpg"), progressive.substr(0, 2) + "\xFF\xFE" + std::string{'\0', 6} + "copy" +
                                      progressive.substr(2));
  const auto page = [](std::initializer_list<const char*> files) {
    std::string html = "<html><body><p>ALPHA</p>";
    for (const char* file : files) html += "<p><img src=\"" + std::string(file) + "\" width=200 height=150></p>";
    return html + "<p>BRAVO</p></body></html>";
  };
  const struct {
    const char* name;
    std::string html;
    std::vector<std::pair<int64_t, int64_t>> drawn;
    const char* warning;
    bool peakBound;  // within the picture memory and the program's own
  } cases[] = {
      {"progressive", page({"progressive.jpg"}), {{7000, 7000}}, "", true},
      {"flat", page({"flat.jpg"}), {{4000, 3000}}, "", true},
      {"three", page({"progressive.jpg", "flat.jpg", "copy.jpg"}), {{7000, 7000}, {4000, 3000}},
       "1 picture was left out: the document's pictures need more than the 384 MiB of memory they may take together",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = dir.file(std::string(c.name) + ".html");
    WriteFile(document, c.html);
    const std::unique_ptr<TBenchRun> run = RunBench({document});
    ASSERT_EQ(run->Status, 0) << run->Output;
    std::printf("%s: peak %.0f MiB\n", c.name, PeakMiB(run->Output));
    if (c.peakBound) {
      EXPECT_LE(PeakMiB(run->Output), kPictureMemoryMiB + kOwnMiB) << run->Output;
    }
    EXPECT_EQ(WarningOf(run->Output, document), c.warning);
    EXPECT_EQ(ListedImageSizes(run->Pdf(c.name)), c.drawn);
    EXPECT_EQ(Words(run->Pdf(c.name)), "ALPHA BRAVO");
  }
}

// Distinct linked photos of 12.9 MiB each, which the PDF takes as they are: their bytes count once
// against the 384 MiB the pictures of a document may take, as their files. Twenty and twenty-nine
// are all drawn, without a warning; thirty leave one out, said in the warning line. (Each photo is
// a small JPEG padded after its end, written sparse.)
TEST(JpegFrames, DistinctLinkedPhotosCountTheirBytesOnce) {
  SKIP_HEAVY();
  TempDir dir;
  constexpr std::uintmax_t kPhotoBytes = 13'526'630;  // 12.9 MiB
  const std::string small = EncodeJpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, std::string(64 * 64 * 3, '\x50'));
  for (int i = 0; i < 30; ++i) {
    const std::string note = "photo " + std::to_string(i);
    const std::string name = dir.file("photo" + std::to_string(i) + ".jpg");
    WriteFile(name, small.substr(0, 2) + "\xFF\xFE" + std::string{'\0', static_cast<char>(note.size() + 2)} + note +
                        small.substr(2));
    std::filesystem::resize_file(name, kPhotoBytes);
  }
  for (const int photos : {20, 29, 30}) {
    SCOPED_TRACE(photos);
    std::string html = "<p>Start</p>";
    for (int i = 0; i < photos; ++i)
      html += "<p><img src=\"photo" + std::to_string(i) + ".jpg\" width=\"60\" height=\"60\"> PHOTO" +
              std::to_string(i) + "</p>";
    const std::string page = dir.file("page" + std::to_string(photos) + ".html");
    WriteFile(page, html + "<p>End</p>");
    const std::unique_ptr<TBenchRun> run = RunBench({page});
    ASSERT_EQ(run->Status, 0) << run->Output;
    const std::string pdf = run->Pdf("page" + std::to_string(photos));
    const std::string warning = WarningOf(run->Output, page);
    if (photos < 30) {
      EXPECT_EQ(warning, "");
      EXPECT_EQ(ListedImageSizes(pdf).size(), static_cast<size_t>(photos));
    } else {
      EXPECT_EQ(warning.rfind("1 picture was left out: the document's pictures need more than the 384 MiB", 0), 0u)
          << warning;
      EXPECT_EQ(ListedImageSizes(pdf).size(), 29u);
    }
    const std::vector<TWordBox> words = WordBoxes(pdf);
    EXPECT_TRUE(FindWord(words, "End"));
    std::filesystem::remove(pdf);  // hundreds of MB
  }
}

}  // namespace
}  // namespace kelvra::test
