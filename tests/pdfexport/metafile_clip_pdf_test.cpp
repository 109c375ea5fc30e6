// Enhanced metafiles whose clip regions combine by union, exclusive or and intersection, from a
// region or from a rectangular clip path: each picture fills its whole frame, and the clip decides
// which bands of it are inked. Both readers of the PDF must show the same bands. A clip of many
// rectangles that many drawings go through is written once while it stands. A metafile picture
// is played into a bitmap only where the library draws its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "converter_host_test.h"
#include "fake_engine_support.h"
#include "pdf_pages.h"
#include "pdfexport/pdf_export.h"
#include "platform/handle_table.h"
#include "platform/pictures/bitmap.h"
#include "test_support.h"

namespace kelvra::test {
namespace {

const char* const kFixtures[] = {"rtf-emf-clip-union", "rtf-emf-clip-combinations"};

const TBenchRun& Converted() {
  static const std::unique_ptr<TBenchRun> run = RunBench(FixturePaths(kFixtures, ".rtf"));
  return *run;
}

// The inked spans of a picture across its middle row, in points at 72 dpi: where each starts
// and ends.
using TSpans = std::vector<std::pair<int, int>>;

// A page rendered in grey by poppler or MuPDF; empty when the reader failed.
struct TGrey {
  int Width = 0, Height = 0;
  std::string Pixels;
  bool Dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height &&
           static_cast<unsigned char>(Pixels[static_cast<size_t>(y) * Width + x]) < 128;
  }
};

TGrey RenderGrey(const std::string& pdf, int page, bool poppler, int dpi, const TempDir& dir) {
  const std::string pgm = dir.file("page.pgm"), p = std::to_string(page), r = std::to_string(dpi);
  const std::string command = poppler ? "pdftoppm -r " + r + " -gray -singlefile -f " + p + " -l " + p + " '" + pdf +
                                            "' > '" + pgm + "'"
                                      : "mutool draw -q -r " + r + " -c gray -o '" + pgm + "' '" + pdf + "' " + p;
  std::string out;
  EXPECT_EQ(RunCommand(command, out), 0) << out;
  std::istringstream in(ReadFile(pgm));
  std::string magic;
  TGrey grey;
  int max = 0;
  in >> magic >> grey.Width >> grey.Height >> max;
  in.get();
  grey.Pixels.assign(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || grey.Pixels.size() < static_cast<size_t>(grey.Width) * grey.Height) return {};
  return grey;
}

// The pictures of a page rendered in grey at 72 dpi, top to bottom: a picture is a band of at
// least 30 rows each holding a dark run of 12 pixels or more (letters make none that long).
std::vector<TSpans> PictureBands(const std::string& pdf, int page, bool poppler, const TempDir& dir) {
  const TGrey grey = RenderGrey(pdf, page, poppler, 72, dir);
  auto runs = [&](int y) {
    TSpans spans;
    for (int x = 0; x < grey.Width;) {
      if (!grey.Dark(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (grey.Dark(x, y)) ++x;
      spans.push_back({start, x});
    }
    return spans;
  };
  std::vector<TSpans> bands;
  int first = -1;
  for (int y = 0; y <= grey.Height; ++y) {
    bool long_run = false;
    if (y < grey.Height)
      for (const auto& [a, b] : runs(y)) long_run |= b - a >= 12;
    if (long_run && first < 0) first = y;
    if (!long_run && first >= 0) {
      if (y - first >= 30) bands.push_back(runs((first + y) / 2));
      first = -1;
    }
  }
  return bands;
}

// Widths of the spans and of the gaps between them, in order: w0, gap0, w1, gap1, ...
std::vector<int> WidthsAndGaps(const TSpans& spans) {
  std::vector<int> out;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out.push_back(spans[i].first - spans[i - 1].second);
    out.push_back(spans[i].second - spans[i].first);
  }
  return out;
}

// Each picture is 150 points wide for 200 units of its own: 0.75 points a unit.
TEST(MetafileClipPdf, CombinedClipRegionsInkTheirBandsOnly) {
  const TBenchRun& run = Converted();
  ASSERT_EQ(run.Status, 0) << run.Output;
  ASSERT_EQ(run.FirstRejected(kFixtures), "");
  const struct {
    const char* fixture;
    int page;
    size_t picture;
    std::vector<int> widthsAndGaps;  // points
    const char* what;
  } cases[] = {
      // Units 0-80 and 120-200: both bands, nothing between them.
      {"rtf-emf-clip-union", 1, 0, {60, 30, 60}, "union of two regions"},
      {"rtf-emf-clip-union", 1, 1, {60, 30, 60}, "exclusive or of two regions apart"},
      // 0-80 xor 60-140: the overlap 60-80 and the rest from 140 stay blank.
      {"rtf-emf-clip-combinations", 1, 0, {45, 15, 45}, "exclusive or of overlapping regions"},
      // Region 0-40 or path 160-200.
      {"rtf-emf-clip-combinations", 2, 0, {30, 90, 30}, "union with a clip path"},
      // Region 0-120 xor path 80-200: 0-80 and 120-200.
      {"rtf-emf-clip-combinations", 3, 0, {60, 30, 60}, "exclusive or with a clip path"},
      // 0-40 or 80-200, then narrowed to 20-180: 20-40 and 80-180.
      {"rtf-emf-clip-combinations", 4, 0, {15, 30, 75}, "union then intersected"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    for (const bool poppler : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (poppler ? " (poppler)" : " (MuPDF)"));
      const std::vector<TSpans> bands = PictureBands(run.Pdf(c.fixture), c.page, poppler, dir);
      ASSERT_GT(bands.size(), c.picture);
      const std::vector<int> found = WidthsAndGaps(bands[c.picture]);
      ASSERT_EQ(found.size(), c.widthsAndGaps.size()) << ::testing::PrintToString(found);
      for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], c.widthsAndGaps[i], 2) << ::testing::PrintToString(found);
    }
  }
}

