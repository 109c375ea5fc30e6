#pragma once
// Generated documents of one shape each, for measuring how conversion time grows with their size:
// ordinary documents whose structures (headers, bookmarks, references, styles, numbering, objects,
// tables) each grow with one number.
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::bench {

struct TGrowthShape {
  std::string_view Name;
  std::string_view Extension;  // of the generated file, with its dot
  std::string_view Unit;       // what the size counts
  int SmallSize;               // the smaller of the two measured sizes; the larger is ten times it
  std::string (*Make)(int size);
};

// Every shape, in the order --shape all runs them.
const std::vector<TGrowthShape>& GrowthShapes();
// The shape of that name; nullptr when there is none.
const TGrowthShape* FindGrowthShape(std::string_view name);

// A plain-text document of about pages Letter pages of prose lines.
std::string GeneratedText(int pages);

}  // namespace kelvra::bench
