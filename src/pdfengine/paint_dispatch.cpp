#include "pdfengine/paint_sink.h"

#include <cstring>

namespace kelvra::pdf {
namespace {

// Runs never come longer than this from the painter; the cap keeps a corrupt count harmless.
constexpr int32_t kMaxRunChars = 1 << 20;
// No picture's data is larger; a size beyond it is a corrupt item.
constexpr int32_t kMaxRawData = 1 << 30;

TColor SolidOrNone(int32_t color) {
  if (color == clWindow) return clNone;
  if ((color & 0xFF000000) == 0) return color;
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) return ColorToRGB(color) & 0xFFFFFF;
  return clNone;
}

// Text and border colours: RGB or a system colour; anything else draws black.
TColor SolidOrBlack(int32_t color) {
  if ((color & 0xFF000000) == 0) return color;
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) return ColorToRGB(color) & 0xFFFFFF;
  return clBlack;
}

std::string_view BoundedText(const uint8_t* text, size_t limit) {
  if (!text) return {};
  const void* end = std::memchr(text, 0, limit);
  size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - text) : limit;
  return {reinterpret_cast<const char*>(text), n};
}

}  // namespace

void TPaintDispatch::Dispatch(TPaintSink& sink, const TPaintItem& item, const TWPPDFRect* rect,
                              const char* chars, int32_t count, const int32_t* advances) {
  TWPPDFRect r = rect ? *rect : TWPPDFRect{};
  if (!chars || count < 0) count = 0;
  if (count > kMaxRunChars) count = kMaxRunChars;
  int kind = item.Kind;
  switch (kind) {
    case pikTextRun: {
      TTextRunItem run;
      run.Rect = r;
      run.BaselineY = item.TextY;
      run.Chars = std::string_view(chars ? chars : "", static_cast<size_t>(count));
      run.FirstChar = item.FirstChar;
      if (advances) {
        run.Advances = std::span<const int32_t>(advances, static_cast<size_t>(count));
      } else if (item.Tag == PaintItemTagWidths && item.RawData) {
        run.Advances = std::span<const int32_t>(static_cast<const int32_t*>(item.RawData), static_cast<size_t>(count));
      }
      run.TextBox = item.Options == pioTextBox;
      // Text runs are output clipped (4 and 6), and so are texts put into a box.
      run.Clipped = (item.Options & pioClipped) != 0;
      run.DrawsNoGlyph = !run.TextBox && item.TabOrPositioned == 1;
      size_t nameLength = strnlen(item.FontName, PaintItemFontNameSize);
      run.FontName = std::string_view(item.FontName, nameLength);
      // Character sets are byte values; anything else is treated as the default set.
      run.Charset = item.Charset >= 0 && item.Charset <= 255 ? item.Charset : 1;
      run.Style = item.Style;
      run.FontHeight = item.FontHeight;
      run.Size = item.Size;
      run.Color = SolidOrBlack(item.TextColor);
      run.Background = SolidOrNone(item.BackColor);
      lastFontHeight_ = run.FontHeight;
      lastSize_ = run.Size;
      lastColor_ = run.Color;
      sink.TextRun(run);
      break;
    }
    case pikUnderline: {
      TUnderlineItem u;
      u.Rect = r;
      u.Y = item.TextY;
      u.FontHeight = lastFontHeight_;
      u.Size = lastSize_;
      u.Color = lastColor_;
      sink.Underline(u);
      break;
    }
    case pikBorderTop:
    case pikBorderLeft:
    case pikBorderBottom:
    case pikBorderRight: {
      TBorderItem b;
      b.Kind = static_cast<TPaintItemKind>(kind);
      b.Rect = r;
      b.Y = item.Y;
      b.Length = item.BorderLength;
      b.Width = item.BorderWidth;
      b.Color = SolidOrBlack(item.BorderColor);
      // The inner piece of a double border comes right after its outer piece.
      b.Inner = lastKind_ == kind && lastLine_ == item.Line;
      sink.Border(b);
      // A third piece of the same side would be a new outer piece.
      if (b.Inner) {
        lastKind_ = -1;
        return;
      }
      break;
    }
    case pikLineStart: {
      TLineStartItem l;
      l.Rect = r;
      l.BaselineY = item.TextY;
      l.Shading = SolidOrNone(item.BackColor);
      l.LineText = BoundedText(item.LineText, 1 << 16);
      l.InHeaderFooter = item.InHeaderFooter != 0;
      l.Paragraph = item.Paragraph;
      sink.LineStart(l);
      break;
    }
    case pikLineEnd:
      sink.LineEnd(TLineEndItem{r});
      break;
    case pikObject: {
      TObjectItem o;
      o.Rect = r;
      o.Positioned = item.TabOrPositioned == 1;
      o.BitmapHandle = item.BitmapHandle;
      if (item.Tag == PaintItemTagRawData && item.RawData && item.RawSize > 0 && item.RawSize <= kMaxRawData)
        o.RawData = std::string_view(static_cast<const char*>(item.RawData), static_cast<size_t>(item.RawSize));
      o.NaturalWidth = item.ObjectWidth;
      o.NaturalHeight = item.ObjectHeight;
      sink.Object(o);
      break;
    }
    default:
      break;  // unknown kinds are ignored
  }
  lastKind_ = kind;
  lastLine_ = item.Line;
}

}  // namespace kelvra::pdf