// --- a clip of many rectangles under many drawings -----------------------------------------

// Rectangles in the picture's 200 x 100 units: left, top, right, bottom.
struct TUnitRect {
  int32_t l, t, r, b;
  bool Holds(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};

// Small rectangles scattered over the picture, the same in every run.
std::vector<TUnitRect> ScatteredRects(int count) {
  uint32_t seed = 3;
  const auto upTo = [&](int n) {  // 0 .. n
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n + 1));
  };
  std::vector<TUnitRect> rects;
  for (int i = 0; i < count; ++i) {
    const int32_t x = upTo(190), y = upTo(90);
    rects.push_back({x, y, x + 1 + upTo(9), y + 1 + upTo(9)});
  }
  return rects;
}

// How the picture sets its clip before it draws, and what it draws through it.
enum class TClipForm {
  None,         // no clip: the whole frame inked
  Xor,          // the whole picture exclusive or a region of the rectangles
  OrAfterCopy,  // a corner region, then a union with the region of the rectangles
  PathCopy,     // a path of the rectangles as the clip
  PathAnd,      // the same path intersected with the clip there is
  // The exclusive or, then in each round: the whole frame, then inside a saved state narrowed
  // to the left half (or further to a path of two rectangles) the frame again in white.
  XorNarrowedLeft,
  XorNarrowedToPath,
  // The exclusive or, then in each round: the whole frame; twelve saved states, each narrowed
  // by a path of two bands a little narrower than the one before, the frame drawn in white in
  // each; back to the third of them, the frame drawn there; back to the start.
  XorNestedThenRestored,
};

// The two rectangles of the path XorNarrowedToPath narrows to.
constexpr TUnitRect kInnerPath[] = {{20, 10, 80, 60}, {120, 40, 180, 90}};

// The records of an enhanced metafile, counted as they are added.
class TEmfRecords {
 public:
  void Add(uint32_t type, std::initializer_list<int64_t> values, const std::string& tail = {}) {
    Put32(bytes_, type);
    Put32(bytes_, static_cast<int64_t>(8 + 4 * values.size() + tail.size()));
    for (int64_t v : values) Put32(bytes_, v);
    bytes_ += tail;
    ++count_;
  }
  // EMR_EXTSELECTCLIPRGN: a region of the rectangles combined by mode.
  void Region(const std::vector<TUnitRect>& rects, int mode) {
    const auto n = static_cast<int64_t>(rects.size());
    std::string data;
    for (int64_t v : std::initializer_list<int64_t>{32, 1, n, 16 * n, 0, 0, 200, 100}) Put32(data, v);
    for (const TUnitRect& q : rects)
      for (int64_t v : {q.l, q.t, q.r, q.b}) Put32(data, v);
    Add(75, {static_cast<int64_t>(data.size()), mode}, data);
  }
  // EMR_EXTSELECTCLIPRGN copying no region: the clip lifted.
  void ResetClip() { Add(75, {0, 5}); }
  // EMR_BEGINPATH, a rectangle for each, EMR_ENDPATH, EMR_SELECTCLIPPATH by mode.
  void PathClip(const std::vector<TUnitRect>& rects, int mode) {
    Add(59, {});
    for (const TUnitRect& q : rects) Add(43, {q.l, q.t, q.r, q.b});
    Add(60, {});
    Add(67, {mode});
  }
  // The picture: a header (a frame of 200 x 100 units on a reference device of 756 pixels to
  // 200 mm), the records, an end record.
  std::string Picture() const {
    std::string emf;
    for (int64_t v : {1, 88, 0, 0, 199, 99, 0, 0, 5291, 2645, 0x464D4520, 0x10000}) Put32(emf, v);
    Put32(emf, static_cast<int64_t>(88 + bytes_.size() + 20));
    Put32(emf, count_ + 2);
    Put32(emf, 3);  // object handles (16 bits), reserved (16 bits)
    for (int64_t v : {0, 0, 0, 756, 756, 200, 200}) Put32(emf, v);
    std::string eof;
    for (int64_t v : {14, 20, 0, 16, 20}) Put32(eof, v);
    return emf + bytes_ + eof;
  }

