// The vector device's clip groups under a metafile's saved states: each clip outline is written
// once while it stands, whatever a single drawing narrows it by; an outline lifted and brought
// back, or one the innermost group shares, is written again, and the playback stops the picture
// exactly where those points written again would pass its cap.
#include <gtest/gtest.h>

#include <string>

#include "pdfengine/pdf_syntax.h"
#include "pdfengine/vector_device.h"
#include "platform/metafile_records.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_player.h"

namespace kelvra {
namespace {

using test::Le32s;

class TNoResources final : public pdf::TFormResources {
 public:
  pdf::TFontUse UseFont(const pdf::TTextRunItem&) override { return {}; }
  std::string UseImage(const TDeviceBitmap&) override { return {}; }
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// How each cycle narrows or lifts the standing clip inside its saved state.
enum class TCycle { Rect, Exclude, Triangle, Reset };

// A 2 x 1 inch picture (192 x 96 units, one a device pixel at 96 dpi) that clips to a copy of a
// region of two rectangles (an outline of 8 points, its first at 10,10), then ANDs `nested`
// triangles that hold the whole frame (triangle k's first point at -k,-k), then draws `cycles`
// cycles: a saved state, the narrowing, the frame, the restoring (and, lifted, the frame again).
std::string Picture(int nested, int cycles, TCycle cycle) {
  test::EmfBuilder e;
  const auto triangle = [&](int k) {
    e.Rec(59, "");  // EMR_BEGINPATH
    e.Rec(3, Le32s({0, 0, 0, 0, 3, -k, -k, 300 + k, -k, -k, 300 + k}));  // EMR_POLYGON
    e.Rec(60, "");  // EMR_ENDPATH
    e.Rec(67, Le32s({1}));  // EMR_SELECTCLIPPATH, and
  };
  e.Rec(75, Le32s({64, 5, 32, 1, 2, 32, 10, 10, 150, 90, 10, 10, 60, 40, 100, 50, 150, 90}));
  for (int k = 1; k <= nested; ++k) triangle(k);
  const auto frame = [&] { e.Rec(43, Le32s({0, 0, 192, 96})); };  // EMR_RECTANGLE
  for (int i = 0; i < cycles; ++i) {
    e.Rec(33, "");  // EMR_SAVEDC
    switch (cycle) {
      case TCycle::Rect: e.Rec(30, Le32s({i, 0, i + 40, 96})); break;       // EMR_INTERSECTCLIPRECT
      case TCycle::Exclude: e.Rec(29, Le32s({i, 20, i + 5, 25})); break;    // EMR_EXCLUDECLIPRECT
      case TCycle::Triangle: triangle(20 + i); break;
      case TCycle::Reset: e.Rec(75, Le32s({0, 5})); break;                  // no region: lifted
    }
    frame();
    e.Rec(34, Le32s({-1}));  // EMR_RESTOREDC
    if (cycle == TCycle::Reset) frame();
  }
  return e.Build(5080, 2540);
}

struct TPlayed {
  TMetafilePlayResult Result;
  std::string Content;
};

TPlayed PlayOnVectorDevice(const std::string& emf, int64_t maxRewritten) {
  TMetafile metafile;
  metafile.LoadFromBytes(emf);
  TNoResources resources;
  pdf::TPdfVectorDevice device(TDeviceSpec{}, pdf::TPageGeometry{96, 96, 792}, resources);
  TMetafilePlayLimits limits;
  limits.MaxClipPointsRewritten = maxRewritten;
  TPlayed played;
  played.Result = PlayMetafile(device, metafile, TRect{0, 0, 192, 96}, limits);
  played.Content = device.Finish();
  return played;
}

// The first point of the region's outline and of triangle k, as the content writes them.
const std::string kRegion = "7.5 784.5 m\n";
std::string TriangleStart(int k) {
  return pdf::Num(-0.75 * k) + " " + pdf::Num(792 + 0.75 * k) + " m\n";
}

TEST(VectorClipGroups, EachOutlineIsWrittenOnceWhileItStands) {
  constexpr int kCycles = 10;
  for (const TCycle cycle : {TCycle::Rect, TCycle::Exclude, TCycle::Triangle}) {
    SCOPED_TRACE(static_cast<int>(cycle));
    // No outline is written again, so not even a cap of none stops the picture.
    const TPlayed played = PlayOnVectorDevice(Picture(0, kCycles, cycle), 0);
    EXPECT_TRUE(played.Result.Whole);
    EXPECT_FALSE(played.Result.Stopped);
    EXPECT_EQ(Occurrences(played.Content, kRegion), 1u);
    EXPECT_EQ(Occurrences(played.Content, "B*\n"), size_t{kCycles});  // every frame drawn
    EXPECT_EQ(Occurrences(played.Content, "q\n"), Occurrences(played.Content, "Q\n"));
  }
}

TEST(VectorClipGroups, AnOutlineLiftedAndBroughtBackCountsAgainstTheCap) {
  constexpr int kCycles = 10;
  // Each cycle after the first writes the region's 8 points again: a cap of 24 lets three.
  const TPlayed capped = PlayOnVectorDevice(Picture(0, kCycles, TCycle::Reset), 24);
  EXPECT_FALSE(capped.Result.Whole);
  EXPECT_TRUE(capped.Result.Stopped);
  EXPECT_EQ(Occurrences(capped.Content, kRegion), 4u);
  EXPECT_EQ(Occurrences(capped.Content, "B*\n"), 9u);  // four cycles, then the frame with no clip
  EXPECT_EQ(Occurrences(capped.Content, "q\n"), Occurrences(capped.Content, "Q\n"));
  const TPlayed whole = PlayOnVectorDevice(Picture(0, kCycles, TCycle::Reset), 8 * (kCycles - 1));
  EXPECT_TRUE(whole.Result.Whole);
  EXPECT_EQ(Occurrences(whole.Content, kRegion), size_t{kCycles});
  EXPECT_EQ(Occurrences(whole.Content, "B*\n"), size_t{2 * kCycles});
}

TEST(VectorClipGroups, OutlinesTheInnermostGroupSharesAreWrittenAgainWhenItCloses) {
  constexpr int kCycles = 10;
  // Seven standing outlines leave the eighth group to each cycle's own triangle.
  const TPlayed seven = PlayOnVectorDevice(Picture(6, kCycles, TCycle::Triangle), 0);
  EXPECT_TRUE(seven.Result.Whole);
  EXPECT_EQ(Occurrences(seven.Content, TriangleStart(6)), 1u);
  // With eight, the eighth shares its group with each cycle's triangle and goes with it.
  const TPlayed eight = PlayOnVectorDevice(Picture(7, kCycles, TCycle::Triangle), 0);
  EXPECT_TRUE(eight.Result.Stopped);
  EXPECT_EQ(Occurrences(eight.Content, TriangleStart(7)), 1u);
  EXPECT_EQ(Occurrences(eight.Content, "B*\n"), 1u);
  const TPlayed uncapped = PlayOnVectorDevice(Picture(7, kCycles, TCycle::Triangle), 3 * (kCycles - 1));
  EXPECT_TRUE(uncapped.Result.Whole);
  EXPECT_EQ(Occurrences(uncapped.Content, TriangleStart(7)), size_t{kCycles});
  EXPECT_EQ(Occurrences(uncapped.Content, TriangleStart(6)), 1u);
  EXPECT_EQ(Occurrences(uncapped.Content, kRegion), 1u);
}

}  // namespace
}  // namespace kelvra
