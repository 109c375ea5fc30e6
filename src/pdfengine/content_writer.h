#pragma once
// The sink that turns paint items into a page's content stream. It keeps its own current font
// and fill colour and writes Tf and rg only when they change (the items carry stale values of
// earlier items, so the writer never trusts them to say what changed).
#include <optional>
#include <string>
#include <vector>

#include "pdfengine/font_table.h"
#include "pdfengine/paint_sink.h"

namespace kelvra::pdf {

// What the page (or form) a writer fills offers: the font a run is shown in, as a resource.
class TResourceRegistry {
 public:
  virtual ~TResourceRegistry() = default;
  virtual TFontUse UseFont(const TTextRunItem& run) = 0;
};

// Device pixels at the page's resolution to points, y flipped.
struct TPageGeometry {
  double XRes = 72;
  double YRes = 72;
  double HeightPt = 792;
  double X(double px) const { return px * 72.0 / XRes; }
  double Y(double py) const { return HeightPt - py * 72.0 / YRes; }
  double W(double px) const { return px * 72.0 / XRes; }
  double H(double py) const { return py * 72.0 / YRes; }
};

class TContentWriter final : public TPaintSink {
 public:
  TContentWriter(TResourceRegistry& resources, const TPageGeometry& geometry, bool stateKnown = true);

  void TextRun(const TTextRunItem& run) override;
  void Underline(const TUnderlineItem& u) override;
  void Border(const TBorderItem& b) override;
  void LineStart(const TLineStartItem& l) override;

  // The x offset in device pixels of the run's character `index` from the run's left edge.
  double OffsetPx(const TTextRunItem& run, size_t index);

  std::string& Content() { return out_; }
  const TPageGeometry& Geometry() const { return geometry_; }
  // Operators written by others (templates) go through here so the tracked state stays right.
  void AppendRaw(std::string_view ops) { out_ += ops; }
  // Whether runs that ask for it are clipped to their rectangles (on unless switched off).
  void SetTextClipping(bool on) { clipText_ = on; }

 private:
  void SetFill(TColor rgb);
  void FillRect(double left, double top, double right, double bottom);  // device pixels
  double FontSizePt(int32_t fontHeight, int32_t size, int32_t style) const;
  struct TRunFont {
    TFontUse Use;
    double SizePt;
  };
  TRunFont ResolveFont(const TTextRunItem& run);
  // Whether some of the run's glyphs, placed at `x` (points from its left edge), may show
  // outside its rectangle.
  bool InkLeavesRect(const TTextRunItem& run, const TRunFont& f, const std::vector<double>& x) const;
  // The pen positions the glyphs are placed at, in points from the run's left edge.
  std::vector<double> GlyphPositions(const TTextRunItem& run, const TRunFont& f) const;

  TResourceRegistry& resources_;
  TPageGeometry geometry_;
  std::string out_;
  std::optional<TColor> fill_;
  std::string font_;
  double fontSize_ = -1;
  bool clipText_ = true;
};

}  // namespace kelvra::pdf