 private:
  static void Put32(std::string& s, int64_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
  }
  std::string bytes_;
  int64_t count_ = 0;
};

// A document of one picture between two words: the picture (200 x 100 units, 150 x 75 points)
// sets its clip by form, then draws `draws` times (rounds, for the narrowing forms).
std::string ManyRectClipRtf(const std::vector<TUnitRect>& rects, int draws, TClipForm form) {
  TEmfRecords emf;
  emf.Add(39, {1, 0, 0, 0});  // EMR_CREATEBRUSHINDIRECT: black
  emf.Add(37, {1});           // EMR_SELECTOBJECT
  emf.Add(39, {2, 0, 0xFFFFFF, 0});
  switch (form) {
    case TClipForm::None: break;
    case TClipForm::Xor: case TClipForm::XorNarrowedLeft: case TClipForm::XorNarrowedToPath:
    case TClipForm::XorNestedThenRestored:
      emf.Region(rects, 3);
      break;
    case TClipForm::OrAfterCopy:
      emf.Region({{0, 0, 5, 5}}, 5);
      emf.Region(rects, 2);
      break;
    case TClipForm::PathCopy: emf.PathClip(rects, 5); break;
    case TClipForm::PathAnd: emf.PathClip(rects, 1); break;
  }
  const auto frame = [&] { emf.Add(43, {0, 0, 200, 100}); };  // EMR_RECTANGLE
  for (int i = 0; i < draws; ++i) {
    switch (form) {
      case TClipForm::XorNarrowedLeft: case TClipForm::XorNarrowedToPath:
        frame();
        emf.Add(33, {});  // EMR_SAVEDC
        if (form == TClipForm::XorNarrowedLeft) emf.Add(30, {0, 0, 100, 100});  // EMR_INTERSECTCLIPRECT
        else emf.PathClip({std::begin(kInnerPath), std::end(kInnerPath)}, 1);
        emf.Add(37, {2});
        frame();
        emf.Add(34, {-1});  // EMR_RESTOREDC
        break;
      case TClipForm::XorNestedThenRestored:
        emf.Add(37, {1});
        frame();
        emf.Add(37, {2});
        for (int32_t k = 0; k < 12; ++k) {
          emf.Add(33, {});
          emf.PathClip({{5 * k, 0, 95, 100}, {105, 0, 200 - 5 * k, 100}}, 1);
          frame();
        }
        emf.Add(34, {-9});
        emf.Add(37, {1});
        frame();
        emf.Add(34, {-3});
        break;
      default: frame(); break;
    }
  }
  static const char* digits = "0123456789abcdef";
  std::string rtf = "{\\rtf1\\ansi ALPHA\\par{\\pict\\emfblip\\picw5291\\pich2645\\picwgoal3000\\pichgoal1500 ";
  for (unsigned char c : emf.Picture()) rtf += {digits[c >> 4], digits[c & 15]};
  return rtf + "}\\par BRAVO\\par}";
}

