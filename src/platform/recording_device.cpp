/*
 * Implements the recording device: each override turns its arguments into text with the helpers
 * below, adds one line to Log through Record, and then passes the call on to TMeasuringDevice, so
 * the base device's state and measurements behave as usual. Calls reads the log back by call name.
 * Only GetTextMetrics, GetCharWidth, GetTextExtentPoint32, ExtTextOut and StretchBitmap return
 * false without reaching the base device when named in Failing. The other overrides log the line
 * and go on whatever Record answers.
 */
#include "platform/recording_device.h"

#include <cstdio>

namespace kelvra {
namespace {

std::string Num(int64_t v) { return std::to_string(v); }

std::string Pair(int64_t a, int64_t b) { return Num(a) + "," + Num(b); }

std::string RectText(const TRect& r) { return Num(r.Left) + "," + Num(r.Top) + "," + Num(r.Right) + "," + Num(r.Bottom); }

// Eight upper-case hex digits after a dollar sign, so 255 is logged as $000000FF.
std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%08X", v);
  return buffer;
}

// Bytes as written, quoted; bytes outside printable ASCII as \xNN.
std::string Quoted(const char* text, int32_t count) {
  // A null text or a count of zero or less gives an empty pair of quotes. Quotes and backslashes
  // are escaped too, so a logged string never holds a bare quote, and each byte stays one readable
  // token.
  std::string out = "\"";
  for (int32_t i = 0; text && i < count; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out + "\"";
}

// Points as x,y pairs separated by spaces, so {(1,2),(3,4)} becomes "1,2 3,4". A null array gives
// an empty string.
std::string PointsText(const TPoint* points, int32_t count) {
  std::string out;
  for (int32_t i = 0; points && i < count; ++i) out += (i ? " " : "") + Pair(points[i].X, points[i].Y);
  return out;
}

// The index is the enumerator's value, so this table follows the order of TBrushStyle.
const char* BrushStyleName(TBrushStyle s) {
  static const char* const names[] = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                      "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
  return names[static_cast<int>(s)];
}

// The index is the enumerator's value, so this table follows the order of TPenStyle.
const char* PenStyleName(TPenStyle s) {
  static const char* const names[] = {"psSolid", "psDash", "psDot", "psDashDot",
                                      "psDashDotDot", "psClear", "psInsideFrame"};
  return names[static_cast<int>(s)];
}

std::string BrushText(const TLogBrush& b) { return std::string(BrushStyleName(b.Style)) + " " + Hex(b.Color); }

}  // namespace

// The whole call name must match. After it the line must end or a space must follow, so
// Calls("Poly") finds neither "Polyline 1,2" nor "Polygon 1,2". Lines come back in the order they
// were logged, including any " -> fail" suffix.
std::vector<std::string> TRecordingDevice::Calls(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& line : Log)
    if (line.size() >= name.size() && line.compare(0, name.size(), name) == 0 &&
        (line.size() == name.size() || line[name.size()] == ' '))
      out.push_back(line);
  return out;
}

// The line is written even for a failing call, with " -> fail" added, so tests can see that the
// call was attempted. A call with no arguments is logged as its bare name.
bool TRecordingDevice::Record(const std::string& name, const std::string& arguments) {
  const bool fail = Failing.count(name) != 0;
  Log.push_back(arguments.empty() ? name : name + " " + arguments);
  if (fail) Log.back() += " -> fail";
  return fail;
}

// The result of Record is not used here, so the font is always passed on to the base device.
TLogFont TRecordingDevice::SelectFont(const TLogFont& f) {
  Record("SelectFont", "\"" + f.lfFaceName + "\" h=" + Num(f.lfHeight) + " w=" + Num(f.lfWeight) +
                           " i=" + Num(f.lfItalic) + " u=" + Num(f.lfUnderline) + " s=" + Num(f.lfStrikeOut) +
                           " cs=" + Num(f.lfCharSet));
  return TMeasuringDevice::SelectFont(f);
}

TLogPen TRecordingDevice::SelectPen(const TLogPen& p) {
  Record("SelectPen", std::string(PenStyleName(p.Style)) + " " + Num(p.Width) + " " + Hex(p.Color));
  return TMeasuringDevice::SelectPen(p);
}

TLogBrush TRecordingDevice::SelectBrush(const TLogBrush& b) {
  Record("SelectBrush", BrushText(b));
  return TMeasuringDevice::SelectBrush(b);
}

TColor TRecordingDevice::SetTextColor(TColor color) {
  Record("SetTextColor", Hex(color));
  return TMeasuringDevice::SetTextColor(color);
}

TColor TRecordingDevice::SetBkColor(TColor color) {
  Record("SetBkColor", Hex(color));
  return TMeasuringDevice::SetBkColor(color);
}

int TRecordingDevice::SetBkMode(int mode) {
  Record("SetBkMode", mode == TRANSPARENT ? "TRANSPARENT" : "OPAQUE");
  return TMeasuringDevice::SetBkMode(mode);
}

uint32_t TRecordingDevice::SetTextAlign(uint32_t align) {
  Record("SetTextAlign", Num(align));
  return TMeasuringDevice::SetTextAlign(align);
}

int32_t TRecordingDevice::SetTextCharacterExtra(int32_t extra) {
  Record("SetTextCharacterExtra", Num(extra));
  return TMeasuringDevice::SetTextCharacterExtra(extra);
}

// A failing GetTextMetrics leaves metric untouched and returns false, so callers take their
// fallback path.
bool TRecordingDevice::GetTextMetrics(TTextMetric& metric) {
  if (Record("GetTextMetrics", "")) return false;
  return TMeasuringDevice::GetTextMetrics(metric);
}

