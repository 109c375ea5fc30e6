// JPEG pictures through the benchmark harness, as a reader of the PDF sees them: no image past the
// pixel limit reaches a PDF (a frame past it is drawn decoded reduced, or left out and said so),
// embedded and linked alike; and a linked JPEG's bytes cost the picture memory once, as its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

// The ways a document shows a JPEG between ALPHA and BRAVO: embedded in RTF at 100 x 100 pt,
// linked by an RTF INCLUDEPICTURE field at its own size, linked by an HTML img at 100 x 100 px.
struct TJpegForm {
  const char* name;
  const char* extension;
  double side;  // the side in points the picture is drawn at; 0: its own, fitted to the page
  std::string (*document)(const std::string& jpeg, const std::string& file);
};
const TJpegForm kJpegForms[] = {
    {"embedded", ".rtf", 100,
     [](const std::string& jpeg, const std::string&) {
       return "{\\rtf1\\ansi ALPHA\\par {\\pict\\jpegblip\\picwgoal2000\\pichgoal2000 " + Hex(jpeg) +
              "}\\par BRAVO\\par}";
     }},
    {"includepicture", ".rtf", 0,
     [](const std::string&, const std::string& file) {
       return "{\\rtf1\\ansi ALPHA\\par {\\field{\\*\\fldinst INCLUDEPICTURE \"" + file +
              "\" \\\\d}{\\fldrslt }}\\par BRAVO\\par}";
     }},
    {"img", ".html", 75,
     [](const std::string&, const std::string& file) {
       return "<html><body><p>ALPHA</p><p><img src=\"" + file + "\" width=100 height=100></p><p>BRAVO</p></body></html>";
     }},
};

// JPEGs whose frames are past the pixel limit, their 1 KB scans padded to the least data such a
// frame may come in (or a byte less), with comment segments before the frame or zero bytes after
// the image's end. In every form, each is drawn decoded at the first reduced size within the limit,
// with no warning, or left out at its place with the reason in the warning line: no image past the
// limit is in any PDF, and every PDF passes qpdf's check (whose work the images' sizes bound).
TEST(JpegFrames, PastTheLimitDrawnReducedOrLeftOutInEveryForm) {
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
  };
  std::vector<std::string> documents;
  for (const auto& c : cases) {
    WriteFile(dir.file(std::string(c.name) + ".jpg"), c.jpeg);
    for (const TJpegForm& form : kJpegForms) {
      documents.push_back(dir.file(std::string(c.name) + "-" + form.name + form.extension));
      WriteFile(documents.back(), form.document(c.jpeg, std::string(c.name) + ".jpg"));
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
// link's, in processor time.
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
  double seconds[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string doc = dir.file(i == 0 ? "one.html" : "many.html");
    const double before = ChildCpuSeconds();
    std::string output;
    ASSERT_EQ(RunCommand(BenchCommand({doc}, out.path().string()), output), 0) << output;
    seconds[i] = ChildCpuSeconds() - before;
    EXPECT_EQ(WarningOf(output, doc), "");
  }
  const std::vector<std::pair<int64_t, int64_t>> sizes = ListedImageSizes(out.file("many.PDF"));
  EXPECT_EQ(sizes, std::vector(20, std::pair<int64_t, int64_t>{7000, 7000}));
  EXPECT_LE(seconds[1], 1.5 * seconds[0]) << seconds[0] << " s for one link, " << seconds[1] << " s for twenty";
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_HEAVY() GTEST_SKIP() << "hundreds of MB of pictures: too slow under the sanitizer"
#else
#define SKIP_HEAVY() (void)0
#endif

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
      EXPECT_EQ(warning.rfind("1 picture was left out: the document's pictures need more than the 384 MB", 0), 0u)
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