// Whether a unit square of the picture is inked, by form.
bool Inked(TClipForm form, const std::vector<TUnitRect>& rects, int x, int y) {
  int covers = 0;
  for (const TUnitRect& q : rects) covers += q.Holds(x, y) ? 1 : 0;
  const bool outsideRegion = covers == 0;  // what the exclusive or with the whole picture leaves
  switch (form) {
    case TClipForm::None: return true;
    case TClipForm::Xor: return outsideRegion;
    case TClipForm::OrAfterCopy: return covers > 0 || (x < 5 && y < 5);
    // The path fills by the alternate rule: where an odd number of its rectangles overlap.
    case TClipForm::PathCopy: case TClipForm::PathAnd: return covers % 2 == 1;
    case TClipForm::XorNarrowedLeft: return outsideRegion && x >= 100;
    case TClipForm::XorNarrowedToPath:
      return outsideRegion && !kInnerPath[0].Holds(x, y) && !kInnerPath[1].Holds(x, y);
    // The third state's bands, 10-95 and 105-190, and the gap between them no band took.
    case TClipForm::XorNestedThenRestored: return outsideRegion && x >= 10 && x < 190;
  }
  return false;
}

// Where a reader puts the unit squares of the frame of a picture that inks its whole frame:
// the top left corner of square 0,0, at 288 dpi (3 pixels a unit).
std::pair<double, double> FrameOrigin(const std::string& pdf, bool poppler, const TempDir& dir) {
  const TGrey frame = RenderGrey(pdf, 1, poppler, 288, dir);
  int left = frame.Width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < frame.Height; ++y)
    for (int x = 0, start = -1; x <= frame.Width; ++x) {
      if (frame.Dark(x, y) && start < 0) start = x;
      if (!frame.Dark(x, y) && start >= 0) {
        if (x - start >= 200) {
          left = std::min(left, start), right = std::max(right, x);
          if (top < 0) top = y;
          bottom = y + 1;
        }
        start = -1;
      }
    }
  EXPECT_NEAR(right - left, 600, 4);
  EXPECT_NEAR(bottom - top, 300, 4);
  return {(left + right) / 2.0 - 300, (top + bottom) / 2.0 - 150};
}

// 300 rectangles as the clip, then 1,000 drawings through it (fewer rounds of the narrowing
// forms, within the picture's budget of points): each clip, and each narrowing, is written when
// it is set, not again for each drawing nor after a narrower one ends, so the PDF stays small; the words round the picture stay; and every unit square of
// the picture is inked exactly where the clip lets it be, in both readers.
TEST(MetafileClipPdf, ManyRectangleClipsAreWrittenOnceAndDrawnExactly) {
  const std::vector<TUnitRect> rects = ScatteredRects(300);
  const struct {
    const char* name;
    TClipForm form;
    int draws;
  } cases[] = {
      {"none", TClipForm::None, 1},
      {"xor", TClipForm::Xor, 1000},
      {"or-after-copy", TClipForm::OrAfterCopy, 1000},
      {"path-copy", TClipForm::PathCopy, 1000},
      {"path-and", TClipForm::PathAnd, 1000},
      {"xor-narrowed-left", TClipForm::XorNarrowedLeft, 100},
      {"xor-narrowed-to-path", TClipForm::XorNarrowedToPath, 100},
      {"xor-nested-then-restored", TClipForm::XorNestedThenRestored, 10},
  };
  TempDir in;
  std::vector<std::string> files, names;
  for (const auto& c : cases) {
    files.push_back(in.file(std::string(c.name) + ".rtf"));
    names.push_back(c.name);
    WriteFile(files.back(), ManyRectClipRtf(rects, c.draws, c.form));
  }
  const std::unique_ptr<TBenchRun> run = RunBench(files);
  ASSERT_EQ(run->Status, 0) << run->Output;
  ASSERT_EQ(run->FirstRejected(names), "");
  TempDir dir;
  for (const bool poppler : {true, false}) {
    // The frame: where the unclipped picture inks. Its centre places the others' frames.
    const auto [x0, y0] = FrameOrigin(run->Pdf("none"), poppler, dir);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (poppler ? " (poppler)" : " (MuPDF)"));
      const std::string pdf = run->Pdf(c.name);
      if (poppler) {
        EXPECT_LT(std::filesystem::file_size(pdf), 2u << 20);
        const std::string text = run->Run("pdftotext", c.name);
        EXPECT_NE(text.find("ALPHA"), std::string::npos) << text;
        EXPECT_NE(text.find("BRAVO"), std::string::npos) << text;
      }
      const TGrey page = RenderGrey(pdf, 1, poppler, 288, dir);
      // The pixel at the middle of each unit square, a pixel clear of its edges; the squares
      // along the frame are left out, where the pen's outline runs.
      int wrong = 0;
      std::string first;
      for (int y = 1; y < 99; ++y)
        for (int x = 1; x < 199; ++x) {
          const bool dark = page.Dark(static_cast<int>(x0 + 3 * x + 1.5), static_cast<int>(y0 + 3 * y + 1.5));
          if (dark == Inked(c.form, rects, x, y)) continue;
          if (wrong++ == 0) first = "unit " + std::to_string(x) + "," + std::to_string(y) + (dark ? " inked" : " blank");
        }
      EXPECT_EQ(wrong, 0) << first;
    }
  }
}

