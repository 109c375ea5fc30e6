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

}  // namespace
}  // namespace kelvra::test
