// The raw paint item decoded once per call and dispatched by kind: stale fields of other kinds
// never leak into an item, and what a kind leaves to the library (the inner piece of a double
// border, the underline's colour) is worked out from the items before it.
#include <gtest/gtest.h>

#include <sstream>

#include "engine_driver.h"

namespace kelvra::test {
namespace {

// One line per item, for comparing whole sequences.
class TTraceSink final : public pdf::TPaintSink {
 public:
  void TextRun(const pdf::TTextRunItem& r) override {
    Out << "text '" << r.Chars << "' font " << r.FontName << " h" << r.FontHeight << " color " << r.Color
        << " back " << r.Background << " adv " << r.Advances.size() << (r.DrawsNoGlyph ? " tab" : "")
        << (r.TextBox ? " box" : "") << "\n";
  }
  void Underline(const pdf::TUnderlineItem& u) override { Out << "underline y" << u.Y << " color " << u.Color << "\n"; }
  void Border(const pdf::TBorderItem& b) override {
    Out << "border " << int{b.Kind} << " y" << b.Y << " len " << b.Length << " w" << b.Width
        << (b.Inner ? " inner" : "") << "\n";
  }
  void LineStart(const pdf::TLineStartItem& l) override {
    Out << "line '" << l.LineText << "' shading " << l.Shading << "\n";
  }
  void LineEnd(const pdf::TLineEndItem&) override { Out << "line end\n"; }
  void Object(const pdf::TObjectItem& o) override { Out << "object" << (o.Positioned ? " positioned" : "") << "\n"; }
  std::ostringstream Out;
};

TEST(PaintDispatch, DecodesEachKindFromItsOwnFields) {
  TEngineDriver d;
  TTraceSink trace;
  d.Instance().SetTraceSink(&trace);
  int line1 = 0, line2 = 0;
  d.LineStart({0, 0, 100, 20}, 16, static_cast<int32_t>(0xFF000005), "Hello\tthere", &line1);
  d.Text(0, 16, "Hello", "Arial", 16, {8, 8, 4, 4, 8}, 0, 0x0000FF, 0, 0x00FF00);
  d.Underline(18, {0, 0, 32, 20});
  d.Text(32, 16, "\t", "Arial", 16, {}, 0, 0, 0, PaintItemNoColor, true);
  // Two pieces of one side on one line: outer then inner; the next line starts afresh.
  d.Border(pikBorderLeft, {0, 0, 100, 20}, 0, 20, 1, 0, &line1);
  d.Border(pikBorderLeft, {0, 0, 100, 20}, 0, 20, 1, 0, &line1);
  d.Border(pikBorderLeft, {0, 20, 100, 40}, 20, 20, 1, 0, &line2);
  // The painter's widths through RawData when no advances come with the call.
  int32_t widths[3] = {5, 5, 5};
  d.Item().Tag = PaintItemTagWidths;
  d.Item().RawData = widths;
  d.Item().Options = pioTextBox;
  d.Item().Kind = pikTextRun;
  TWPPDFRect r{0, 0, 15, 20};
  _WPPDF_WPTEXEC(d.Handle(), &d.Item(), &r, "1.\t", 3, nullptr);
  d.Item().Kind = pikLineEnd;
  _WPPDF_WPTEXEC(d.Handle(), &d.Item(), &r, nullptr, 0, nullptr);
  d.Item().Kind = pikObject;
  d.Item().TabOrPositioned = 1;
  _WPPDF_WPTEXEC(d.Handle(), &d.Item(), &r, nullptr, 0, nullptr);
  d.Item().Kind = 99;  // unknown kinds are ignored
  _WPPDF_WPTEXEC(d.Handle(), &d.Item(), &r, nullptr, 0, nullptr);

  EXPECT_EQ(trace.Out.str(),
            "line 'Hello\tthere' shading 536870911\n"
            "text 'Hello' font Arial h16 color 255 back 65280 adv 5\n"
            "underline y18 color 255\n"
            "text '\t' font Arial h16 color 0 back 536870911 adv 0 tab\n"
            "border 4 y0 len 20 w1\n"
            "border 4 y0 len 20 w1 inner\n"
            "border 4 y20 len 20 w1\n"
            "text '1.\t' font Arial h16 color 0 back 536870911 adv 3 box\n"
            "line end\n"
            "object positioned\n");
}

}  // namespace
}  // namespace kelvra::test