// --- a standing clip narrowed or lifted for single drawings ---------------------------------

// How each cycle narrows (or lifts) the clip the picture set, inside a saved state it restores
// after drawing the frame.
enum class TNarrowing {
  MovingRect,  // the clip a copy of the region; narrowed to a band further right each cycle
  Rect,        // the clip the exclusive or; narrowed by EMR_INTERSECTCLIPRECT
  RegionAnd,   // by a one-rectangle region in mode 1
  Exclude,     // by EMR_EXCLUDECLIPRECT of a small square
  PathAnd,     // by a one-rectangle path in mode 1
  Reset,       // lifted (a copy of no region); after the restore the frame is drawn again
};

// Cycle i's rectangle, in units: what it narrows to, or the square it excludes.
TUnitRect CycleRect(TNarrowing narrowing, int i) {
  const int32_t x = i % 150, y = (i * 7) % 60;
  switch (narrowing) {
    case TNarrowing::MovingRect: return {x, 0, x + 50, 100};
    case TNarrowing::Exclude: return {x, y, x + 5, y + 5};
    default: return {x, y, x + 50, y + 40};
  }
}

// An RTF picture group of an enhanced metafile at a size in twips.
std::string PictGroup(const std::string& emf, int widthTw, int heightTw) {
  static const char* digits = "0123456789abcdef";
  std::string rtf = "{\\pict\\emfblip\\picw5291\\pich2645\\picwgoal" + std::to_string(widthTw) + "\\pichgoal" +
                    std::to_string(heightTw) + " ";
  for (unsigned char c : emf) rtf += {digits[c >> 4], digits[c & 15]};
  return rtf + "}";
}

// A picture like ManyRectClipRtf's that sets a clip of the rectangles (a copy of their region
// for MovingRect, else the exclusive or), then draws `cycles` cycles of a saved state, the
// narrowing, the frame and the restoring. `reference` draws the same another way: no saved
// states, the clip set again in each cycle before its narrowing, so that every cycle writes it.
std::string NarrowedClipEmf(const std::vector<TUnitRect>& rects, int cycles, TNarrowing narrowing, bool reference) {
  TEmfRecords emf;
  emf.Add(39, {1, 0, 0, 0});  // EMR_CREATEBRUSHINDIRECT: black
  emf.Add(37, {1});           // EMR_SELECTOBJECT
  const auto standing = [&] { emf.Region(rects, narrowing == TNarrowing::MovingRect ? 5 : 3); };
  const auto frame = [&] { emf.Add(43, {0, 0, 200, 100}); };  // EMR_RECTANGLE
  standing();
  for (int i = 0; i < cycles; ++i) {
    const TUnitRect r = CycleRect(narrowing, i);
    if (reference) {
      emf.ResetClip();
      standing();
    } else {
      emf.Add(33, {});  // EMR_SAVEDC
    }
    switch (narrowing) {
      case TNarrowing::MovingRect: case TNarrowing::Rect: emf.Add(30, {r.l, r.t, r.r, r.b}); break;
      case TNarrowing::RegionAnd: emf.Region({r}, 1); break;
      case TNarrowing::Exclude: emf.Add(29, {r.l, r.t, r.r, r.b}); break;
      case TNarrowing::PathAnd: emf.PathClip({r}, 1); break;
      case TNarrowing::Reset: emf.ResetClip(); break;
    }
    frame();
    if (!reference) emf.Add(34, {-1});  // EMR_RESTOREDC
    else if (narrowing == TNarrowing::Reset) standing();
    if (narrowing == TNarrowing::Reset) frame();
  }
  return emf.Picture();
}

// The picture between two words, 150 x 75 points as ManyRectClipRtf's.
std::string NarrowedClipRtf(const std::vector<TUnitRect>& rects, int cycles, TNarrowing narrowing, bool reference) {
  return "{\\rtf1\\ansi ALPHA\\par" + PictGroup(NarrowedClipEmf(rects, cycles, narrowing, reference), 3000, 1500) +
         "\\par BRAVO\\par}";
}

