#pragma once
// A clip region kept as disjoint axis-aligned rectangles, as the platform keeps its own regions,
// so that a metafile's region modes (and, or, exclusive or, difference) can be combined exactly.
// A device clips only by intersection; a combined region is handed to it whole, as the union of
// its rectangles.
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace kelvra::pictures {

// left, top, right, bottom; empty when right <= left or bottom <= top.
using ClipRect = std::array<double, 4>;

// Combines two regions by one of the region modes (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF). Each
// input is a list of rectangles that may overlap: an overlap counts once, or with evenOdd (the
// alternate fill rule of a path) a place is inside where an odd number of them cover it. The
// result is disjoint rectangles, bands from top to bottom. Empty (std::nullopt) when the edges of the two would
// make a grid of more than maxCells cells: the work grows with that grid, and a hostile file
// could ask for millions of edges.
std::optional<std::vector<ClipRect>> CombineRegions(const std::vector<ClipRect>& a, const std::vector<ClipRect>& b,
                                                    int mode, size_t maxCells,
                                                    bool evenOdd = false);

}  // namespace kelvra::pictures
