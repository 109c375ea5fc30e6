/*
 * Cuts the plane into a grid along every distinct x and y edge of both rectangle lists and decides
 * each cell separately. For each band between consecutive y edges, Cover counts how many
 * rectangles of each list span every column, and Combine turns the two counts into inside or
 * outside. Covered neighbouring columns merge into one rectangle, and a band whose spans repeat
 * the band above lengthens those rectangles instead of adding new ones.
 */
#include "platform/pictures/clip_region.h"

#include <algorithm>

#include "platform/pictures/metafile_playback.h"

namespace kelvra::pictures {
namespace {

bool Empty(const ClipRect& r) { return !(r[2] > r[0]) || !(r[3] > r[1]); }

// The sorted distinct values of one pair of edges (0 and 2: x; 1 and 3: y) of the rectangles.
std::vector<double> Edges(const std::vector<ClipRect>& a, const std::vector<ClipRect>& b, size_t first) {
  std::vector<double> edges;
  for (const auto* list : {&a, &b})
    for (const ClipRect& r : *list)
      if (!Empty(r)) edges.insert(edges.end(), {r[first], r[first + 2]});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

size_t IndexOf(const std::vector<double>& edges, double v) {
  return static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), v) - edges.begin());
}

// Marks the cells of the band [top, bottom) that the rectangles cover.
void Cover(const std::vector<ClipRect>& rects, const std::vector<double>& xs, double top, double bottom,
           std::vector<int>& depth) {
  std::fill(depth.begin(), depth.end(), 0);
  for (const ClipRect& r : rects) {
    // A rectangle counts only when it spans the whole band; because bands are cut at every y edge,
    // none can cover just part of one.
    if (Empty(r) || r[1] > top || r[3] < bottom) continue;
    // A difference array: +1 where a rectangle starts and -1 where it ends, so the running sum
    // gives column i (xs[i] to xs[i+1]) its cover count; with xs {0,5,10,15}, a rectangle from 0
    // to 10 gives [1,1,0,0].
    ++depth[IndexOf(xs, r[0])];
    --depth[IndexOf(xs, r[2])];
  }
  for (size_t i = 1; i < depth.size(); ++i) depth[i] += depth[i - 1];
}

bool Combine(bool inA, bool inB, int mode) {
  switch (mode) {
    case RGN_AND: return inA && inB;
    case RGN_OR: return inA || inB;
    case RGN_XOR: return inA != inB;
    case RGN_DIFF: return inA && !inB;
    default: return inB;  // a copy
  }
}

}  // namespace

std::optional<std::vector<ClipRect>> CombineRegions(const std::vector<ClipRect>& a, const std::vector<ClipRect>& b,
                                                    int mode, size_t maxCells,
                                                    bool evenOdd) {
  const std::vector<double> xs = Edges(a, b, 0), ys = Edges(a, b, 1);
  std::vector<ClipRect> out;
  // Fewer than two distinct edges means no non-empty rectangle, so the result is an empty list,
  // not nullopt.
  if (xs.size() < 2 || ys.size() < 2) return out;
  const size_t columns = xs.size() - 1, bands = ys.size() - 1;
  // Dividing keeps the limit check from overflowing, and bands is at least 1 here; the second test
  // bounds Cover's walk over every rectangle in every band.
  if (columns > maxCells / bands || a.size() + b.size() > maxCells / bands) return std::nullopt;
  std::vector<int> depthA(xs.size()), depthB(xs.size());
  // The spans of the band above, where a band with the same spans continues them downwards.
  size_t previousFirst = 0, previousCount = 0;
  for (size_t j = 0; j < bands; ++j) {
    Cover(a, xs, ys[j], ys[j + 1], depthA);
    Cover(b, xs, ys[j], ys[j + 1], depthB);
    const size_t first = out.size();
    for (size_t i = 0; i < columns; ++i) {
      const bool inA = evenOdd ? depthA[i] % 2 != 0 : depthA[i] > 0;
      const bool inB = evenOdd ? depthB[i] % 2 != 0 : depthB[i] > 0;
      // With a {0,0,10,10}, b {5,0,15,10} and RGN_XOR, column 0..5 is in a only, 5..10 in both,
      // 10..15 in b only, giving {0,0,5,10} and {10,0,15,10}.
      if (!Combine(inA, inB, mode)) continue;
      if (out.size() > first && out.back()[2] == xs[i]) out.back()[2] = xs[i + 1];
      else out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1]});
    }
    const size_t count = out.size() - first;
    const bool continues =
        count > 0 && count == previousCount && out[previousFirst][3] == ys[j] &&
        std::equal(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   out.begin() + static_cast<std::ptrdiff_t>(previousFirst),
                   [](const ClipRect& r, const ClipRect& above) { return r[0] == above[0] && r[2] == above[2]; });
    // previousFirst is kept, so a run of equal bands becomes one set of rectangles; an empty band
    // sets previousCount to 0, so bands on either side of a gap never merge.
    if (continues) {
      for (size_t k = 0; k < count; ++k) out[previousFirst + k][3] = ys[j + 1];
      out.resize(first);
    } else {
      previousFirst = first;
      previousCount = count;
    }
  }
  return out;
}

}  // namespace kelvra::pictures