// Whether a unit square of NarrowedClipRtf's picture is inked after the cycles.
bool NarrowedInked(TNarrowing narrowing, const std::vector<TUnitRect>& rects, int cycles, int x, int y) {
  if (narrowing == TNarrowing::Reset) return cycles > 0;  // the frame drawn with no clip
  bool inRegion = false;
  for (const TUnitRect& q : rects) inRegion |= q.Holds(x, y);
  if (narrowing == TNarrowing::MovingRect ? !inRegion : inRegion) return false;
  for (int i = 0; i < cycles; ++i)
    if (CycleRect(narrowing, i).Holds(x, y) != (narrowing == TNarrowing::Exclude)) return true;
  return false;
}

// Converts the files with uncompressed streams, so that a PDF's size is what its content writes.
std::unique_ptr<TBenchRun> RunBenchUncompressed(const std::vector<std::string>& files) {
  auto run = std::make_unique<TBenchRun>();
  std::string command = "'" + BinPath("kelvra-bench") + "' --compress none --out '" + run->Dir.path().string() + "'";
  for (const std::string& f : files) command += " '" + f + "'";
  run->Status = RunCommand(command + " 2>&1", run->Output);
  return run;
}

// The warning lines the harness printed for a file, each ended by a line break.
std::string WarningsOf(const std::string& output, const std::string& file) {
  const std::string head = file + "\twarning\t";
  std::string found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(head, 0) == 0) found += line.substr(head.size()) + "\n";
  return found;
}

// A clip the picture set stands while each drawing narrows it (or lifts it) inside a saved
// state: 300 rectangles and 1,000 cycles give a PDF under 2 MB uncompressed, the clip written
// once (or, lifted and brought back, again only up to the cap on that); the words round the
// picture stay; a picture the playback stopped gets a warning line. Five cycles over 20
// rectangles ink every unit square as the clip lets them, in both readers, and pixel for pixel
// as poppler draws the same picture made without saved states (its clip written every cycle).
TEST(MetafileClipPdf, NarrowedClipsAreWrittenOncePerChangeOfTheStandingClip) {
  const struct {
    const char* name;
    TNarrowing narrowing;
    bool stops;  // at 300 rectangles and 1,000 cycles
  } cases[] = {
      // The union of the rectangles has few points: 1,000 drawings through it stay in the budget.
      {"narrowed-moving", TNarrowing::MovingRect, false},
      // The exclusive or has thousands, which every drawing through it costs the budget of
      // points again: it ends the picture after some 900 cycles.
      {"save-restore-rect", TNarrowing::Rect, true},
      {"save-restore-and", TNarrowing::RegionAnd, true},
      {"save-restore-exclude", TNarrowing::Exclude, true},
      {"save-restore-pathand", TNarrowing::PathAnd, true},
      // Lifted and brought back, the clip is written again each cycle until the cap stops it.
      {"save-restore-reset", TNarrowing::Reset, true},
  };
  const std::vector<TUnitRect> manyRects = ScatteredRects(300), fewRects = ScatteredRects(20);
  constexpr int kFewCycles = 5;
  TempDir in;
  std::vector<std::string> files;
  const auto add = [&](const std::string& name, const std::string& rtf) {
    files.push_back(in.file(name + ".rtf"));
    WriteFile(files.back(), rtf);
  };
  for (const auto& c : cases) {
    add(c.name, NarrowedClipRtf(manyRects, 1000, c.narrowing, false));
    add(std::string(c.name) + "-few", NarrowedClipRtf(fewRects, kFewCycles, c.narrowing, false));
    add(std::string(c.name) + "-few-reference", NarrowedClipRtf(fewRects, kFewCycles, c.narrowing, true));
  }
  const std::unique_ptr<TBenchRun> run = RunBenchUncompressed(files);
  ASSERT_EQ(run->Status, 0) << run->Output;
  TempDir dir;
  const std::pair<double, double> origin[] = {FrameOrigin(run->Pdf("save-restore-reset-few"), false, dir),
                                              FrameOrigin(run->Pdf("save-restore-reset-few"), true, dir)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string few = std::string(c.name) + "-few";
    ASSERT_EQ(run->FirstRejected(std::vector<std::string>{c.name, few, few + "-reference"}), "");
    EXPECT_LT(std::filesystem::file_size(run->Pdf(c.name)), 2u << 20);
    const std::string text = run->Run("pdftotext", c.name);
    EXPECT_NE(text.find("ALPHA"), std::string::npos) << text;
    EXPECT_NE(text.find("BRAVO"), std::string::npos) << text;
    EXPECT_EQ(WarningsOf(run->Output, in.file(std::string(c.name) + ".rtf")),
              c.stops ? "1 picture was drawn in part: its drawing passes what one picture may take\n" : "");
    EXPECT_EQ(WarningsOf(run->Output, in.file(few + ".rtf")), "");

    const TGrey page = RenderGrey(run->Pdf(few), 1, true, 144, dir);
    const TGrey reference = RenderGrey(run->Pdf(few + "-reference"), 1, true, 144, dir);
    ASSERT_GT(page.Width, 0);
    EXPECT_TRUE(page.Width == reference.Width && page.Height == reference.Height && page.Pixels == reference.Pixels);
    for (const bool poppler : {true, false}) {
      SCOPED_TRACE(poppler ? "poppler" : "MuPDF");
      const TGrey grey = RenderGrey(run->Pdf(few), 1, poppler, 288, dir);
      const auto [x0, y0] = origin[poppler];
      // The pixel at the middle of each unit square; the squares along the frame left out.
      int wrong = 0;
      std::string first;
      for (int y = 1; y < 99; ++y)
        for (int x = 1; x < 199; ++x) {
          const bool dark = grey.Dark(static_cast<int>(x0 + 3 * x + 1.5), static_cast<int>(y0 + 3 * y + 1.5));
          if (dark == NarrowedInked(c.narrowing, fewRects, kFewCycles, x, y)) continue;
          if (wrong++ == 0) first = "unit " + std::to_string(x) + "," + std::to_string(y) + (dark ? " inked" : " blank");
        }
      EXPECT_EQ(wrong, 0) << first;
    }
  }
}

