// A page rendered by a real rasteriser at the page record's resolution, so image pixels are
// device pixels: text, a bordered box and a shaded paragraph must sit where the items put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine_driver.h"

namespace kelvra::test {
namespace {

struct TImage {
  int Width = 0, Height = 0;
  std::string Pixels;  // RGB
  std::array<int, 3> At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * Width + x) * 3;
    return {static_cast<unsigned char>(Pixels[i]), static_cast<unsigned char>(Pixels[i + 1]),
            static_cast<unsigned char>(Pixels[i + 2])};
  }
  bool Dark(int x, int y) const {
    auto p = At(x, y);
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
  }
};

TImage ReadPpm(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  TImage img;
  in >> magic >> img.Width >> img.Height >> maxValue;
  in.get();
  img.Pixels = bytes.substr(static_cast<size_t>(in.tellg()));
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(img.Pixels.size(), static_cast<size_t>(img.Width) * img.Height * 3);
  return img;
}

TEST(PdfRendering, ItemsLandWhereTheyWerePut) {
  TempDir dir;
  std::string file = dir.file("render.pdf");
  TEngineDriver d;
  d.IProp(wpipCompressStreamMethod, wpCompressFlate);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage(816, 1056, 96);
  // A shaded paragraph line (yellow), a box with 4-pixel blue borders, a large black "H".
  d.LineStart({96, 300, 700, 340}, 330, 0x00FFFF);
  TWPPDFRect box{96, 100, 400, 200};
  int line = 0;
  d.Border(pikBorderBottom, box, 196, 304, 4, 0xFF0000, &line);
  d.Border(pikBorderTop, box, 100, 304, 4, 0xFF0000, &line);
  d.Border(pikBorderLeft, box, 100, 100, 4, 0xFF0000, &line);
  d.Border(pikBorderRight, box, 100, 100, 4, 0xFF0000, &line);
  d.Text(500, 200, "H", "Arial", 64);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);

  TToolResult r = RunTool("pdftoppm -r 96 " + Quote(file) + " " + Quote(dir.file("page")));
  ASSERT_EQ(r.Status, 0) << r.Output;
  TImage img = ReadPpm(dir.file("page-1.ppm"));
  ASSERT_EQ(img.Width, 816);
  ASSERT_EQ(img.Height, 1056);

  EXPECT_EQ(img.At(300, 320), (std::array<int, 3>{255, 255, 0})) << "shading";
  EXPECT_EQ(img.At(300, 298), (std::array<int, 3>{255, 255, 255})) << "above the shading";
  EXPECT_EQ(img.At(98, 150), (std::array<int, 3>{0, 0, 255})) << "left border";
  EXPECT_EQ(img.At(397, 150), (std::array<int, 3>{0, 0, 255})) << "right border";
  EXPECT_EQ(img.At(250, 102), (std::array<int, 3>{0, 0, 255})) << "top border";
  EXPECT_EQ(img.At(250, 198), (std::array<int, 3>{0, 0, 255})) << "bottom border";
  EXPECT_EQ(img.At(250, 150), (std::array<int, 3>{255, 255, 255})) << "inside the box";
  EXPECT_EQ(img.At(250, 205), (std::array<int, 3>{255, 255, 255})) << "below the box";

  // The "H": its ink box starts at the left side bearing and sits on the baseline at y 200.
  int minX = 9999, maxX = -1, minY = 9999, maxY = -1;
  for (int y = 120; y < 230; ++y) {
    for (int x = 480; x < 600; ++x) {
      if (!img.Dark(x, y)) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  // Helvetica's H: left bearing 79/1000 em, cap height 718-729/1000 em, 64 px size.
  EXPECT_NEAR(minX, 500 + 5, 2);
  EXPECT_NEAR(maxY, 199, 1);
  EXPECT_NEAR(minY, 200 - 46, 2);
  EXPECT_NEAR(maxX, 500 + 41, 3);
}

// Dark pixels of the rendered first page inside a box.
int DarkPixels(const TImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += img.Dark(x, y) ? 1 : 0;
  return n;
}

TImage RenderFirstPage(const TempDir& dir, const std::string& file) {
  TToolResult r = RunTool("pdftoppm -r 96 -f 1 -l 1 " + Quote(file) + " " + Quote(dir.file("page")));
  EXPECT_EQ(r.Status, 0) << r.Output;
  return ReadPpm(dir.file("page-1.ppm"));
}

// Four wide letters advanced by less than their width: the run's rectangle ends inside the last
// one, and nothing of it shows beyond, unless the document's modes switch clipping off. Runs
// whose glyphs fit their rectangles are written without a clip.
TEST(PdfRendering, RunsAreClippedToTheirRectangles) {
  TempDir dir;
  for (bool clipping : {true, false}) {
    SCOPED_TRACE(clipping ? "clipped" : "not clipped");
    const std::string file = dir.file(clipping ? "clip.pdf" : "noclip.pdf");
    TEngineDriver d;
    if (!clipping) d.IProp(wpipModes, 32 | kDevModeNoTextRectClipping);
    ASSERT_EQ(d.Begin(file), 0);
    d.StartPage(816, 1056, 96);
    d.Text(100, 200, "WWWW", "Arial", 64, {40, 40, 40, 40});  // the rectangle ends at x 260
    d.Text(100, 400, "fits", "Arial", 16, {5, 4, 6, 8});
    d.EndPage();
    ASSERT_EQ(d.Finish(file), 0);
    ExpectClean(file);
    const TImage img = RenderFirstPage(dir, file);
    EXPECT_GT(DarkPixels(img, 100, 130, 260, 220), 500);
    if (clipping) EXPECT_EQ(DarkPixels(img, 261, 100, 400, 260), 0);
    else EXPECT_GT(DarkPixels(img, 261, 100, 400, 260), 100);
    const std::string content = RunTool("qpdf --qdf --object-streams=disable " + Quote(file) + " -").Output;
    size_t clips = 0;
    for (size_t at = content.find("re W n"); at != std::string::npos; at = content.find("re W n", at + 1)) ++clips;
    EXPECT_EQ(clips, clipping ? 1u : 0u);
  }
}

// A bold request of a face that has no bold: an embedded face is stroked as well as filled, so
// its strokes cover more pixels than the regular run's; an italic request is slanted.
TEST(PdfRendering, StylesAFaceLacksAreSimulated) {
  TempDir dir;
  const std::string file = dir.file("simulated.pdf");
  TEngineDriver d;
  d.IProp(wpipFontMode, wpEmbedTrueTypeFonts);
  ASSERT_EQ(d.Begin(file), 0);
  d.StartPage(816, 1056, 96);
  const std::vector<int32_t> advances{40, 40, 40, 40};
  d.Text(100, 200, "abgd", "Symbol", 48, advances, 0, 0, 2);
  d.Text(100, 400, "abgd", "Symbol", 48, advances, pisBold, 0, 2);
  d.Text(100, 600, "llll", "Tahoma", 48, advances);
  d.Text(100, 800, "llll", "Tahoma", 48, advances, pisItalic);
  d.EndPage();
  ASSERT_EQ(d.Finish(file), 0);
  ExpectClean(file);
  const TImage img = RenderFirstPage(dir, file);
  const int regular = DarkPixels(img, 90, 140, 300, 220), bold = DarkPixels(img, 90, 340, 300, 420);
  EXPECT_GT(regular, 200);
  EXPECT_GT(bold, regular * 115 / 100) << regular << " " << bold;
  // The slanted l's reach further right at the top than at the baseline.
  auto rightmost = [&](int y) {
    int x = -1;
    for (int i = 90; i < 300; ++i)
      if (img.Dark(i, y)) x = i;
    return x;
  };
  EXPECT_EQ(rightmost(570) - rightmost(595), 0) << "upright";
  EXPECT_GT(rightmost(770) - rightmost(795), 4) << "slanted";
}

}  // namespace
}  // namespace kelvra::test