bool TRecordingDevice::GetCharWidth(uint32_t first, uint32_t last, int32_t* widths) {
  if (Record("GetCharWidth", Pair(first, last))) return false;
  return TMeasuringDevice::GetCharWidth(first, last, widths);
}

bool TRecordingDevice::GetTextExtentPoint32(const char* text, int32_t count, TSize& size) {
  if (Record("GetTextExtentPoint32", Quoted(text, count))) return false;
  return TMeasuringDevice::GetTextExtentPoint32(text, count, size);
}

bool TRecordingDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, const char* text,
                                  int32_t count, const int32_t* dx) {
  // With TA_UPDATECP in the alignment, the text is placed at the current position and x, y are
  // ignored. The log shows the current position so that it records where the text is drawn. The
  // base call still receives the original x, y.
  const TPoint at = (GetTextAlign() & TA_UPDATECP) ? GetCurrentPosition() : TPoint{x, y};
  std::string args = Pair(at.X, at.Y) + " opt=" + Num(options);
  if (rect) args += " rect=" + RectText(*rect);
  args += " " + Quoted(text, count);
  // Spacing is logged only when there is both an array and at least one character, as one value
  // per byte: "dx=5,5" for two bytes.
  if (dx && count > 0) {
    args += " dx=";
    for (int32_t i = 0; i < count; ++i) args += (i ? "," : "") + Num(dx[i]);
  }
  if (Record("ExtTextOut", args)) return false;
  return TMeasuringDevice::ExtTextOut(x, y, options, rect, text, count, dx);
}

bool TRecordingDevice::MoveToEx(int32_t x, int32_t y, TPoint* previous) {
  // Logged as "MoveTo" rather than "MoveToEx". The same goes for the four Set...Ex calls below, so
  // tests must search by the shorter names.
  Record("MoveTo", Pair(x, y));
  return TMeasuringDevice::MoveToEx(x, y, previous);
}

bool TRecordingDevice::LineTo(int32_t x, int32_t y) {
  Record("LineTo", Pair(x, y));
  return TMeasuringDevice::LineTo(x, y);
}

bool TRecordingDevice::Polyline(const TPoint* points, int32_t count) {
  Record("Polyline", PointsText(points, count));
  return TMeasuringDevice::Polyline(points, count);
}

bool TRecordingDevice::Polygon(const TPoint* points, int32_t count) {
  Record("Polygon", PointsText(points, count));
  return TMeasuringDevice::Polygon(points, count);
}

bool TRecordingDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Record("Rectangle", RectText({left, top, right, bottom}));
  return TMeasuringDevice::Rectangle(left, top, right, bottom);
}

bool TRecordingDevice::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                 int32_t height) {
  Record("RoundRect", RectText({left, top, right, bottom}) + " " + Pair(width, height));
  return TMeasuringDevice::RoundRect(left, top, right, bottom, width, height);
}

bool TRecordingDevice::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Record("Ellipse", RectText({left, top, right, bottom}));
  return TMeasuringDevice::Ellipse(left, top, right, bottom);
}

bool TRecordingDevice::FillRect(const TRect& rect, const TLogBrush& brush) {
  Record("FillRect", RectText(rect) + " " + BrushText(brush));
  return TMeasuringDevice::FillRect(rect, brush);
}

bool TRecordingDevice::StretchBitmap(const TRect& dest, const TRect& source, const TDeviceBitmap& bitmap,
                                     uint32_t rop) {
  // The rop is logged in the same dollar-hex form as colours. A failing StretchBitmap draws
  // nothing.
  if (Record("StretchBitmap", RectText(dest) + " from " + RectText(source) + " of " +
                                  Pair(bitmap.Width, bitmap.Height) + " rop=" + Hex(rop)))
    return false;
  return TMeasuringDevice::StretchBitmap(dest, source, bitmap, rop);
}

int TRecordingDevice::SaveDC() {
  // The base call comes first because the saved level it returns is what gets logged. A test can
  // then pair it with the RestoreDC line that uses the same number.
  const int level = TMeasuringDevice::SaveDC();
  Record("SaveDC", Num(level));
  return level;
}

bool TRecordingDevice::RestoreDC(int saved) {
  Record("RestoreDC", Num(saved));
  return TMeasuringDevice::RestoreDC(saved);
}

int TRecordingDevice::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Record("IntersectClipRect", RectText({left, top, right, bottom}));
  return TMeasuringDevice::IntersectClipRect(left, top, right, bottom);
}

int TRecordingDevice::SelectClipRect(const TRect* rect) {
  // A null rect is logged as "none".
  Record("SelectClipRect", rect ? RectText(*rect) : "none");
  return TMeasuringDevice::SelectClipRect(rect);
}

int TRecordingDevice::SetMapMode(int mode) {
  Record("SetMapMode", Num(mode));
  return TMeasuringDevice::SetMapMode(mode);
}

bool TRecordingDevice::SetWindowExtEx(int32_t x, int32_t y, TSize* previous) {
  Record("SetWindowExt", Pair(x, y));
  return TMeasuringDevice::SetWindowExtEx(x, y, previous);
}

bool TRecordingDevice::SetViewportExtEx(int32_t x, int32_t y, TSize* previous) {
  Record("SetViewportExt", Pair(x, y));
  return TMeasuringDevice::SetViewportExtEx(x, y, previous);
}

bool TRecordingDevice::SetWindowOrgEx(int32_t x, int32_t y, TPoint* previous) {
  Record("SetWindowOrg", Pair(x, y));
  return TMeasuringDevice::SetWindowOrgEx(x, y, previous);
}

bool TRecordingDevice::SetViewportOrgEx(int32_t x, int32_t y, TPoint* previous) {
  Record("SetViewportOrg", Pair(x, y));
  return TMeasuringDevice::SetViewportOrgEx(x, y, previous);
}

}  // namespace kelvra