// A picture the playback stopped is counted once, however many pages draw it: a header's
// picture on three pages and one more in the text are two pictures drawn in part.
TEST(MetafileClipPdf, StoppedPicturesAreCountedOncePerPicture) {
  // Lifted and brought back 100 times: written again past the cap.
  const std::string stopped = NarrowedClipEmf(ScatteredRects(300), 100, TNarrowing::Reset, false);
  TempDir in;
  const std::string file = in.file("stopped.rtf");
  WriteFile(file, "{\\rtf1\\ansi{\\header\\pard HEAD " + PictGroup(stopped, 1200, 600) +
                      "\\par}\\pard ALPHA\\page BRAVO\\page CHARLIE\\par" + PictGroup(stopped, 3000, 1500) + "\\par}");
  const std::unique_ptr<TBenchRun> run = RunBench({file});
  ASSERT_EQ(run->Status, 0) << run->Output;
  ASSERT_EQ(run->FirstRejected(std::vector<std::string>{"stopped"}), "");
  std::string info;
  RunCommand("pdfinfo '" + run->Pdf("stopped") + "' 2>&1", info);
  std::istringstream fields(info.substr(std::min(info.size(), info.find("Pages:") + 6)));
  int pages = 0;
  fields >> pages;
  EXPECT_EQ(pages, 3) << info;
  const std::string text = run->Run("pdftotext", "stopped");
  size_t heads = 0;
  for (size_t at = text.find("HEAD"); at != std::string::npos; at = text.find("HEAD", at + 1)) ++heads;
  EXPECT_EQ(heads, 3u) << text;
  EXPECT_EQ(WarningsOf(run->Output, file), "2 pictures were drawn in part: their drawing passes what one picture may take\n");
}

// --- the pixels of a metafile picture ------------------------------------------------------

// The dark pixels of a page's top 74 points at 72 dpi in poppler's rendering: the header's line,
// the body's first starts below it.
long HeaderInk(const std::string& pdf, int page, const TempDir& dir) {
  const TGrey grey = RenderGrey(pdf, page, true, 72, dir);
  long ink = 0;
  for (int y = 0; y < std::min(grey.Height, 74); ++y)
    for (int x = 0; x < grey.Width; ++x) ink += grey.Dark(x, y);
  return ink;
}

class MetafilePictures : public ConverterHostTest {};

// A metafile picture is played where it is drawn, and into a bitmap only where the library draws
// its pixels. A header's picture (a clip of 300 rectangles, 200 drawings through it) on 20
// pages: when the export draws it as vectors no item carries a bitmap of it (one was made and
// played for every page, never used), and the PDF holds no image; in the bitmap-only mode each
// of the 20 drawings gets its bitmap once the export has chosen pixels, and the PDF draws 20
// images. Either way every page shows the picture and its words.
TEST_F(MetafilePictures, GetABitmapOnlyWhereTheLibraryDrawsItsPixels) {
  const std::string emf = NarrowedClipEmf(ScatteredRects(300), 200, TNarrowing::MovingRect, false);
  std::string rtf = "{\\rtf1\\ansi{\\header\\pard HEADLOGO " + PictGroup(emf, 1500, 750) + "\\par}";
  for (int page = 0; page < 20; ++page) rtf += "\\pard PAGE" + std::to_string(page) + (page < 19 ? "\\par\\page" : "\\par}");
  const std::string file = dir_.file("header-metafile.rtf");
  WriteFile(file, rtf);
  for (const bool pixels : {false, true}) {
    SCOPED_TRACE(pixels ? "bitmap-only" : "vectors");
    rich_.Clear();
    rich_.LoadFromFile(file);
    const std::string pdf = dir_.file(pixels ? "pixels.pdf" : "vectors.pdf");
    TWPPDFExport exp;
    exp.Source = &rich_;
    exp.Filename = pdf;
    exp.ConvertMetafileToBitmaps = pixels;
    int items = 0, withBitmap = 0;
    // Called for each object item before the export chooses vectors or pixels.
    exp.OnPrintObject = [&](TWPCustomPDFExport*, TWPRTFTextPaint* memo, PTTextObj, TWPObject*, const TRect&, bool&) {
      ++items;
      withBitmap += THandleTable::Find<TBitmap>(memo->PaintItem.BitmapHandle, THandleKind::Bitmap) != nullptr;
    };
    exp.Print();
    EXPECT_EQ(items, 20);
    EXPECT_EQ(withBitmap, 0);
    EXPECT_EQ(PageCount(pdf), 20);
    EXPECT_EQ(ListedImages(pdf), pixels ? 20 : 0);
    std::string text;
    ASSERT_EQ(RunCommand("pdftotext '" + pdf + "' -", text), 0) << text;
    for (const std::string word : {"HEADLOGO", "PAGE0", "PAGE19"}) EXPECT_NE(text.find(word), std::string::npos) << word;
    EXPECT_GT(HeaderInk(pdf, 1, dir_), 100);
    EXPECT_EQ(HeaderInk(pdf, 20, dir_), HeaderInk(pdf, 1, dir_));
  }
}

// Showing a metafile picture large costs no more memory than showing it small: the PDF draws it
// as vectors, so nothing is made at its shown size (a bitmap of 4000 x 2000 pixels, 24 MB, for
// each drawing at 60000 x 30000 twips). Twenty pages, each with one small picture (an ellipse),
// shown at 1500 x 750 and at 60000 x 30000 twips: the peak memory of the two runs within 8 MB.
TEST(MetafilePictureMemory, ShownLargeItTakesWhatShownSmallDoes) {
  TEmfRecords emf;
  emf.Add(42, {10, 10, 190, 90});  // EMR_ELLIPSE
  TempDir in, out;
  long peakKb[2] = {};
  const std::pair<int, int> sizes[] = {{1500, 750}, {60000, 30000}};
  for (size_t i = 0; i < 2; ++i) {
    std::string rtf = "{\\rtf1\\ansi";
    const std::string picture = PictGroup(emf.Picture(), sizes[i].first, sizes[i].second);
    for (int page = 0; page < 20; ++page)
      rtf += "\\pard PAGE" + std::to_string(page) + " " + picture + (page < 19 ? "\\par\\page" : "\\par}");
    const std::string file = in.file("shown-" + std::to_string(sizes[i].first) + ".rtf");
    WriteFile(file, rtf);
    std::string output;
    ASSERT_EQ(RunCommand(BenchCommand({file}, out.path().string()), output), 0) << output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m, std::regex("peak_rss_kb=([0-9]+)"))) << output;
    peakKb[i] = std::stol(m[1]);
    const std::string pdf = out.file("shown-" + std::to_string(sizes[i].first) + ".PDF");
    EXPECT_EQ(PageCount(pdf), 20);
    EXPECT_EQ(ListedImages(pdf), 0);
  }
  EXPECT_LT(peakKb[1], peakKb[0] + 8 * 1024) << peakKb[0] << " KB shown small, " << peakKb[1] << " KB shown large";
}

}  // namespace
}  // namespace kelvra::test
