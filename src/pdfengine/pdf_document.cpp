/*
 * Builds one PDF file from paint items, page records and action records. The constructor sets up
 * the optional encryption, the output (a file or a memory buffer) and the writer, and reserves the
 * catalog and page tree objects. Pages and templates are surfaces, each with a content writer and
 * its own resources; paint items arrive through the TPaintSink members and go to the open template
 * if there is one, else to the open page and its thumbnail. Outline titles are gathered from the
 * text runs of the line that follows a level entry. Finish writes fonts, page tree, info, catalog,
 * navigation and trailer, and Save or MemoryData then hand out the result.
 */
#include "pdfengine/pdf_document.h"

#include <algorithm>
#include <string.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "pdfengine/code_pages.h"
#include "pdfengine/pdf_syntax.h"
#include "pdfengine/web_addresses.h"
#include "platform/exceptions.h"
#include "platform/display_list.h"
#include "platform/handle_table.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/jpeg_image.h"

namespace kelvra::pdf {
namespace {

// Readers accept pages from 3 to 14400 points a side.
double ClampPageSide(double pt, double fallback) {
  // The negated test sends zero, negative and NaN sizes to the fallback. Anything else is clamped,
  // so 2 becomes 3 and 20000 becomes 14400.
  if (!(pt > 0)) return fallback;
  return std::clamp(pt, 3.0, 14400.0);
}

std::string RecordText(const char (&text)[WPPDFActionTextSize]) {
  // Stops at the first NUL and never reads past WPPDFActionTextSize - 1 bytes, so a record text
  // that fills the whole array loses its last byte.
  return std::string(text, strnlen(text, WPPDFActionTextSize - 1));
}

bool IsPdfDate(const std::string& s) {
  // Accepts only "D:" followed by 4 to 14 digits, giving a total length of 6 to 16. A date with a
  // time zone suffix such as a trailing Z fails the digit check, and DateOrNow then replaces it
  // with the current time.
  if (s.size() < 6 || s.compare(0, 2, "D:") != 0) return false;
  return std::all_of(s.begin() + 2, s.end(), [](char c) { return c >= '0' && c <= '9'; }) && s.size() <= 16;
}

}  // namespace

// ---- Resources

TFontUse TPdfDocument::TResources::UseFont(const TTextRunItem& run) {
  // The font table picks the font object; the resources only record name to object for Dictionary,
  // and emplace keeps the first object seen under a name.
  TFontUse use = doc_.fonts_->Use(run);
  fonts_.emplace(use.Name, use.Object);
  return use;
}

std::string TPdfDocument::TResources::UseImage(const TDeviceBitmap& bitmap) {
  const TImageUse use = doc_.images_->Device(bitmap);
  // No image object means nothing is listed and the caller gets an empty name.
  if (!use.Object) return {};
  // The name comes from the object number, so repeated uses of one image on a surface share one
  // /XObject entry.
  std::string name = "Im" + Int(use.Object);
  XObjects[name] = use.Object;
  return name;
}

std::string TPdfDocument::TResources::Dictionary() const {
  // The image procedure sets are named only when the surface has XObjects, whether they were added
  // through UseImage or directly by PlaceImage, PlaceTemplate or DrawMetafile.
  std::string d = XObjects.empty() ? "<< /ProcSet [/PDF /Text]" : "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
  if (!fonts_.empty()) {
    d += " /Font <<";
    for (auto& [name, obj] : fonts_) d += " " + Name(name) + " " + Int(obj) + " 0 R";
    d += " >>";
  }
  if (!XObjects.empty()) {
    d += " /XObject <<";
    for (auto& [name, obj] : XObjects) d += " " + Name(name) + " " + Int(obj) + " 0 R";
    d += " >>";
  }
  return d + " >>";
}

// ---- Document

TPdfDocument::TPdfDocument(TDocumentSettings& settings, const std::string& fileName, TRandomSource& random,
                           TClock& clock)
    : settings_(settings), random_(random), clock_(clock), fileName_(fileName) {
  // The passwords are needed only to make the keys; no copy of them outlives this constructor.
  auto wipe = [](std::string& p) {
    if (!p.empty()) explicit_bzero(p.data(), p.size());
    p.clear();
  };
  // The destructor runs on every way out of the constructor, including an exception from the
  // security or file setup, so the passwords are wiped even when construction fails.
  struct TWipe {
    std::function<void()> f;
    ~TWipe() { f(); }
  } wipeAll{[&] {
    // Both the caller's settings and settings_ are wiped, so whichever of them still holds the
    // passwords is cleared.
    wipe(settings.UserPassword);
    wipe(settings.OwnerPassword);
    wipe(settings_.UserPassword);
    wipe(settings_.OwnerPassword);
  }};
  // The security object must exist before SetCrypt below; without encryption security_ stays null
  // and SetCrypt gets null.
  if (settings_.Encryption & wpEncryptFile) {
    security_ = std::make_unique<TStandardSecurity>(settings_.UserPassword, settings_.OwnerPassword,
                                                    settings_.Encryption, random_);
  }
  // With a file name the output goes to that file through its descriptor; without one it collects
  // in a buffer, and Save and MemoryData tell the two cases apart by whether file_ is null.
  if (!fileName.empty()) {
    file_ = std::make_unique<TOutputFile>(fileName, random_);
    sink_ = std::make_unique<TPlFile>("output file", file_->Fd());
  } else {
    sink_ = std::make_unique<TPlBuffer>("output memory");
  }
  writer_ = std::make_unique<TPdfWriter>(*sink_);
  writer_->SetFilters(settings_.Compression, settings_.Encoding);
  // AES-256 (revision 6) is a PDF 2.0 feature; everything else is plain 1.7.
  writer_->Header(security_ ? "2.0" : "1.7");
  writer_->SetCrypt(security_.get());
  // Catalog and page tree numbers are reserved up front so every page dictionary can name its
  // /Parent before Finish writes the tree.
  catalog_ = writer_->Reserve();
  pageTree_ = writer_->Reserve();
  fonts_ = std::make_unique<TFontTable>(*writer_, settings_.FontMode, settings_.ExcludedFonts);
  images_ = std::make_unique<TImageTable>(*writer_, settings_.Images);
}

TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::SetPageRecord(const TWPPDFPageRecord& record) {
  pageRecord_ = record;
  havePageRecord_ = true;
}

TPageGeometry TPdfDocument::PendingGeometry(double* widthPt) const {
  TPageGeometry g;
  // A missing or non-positive resolution means 72 pixels per inch, and values are capped at
  // 100000. Example: Width 1700 at XRes 200 gives 1700 * 72 / 200 = 612 points.
  g.XRes = pageRecord_.XRes > 0 ? std::min(pageRecord_.XRes, 100000) : 72;
  g.YRes = pageRecord_.YRes > 0 ? std::min(pageRecord_.YRes, 100000) : 72;
  double w = havePageRecord_ ? pageRecord_.Width * 72.0 / g.XRes : 0;
  double h = havePageRecord_ ? pageRecord_.Height * 72.0 / g.YRes : 0;
  // Without a usable size the page is US Letter.
  *widthPt = ClampPageSide(w, 612);
  g.HeightPt = ClampPageSide(h, 792);
  return g;
}

void TPdfDocument::StartPage() {
  if (finished_) return;
  // Only one page is open at a time; starting a new one writes the old one out first.
  if (page_) EndPage();
  auto page = std::make_unique<TSurface>();
  TPageGeometry g = PendingGeometry(&page->WidthPt);
  page->HeightPt = g.HeightPt;
  page->Object = writer_->Reserve();
  page->Resources = std::make_unique<TResources>(*this);
  page->Content = std::make_unique<TContentWriter>(*page->Resources, g);
  page->Content->SetTextClipping(settings_.ClipText);
  if (havePageRecord_ && pageRecord_.CreateThumbnail) {
    try {
      // The thumbnail is sized in device pixels of the page: a 612 point wide page at XRes 144
      // gives 1224 pixels.
      page->Thumbnail = std::make_unique<TThumbnail>(page->WidthPt * g.XRes / 72, page->HeightPt * g.YRes / 72,
                                                     static_cast<int32_t>(g.XRes), static_cast<int32_t>(g.YRes));
    } catch (const std::exception&) {
      page->Thumbnail.reset();  // the page goes without one
    }
  }
  page_ = std::move(page);
}

void TPdfDocument::EndPage() {
  if (!page_) return;
  std::unique_ptr<TSurface> page = std::move(page_);
  // The number is 1-based and is used only in the stream labels.
  int number = static_cast<int>(pages_.size()) + 1;
  int content = writer_->Reserve();
  writer_->Stream(content, "", page->Content->Content(), "page " + Int(number) + " content");
  std::string annots;
  // Each annotation becomes its own object, referred to from /Annots in the order the links were
  // added.
  for (const std::string& annot : page->Annotations) {
    int obj = writer_->Reserve();
    writer_->Object(obj, annot);
    annots += (annots.empty() ? "" : " ") + Int(obj) + " 0 R";
  }
  std::string dict = "<< /Type /Page /Parent " + Int(pageTree_) + " 0 R /MediaBox [0 0 " + Num(page->WidthPt) + " " +
                     Num(page->HeightPt) + "] /Resources " + page->Resources->Dictionary() + " /Contents " +
                     Int(content) + " 0 R";
  if (!annots.empty()) dict += " /Annots [" + annots + "]";
  if (page->Thumbnail) {
    TBitmap thumb;
    page->Thumbnail->Pixels(thumb);
    const int obj = writer_->Reserve();
    const auto& bits = thumb.Bits();
    // The thumbnail pixels are written as raw 8-bit RGB samples, Flate compressed, and referred to
    // by /Thumb.
    writer_->Stream(obj, " /Width " + Int(thumb.Width()) + " /Height " + Int(thumb.Height()) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()),
                    "page " + Int(number) + " thumbnail", TCompression::Flate, {});
    dict += " /Thumb " + Int(obj) + " 0 R";
  }
  dict += " >>";
  // A level entry waiting for its line stays where it was made.
  pendingOutline_ = -1;
  // Ends title collection for the page's last line, before the page object is written.
  FlushTitleLine();
  writer_->Object(page->Object, dict);
  pages_.push_back(page->Object);
}

void TPdfDocument::StartTemplate(const TWPPDFActionRecord& record) {
  if (finished_) return;
  // Templates do not nest: a new one closes the open one first.
  if (template_) EndTemplate();
  double unusedWidth;
  TPageGeometry g = PendingGeometry(&unusedWidth);
  auto t = std::make_unique<TSurface>();
  t->Name = RecordText(record.Text1);
  // The record's width and height are device pixels of the pending page geometry; negative results
  // become 0, and PlaceTemplate ignores such templates.
  t->WidthPt = std::max(0.0, g.W(record.Width));
  t->HeightPt = std::max(0.0, g.H(record.Height));
  // The template's own height replaces the page height, so y positions inside it are flipped
  // against the template's box.
  g.HeightPt = t->HeightPt;
  t->Object = writer_->Reserve();
  t->Resources = std::make_unique<TResources>(*this);
  t->Content = std::make_unique<TContentWriter>(*t->Resources, g, false);
  t->Content->SetTextClipping(settings_.ClipText);
  template_ = std::move(t);
}

void TPdfDocument::EndTemplate() {
  if (!template_) return;
  std::unique_ptr<TSurface> t = std::move(template_);
  std::string dict = " /Type /XObject /Subtype /Form /BBox [0 0 " + Num(t->WidthPt) + " " + Num(t->HeightPt) +
                     "] /Resources " + t->Resources->Dictionary();
  writer_->Stream(t->Object, dict, t->Content->Content(), "template " + t->Name);
  TPlacedTemplate placed;
  // The resource name comes from the number of distinct template names so far, plus 1.
  placed.Resource = "T" + Int(static_cast<int64_t>(templates_.size()) + 1);
  placed.Object = t->Object;
  placed.WidthPt = t->WidthPt;
  placed.HeightPt = t->HeightPt;
  templates_[t->Name] = placed;  // a later template of the same name replaces the earlier
}

void TPdfDocument::PlaceTemplate(const TWPPDFActionRecord& record) {
  auto it = templates_.find(RecordText(record.Text1));
  // Placing goes into the open template if there is one, else into the open page; resources always
  // belongs to the same surface as target.
  TContentWriter* target = template_ ? template_->Content.get() : page_ ? page_->Content.get() : nullptr;
  TResources* resources = template_ ? template_->Resources.get() : page_ ? page_->Resources.get() : nullptr;
  // Unknown names, no open surface and zero-sized templates are skipped, which also keeps the
  // scale divisions below from dividing by zero.
  if (it == templates_.end() || !target || it->second.WidthPt <= 0 || it->second.HeightPt <= 0) return;
  const TPlacedTemplate& t = it->second;
  const TPageGeometry& g = target->Geometry();
  // A positive record size stretches the template to it; otherwise it keeps its own size, a scale
  // of 1.
  double w = record.Width > 0 ? g.W(record.Width) : t.WidthPt;
  double h = record.Height > 0 ? g.H(record.Height) : t.HeightPt;
  resources->XObjects[t.Resource] = t.Object;
  // The record's position is the top left corner, so the PDF origin is the device y minus the
  // height, because PDF y grows upwards.
  std::string ops = "q " + Num(w / t.WidthPt, 5) + " 0 0 " + Num(h / t.HeightPt, 5) + " " + Num(g.X(record.X)) + " " +
                    Num(g.Y(record.Y) - h) + " cm " + Name(t.Resource) + " Do Q\n";
  target->AppendRaw(ops);
}

TPaintSink* TPdfDocument::Sink() {
  // The document itself is the sink, but only while a page or template is open and Finish has not
  // run.
  if (finished_ || (!template_ && !page_)) return nullptr;
  return this;
}

template <class F>
void TPdfDocument::ToThumbnail(F&& draw) {
  // Thumbnails exist only for pages, and nothing drawn into an open template reaches them.
  if (!page_ || template_ || !page_->Thumbnail) return;
  try {
    draw(*page_->Thumbnail);
  } catch (const std::exception&) {
    // A failure while drawing drops the thumbnail for the rest of the page, and the page is
    // written without one.
    page_->Thumbnail.reset();
  }
}

TPdfDocument::TResources* TPdfDocument::TargetResources() {
  if (template_) return template_->Resources.get();
  if (page_) return page_->Resources.get();
  return nullptr;
}

void TPdfDocument::PlaceImage(const TImageUse& image, const TWPPDFRect& rect) {
  TContentWriter* target = Target();
  if (!target || !image.Object) return;
  // Reversed rectangles are put in order, and an empty area places nothing.
  const double left = std::min(rect.Left, rect.Right), right = std::max(rect.Left, rect.Right);
  const double top = std::min(rect.Top, rect.Bottom), bottom = std::max(rect.Top, rect.Bottom);
  if (right <= left || bottom <= top) return;
  // Same name scheme as UseImage, so a picture used twice on one surface has one resource entry.
  const std::string name = "Im" + Int(image.Object);
  TargetResources()->XObjects[name] = image.Object;
  const TPageGeometry& g = target->Geometry();
  // The cm matrix scales the unit image square to the rectangle's size in points and moves it to
  // the bottom left corner.
  target->AppendRaw("q " + Num(g.W(right - left)) + " 0 0 " + Num(g.H(bottom - top)) + " " + Num(g.X(left)) + " " +
                    Num(g.Y(bottom)) + " cm " + Name(name) + " Do Q\n");
}

void TPdfDocument::Object(const TObjectItem& o) {
  if (!Target()) return;
  // JPEG data goes in as it is; without it (or when it cannot be read) the item's bitmap is used.
  TImageUse image;
  // The first two bytes 0xFF 0xD8 are the JPEG start marker; more than two bytes are required
  // before the data is given to the image table.
  if (o.RawData.size() > 2 && static_cast<uint8_t>(o.RawData[0]) == 0xFF && static_cast<uint8_t>(o.RawData[1]) == 0xD8)
    image = images_->Jpeg(o.RawData);
  std::shared_ptr<const TBitmap> bitmap;
  if (o.BitmapHandle != 0) bitmap = THandleTable::Find<TBitmap>(o.BitmapHandle, THandleKind::Bitmap);
  // The bitmap is used only when no JPEG image object came out of the raw data.
  if (!image.Object && bitmap) image = images_->Picture(bitmap);
  PlaceImage(image, o.Rect);
  // With no image object, PlaceImage has already done nothing and the thumbnail is skipped as
  // well.
  if (!image.Object) return;
  // The thumbnail draws the item's bitmap, or the JPEG data decoded only at its own small size,
  // once for every use of the picture (a frame too large to decode draws nothing).
  ToThumbnail([&](TThumbnail& t) {
    if (bitmap) {
      t.Picture(*bitmap, o.Rect);
    } else if (const auto reduced =
                   images_->ReducedJpeg(image, o.RawData, t.JpegStep(image.Width, image.Height, o.Rect))) {
      t.Picture(*reduced, o.Rect);
    }
  });
}

void TPdfDocument::DrawMetafile(int32_t handle, const TWPPDFActionRecord& record) {
  TContentWriter* target = Target();
  if (!target) return;
  // A handle that is not a display list draws nothing.
  std::shared_ptr<const TDisplayList> list = THandleTable::Find<TDisplayList>(handle, THandleKind::DisplayList);
  if (!list) return;
  const TPageGeometry& page = target->Geometry();
  // The surface's own device units: the record's resolution, else the list's.
  TDeviceSpec spec;
  spec.Technology = DT_METAFILE;
  // Resolutions are clamped to 1 to 100000 so the pixel sizes below stay finite and non-zero.
  spec.XPixelsPerInch = std::clamp(record.XRes > 0 ? record.XRes : list->XPixelsPerInch, 1, 100000);
  spec.YPixelsPerInch = std::clamp(record.YRes > 0 ? record.YRes : list->YPixelsPerInch, 1, 100000);
  // Its size: the list's frame, else the page (or template) it goes on.
  const double pageWidthPt = template_ ? template_->WidthPt : page_->WidthPt;
  // The frame is in hundredths of a millimetre, 2540 to the inch: an MMWidth of 21590 gives 612
  // points.
  const double widthPt = list->MMWidth > 0 ? list->MMWidth * 72.0 / 2540 : pageWidthPt;
  const double heightPt = list->MMHeight > 0 ? list->MMHeight * 72.0 / 2540 : page.HeightPt;
  if (!(widthPt > 0) || !(heightPt > 0)) return;
  // Pixel sizes are capped at 1e8 so the conversion to int32_t cannot overflow.
  spec.Width = static_cast<int32_t>(std::min(1e8, widthPt * spec.XPixelsPerInch / 72));
  spec.Height = static_cast<int32_t>(std::min(1e8, heightPt * spec.YPixelsPerInch / 72));
  TPageGeometry g;
  g.XRes = spec.XPixelsPerInch;
  g.YRes = spec.YPixelsPerInch;
  g.HeightPt = heightPt;
  // The form gets its own resources, separate from the surface's, and they are written into the
  // form's own dictionary.
  TResources resources(*this);
  TPdfVectorDevice device(spec, g, resources);
  list->Play(device);
  const std::string& content = device.Finish();
  // A list that produced no content adds no form and no resource.
  if (content.empty()) return;
  const int form = writer_->Reserve();
  writer_->Stream(form, " /Type /XObject /Subtype /Form /BBox [0 0 " + Num(widthPt) + " " + Num(heightPt) +
                            "] /Resources " + resources.Dictionary(),
                  content, "metafile " + Int(form));
  // forms_ is counted across the whole document, so each form gets a name of its own.
  const std::string name = "Fm" + Int(++forms_);
  TargetResources()->XObjects[name] = form;
  // Placed with its top left corner at the record's position, stretched to its size if given.
  const double sx = record.Width > 0 ? page.W(record.Width) / widthPt : 1;
  const double sy = record.Height > 0 ? page.H(record.Height) / heightPt : 1;
  // As with templates, the record's y is the top edge, so the form is moved down by its scaled
  // height.
  target->AppendRaw("q " + Num(sx, 5) + " 0 0 " + Num(sy, 5) + " " + Num(page.X(record.X)) + " " +
                    Num(page.Y(record.Y) - heightPt * sy) + " cm " + Name(name) + " Do Q\n");
  ToThumbnail([&](TThumbnail& t) { t.Metafile(*list, record.X, record.Y, sx, sy); });
}

// The open template takes precedence over the open page.
TContentWriter* TPdfDocument::Target() {
  if (template_) return template_->Content.get();
  if (page_) return page_->Content.get();
  return nullptr;
}

void TPdfDocument::TextRun(const TTextRunItem& run) {
  TContentWriter* target = Target();
  if (!target) return;
  // Title text is collected only while the current line belongs to an outline entry's paragraph;
  // tab runs draw nothing and are left out.
  if (title_.InParagraph && !run.DrawsNoGlyph) {
    // Symbol fonts are marked -2, and FlushTitleLine leaves their characters out of the title.
    const int16_t charset = run.Charset == SYMBOL_CHARSET || TFontResolver::IsSymbolFaceName(std::string(run.FontName))
                                ? -2
                                : static_cast<int16_t>(run.Charset);
    if (run.TextBox) {
      // The number text comes before the first run of the paragraph's first line.
      if (title_.FirstLine && !title_.SawRun && charset != -2) {
        const TCodePageTable cp = CodePageToUnicode(CodePageOfCharset(charset));
        for (unsigned char c : run.Chars)
          if (c >= 32 && cp[c]) title_.Number += cp[c];
      }
    } else {
      title_.SawRun = true;
      // A normal run marks the line positions it covers with its character set, starting at
      // FirstChar and never past the line's length.
      const size_t from = static_cast<size_t>(std::max(0, run.FirstChar));
      const size_t to = std::min(title_.LineCharsets.size(), from + run.Chars.size());
      for (size_t i = from; i < to; ++i) title_.LineCharsets[i] = charset;
    }
  }
  target->TextRun(run);
  ToThumbnail([&](TThumbnail& t) { t.TextRun(run); });
  // Links are found only on pages, never in templates, and tab runs are skipped.
  if (!settings_.AutoLinks || template_ || run.DrawsNoGlyph) return;
  for (const TWebAddress& a : FindWebAddresses(run.Chars)) {
    // The web address's character offsets are turned into pixels within the run, so the link
    // rectangle covers just the address.
    double left = run.Rect.Left + target->OffsetPx(run, a.Begin);
    double right = run.Rect.Left + target->OffsetPx(run, a.End);
    AddLinkRect(left, run.Rect.Top, right, run.Rect.Bottom, a.Uri);
  }
}

void TPdfDocument::Underline(const TUnderlineItem& u) {
  // The thumbnail is drawn even without a target; ToThumbnail checks for an open page on its own.
  if (TContentWriter* target = Target()) target->Underline(u);
  ToThumbnail([&](TThumbnail& t) { t.Underline(u); });
}

void TPdfDocument::Border(const TBorderItem& b) {
  if (TContentWriter* target = Target()) target->Border(b);
  ToThumbnail([&](TThumbnail& t) { t.Border(b); });
}

void TPdfDocument::LineStart(const TLineStartItem& l) {
  TContentWriter* target = Target();
  if (!target) return;
  target->LineStart(l);
  ToThumbnail([&](TThumbnail& t) { t.LineStart(l); });
  // The previous line's title text is closed before this line decides whether to start or continue
  // collecting.
  FlushTitleLine();
  // A level entry waiting for its line takes this line's page and top left corner, and title
  // collection starts afresh with this line's paragraph.
  if (pendingOutline_ >= 0 && page_ && !template_) {
    TOutlineEntry& e = outlines_[static_cast<size_t>(pendingOutline_)];
    e.Page = page_->Object;
    e.X = target->Geometry().X(l.Rect.Left);
    e.Y = target->Geometry().Y(l.Rect.Top);
    e.HasPosition = true;
    title_ = {};
    title_.Entry = pendingOutline_;
    title_.Paragraph = l.Paragraph;
    title_.FirstLine = true;
    title_.InParagraph = true;
    pendingOutline_ = -1;
  } else {
    title_.FirstLine = false;
    // Later lines keep collecting only while they belong to the same paragraph; a null paragraph
    // or an open template ends collection.
    title_.InParagraph = title_.Entry >= 0 && l.Paragraph && l.Paragraph == title_.Paragraph && !template_;
  }
  if (title_.InParagraph) {
    // The line's characters start unmarked (-1) until TextRun marks the positions that runs
    // showed.
    title_.LineBytes.assign(l.LineText);
    title_.LineCharsets.assign(l.LineText.size(), -1);
  }
}

void TPdfDocument::FlushTitleLine() {
  if (!title_.InParagraph || title_.Entry < 0) return;
  // Clearing InParagraph first makes a second flush of the same line do nothing.
  title_.InParagraph = false;
  static constexpr size_t kMaxTitle = 400;
  // Characters no run showed (hidden text) take the character set of the run before them, or
  // of the first run after them.
  const std::vector<int16_t>& sets = title_.LineCharsets;
  // Leading hidden characters take the first character set marked in the line; a line with no
  // marks at all is read as set 0.
  int16_t known = 0;
  for (int16_t c : sets)
    if (c != -1) {
      known = c;
      break;
    }
  // The code page table is rebuilt only when the character set changes from one character to the
  // next.
  int16_t tableSet = -1;
  TCodePageTable table{};
  bool leftOut = false;  // a symbol character was just left out
  // Text is kept across the lines of the paragraph, so each flush adds the new line and rewrites
  // the whole title; collection stops once 400 characters are reached.
  for (size_t i = 0; i < title_.LineBytes.size() && title_.Text.size() < kMaxTitle; ++i) {
    if (sets[i] != -1) known = sets[i];
    const auto c = static_cast<unsigned char>(title_.LineBytes[i]);
    if (c < 32) {
      // Tabs and line breaks part words: a run of them becomes one space. Codes 1 to 3 tag
      // objects and are no text.
      if (c > 3 && !title_.Text.empty() && title_.Text.back() != U' ') title_.Text += U' ';
      continue;
    }
    // Characters in a symbol font are skipped, and the flag lets the blank after them merge with
    // the blank before.
    if (known == -2) {
      leftOut = true;
      continue;
    }
    if (known != tableSet) table = CodePageToUnicode(CodePageOfCharset(tableSet = known));
    const char32_t u = table[c];
    // Bytes with no Unicode value in the table are dropped.
    if (!u) continue;
    // The blanks around a left-out character are one blank of the title.
    if (!(leftOut && u == U' ' && !title_.Text.empty() && title_.Text.back() == U' ')) title_.Text += u;
    leftOut = false;
  }
  // The numbering text goes in front of the line text, and blanks at both ends are trimmed.
  std::u32string title = title_.Number + title_.Text;
  const size_t first = title.find_first_not_of(U' ');
  const size_t last = title.find_last_not_of(U' ');
  title = first == std::u32string::npos ? std::u32string() : title.substr(first, last - first + 1);
  // The result is cut to 400 code points before it is encoded as UTF-8.
  outlines_[static_cast<size_t>(title_.Entry)].Title = EncodeUtf8(title.substr(0, kMaxTitle));
}

// ---- Navigation

std::string TPdfDocument::TitleFromWindowsText(std::string_view text) {
  static constexpr size_t kMaxTitle = 400;
  // Outline texts from records are read as code page 1252, cut to 400 bytes before conversion.
  TCodePageTable cp = CodePageToUnicode(1252);
  std::u32string title;
  for (unsigned char c : text.substr(0, std::min(text.size(), kMaxTitle))) {
    // A run of control characters (tabs, line breaks) becomes one space.
    if (c < 32 && !title.empty() && title.back() == U' ') continue;
    // A control character after any non-blank becomes a single space; for example "A\t\tB" gives
    // "A B".
    char32_t u = c < 32 ? U' ' : cp[c];
    if (u) title += u;
  }
  size_t first = title.find_first_not_of(U' ');
  size_t last = title.find_last_not_of(U' ');
  title = first == std::u32string::npos ? std::u32string() : title.substr(first, last - first + 1);
  return EncodeUtf8(title);
}

void TPdfDocument::AddLinkRect(double left, double top, double right, double bottom, const std::string& target) {
  // Links need an open page; a template being open does not stop it here.
  if (!page_ || target.empty()) return;
  const TPageGeometry& g = page_->Content->Geometry();
  // The device y is flipped for PDF, so the larger device y gives the lower PDF corner and /Rect
  // runs from lower left to upper right.
  std::string annot = "<< /Type /Annot /Subtype /Link /Rect [" + Num(g.X(std::min(left, right))) + " " +
                      Num(g.Y(std::max(top, bottom))) + " " + Num(g.X(std::max(left, right))) + " " +
                      Num(g.Y(std::min(top, bottom))) + "] /Border [0 0 0] /P " + Int(page_->Object) + " 0 R";
  // A target starting with '#' names a destination in the name tree; anything else becomes a URI
  // action.
  if (target[0] == '#') {
    annot += " /Dest " + writer_->Str(target.substr(1));
  } else {
    annot += " /A << /S /URI /URI " + writer_->Str(UriBytes(target)) + " >>";
  }
  page_->Annotations.push_back(annot + " >>");
}

void TPdfDocument::AddLink(const TWPPDFActionRecord& record) {
  // Adding in double keeps X plus Width from overflowing int32_t.
  AddLinkRect(record.X, record.Y, static_cast<double>(record.X) + record.Width,
              static_cast<double>(record.Y) + record.Height, RecordText(record.Text2));
}

void TPdfDocument::AddDestination(const TWPPDFActionRecord& record) {
  std::string name = RecordText(record.Text2);
  if (!page_ || name.empty()) return;
  const TPageGeometry& g = page_->Content->Geometry();
  // The first destination of a name wins.
  destinations_.emplace(name, "[" + Int(page_->Object) + " 0 R /XYZ " + Num(g.X(record.X)) + " " +
                                  Num(g.Y(record.Y)) + " null]");
}

int32_t TPdfDocument::AddOutline(const TWPPDFActionRecord& record) {
  if (finished_) return 0;
  TOutlineEntry e;
  // An entry made between pages points to the last finished page, or to 0 before any page;
  // WriteNavigation then uses the first page.
  e.Page = page_ ? page_->Object : pages_.empty() ? 0 : pages_.back();
  int index = static_cast<int>(outlines_.size());
  switch (record.OutlineKind) {
    case wpokTop:
    case wpokChild: {
      e.Title = TitleFromWindowsText(RecordText(record.Text1));
      if (page_) {
        const TPageGeometry& g = page_->Content->Geometry();
        e.X = g.X(record.X);
        e.Y = g.Y(record.Y);
        e.HasPosition = true;
      }
      // A child names its parent by that parent's 1-based number, as returned by this method; any
      // other level makes it a top entry and restarts the level stack with it at depth 0.
      if (record.OutlineKind == wpokChild && record.OutlineLevel >= 1 &&
          static_cast<size_t>(record.OutlineLevel) <= outlines_.size()) {
        e.Parent = record.OutlineLevel - 1;
        e.Depth = outlines_[static_cast<size_t>(e.Parent)].Depth + 1;
      } else {
        outlineLevels_.clear();
        outlineLevels_.emplace_back(0, index);
      }
      break;
    }
    // Example: levels 0, -1, -1 give depths 0, 1, 1; the third pops the second, since it is not
    // less deep, and both deeper entries take the first as parent.
    case wpokAtLevel: {
      // Level 0 is the top and more negative is deeper; the entry goes below the last entry
      // that is less deep.
      e.Depth = record.OutlineLevel < 0 ? static_cast<int>(std::min<int64_t>(-int64_t{record.OutlineLevel}, 1000)) : 0;
      while (!outlineLevels_.empty() && outlineLevels_.back().first >= e.Depth) outlineLevels_.pop_back();
      // The entry waits in pendingOutline_ for the next line on a page, which gives it its
      // position and title; a later level entry takes the wait over.
      e.Parent = outlineLevels_.empty() ? -1 : outlineLevels_.back().second;
      outlineLevels_.emplace_back(e.Depth, index);
      pendingOutline_ = index;
      break;
    }
    default:
      return 0;
  }
  outlines_.push_back(e);
  // Returned numbers start at 1 so that 0 can mean that no entry was made.
  return index + 1;
}

int TPdfDocument::WriteNameTree() {
  // Leaves of at most 64 names under one root keep every node small.
  static constexpr size_t kLeaf = 64;
  std::vector<std::pair<const std::string*, const std::string*>> all;
  // The pointers point into destinations_, which is not changed while the tree is written.
  for (auto& [name, dest] : destinations_) all.emplace_back(&name, &dest);
  auto names = [&](size_t from, size_t to) {
    std::string n = "/Names [";
    for (size_t i = from; i < to; ++i) n += writer_->Str(*all[i].first) + " " + *all[i].second + "\n";
    return n + "]";
  };
  int root = writer_->Reserve();
  // Up to 64 names fit in the root itself; more are split into leaves of 64, so 130 names give
  // leaves of 64, 64 and 2.
  if (all.size() <= kLeaf) {
    writer_->Object(root, "<< " + names(0, all.size()) + " >>");
    return root;
  }
  std::string kids;
  for (size_t from = 0; from < all.size(); from += kLeaf) {
    size_t to = std::min(all.size(), from + kLeaf);
    int leaf = writer_->Reserve();
    // Each leaf's /Limits are the first and last names of its slice in destinations_' order.
    writer_->Object(leaf, "<< /Limits [" + writer_->Str(*all[from].first) + " " + writer_->Str(*all[to - 1].first) +
                              "] " + names(from, to) + " >>");
    kids += Int(leaf) + " 0 R ";
  }
  writer_->Object(root, "<< /Kids [" + kids + "] >>");
  return root;
}

void TPdfDocument::WriteNavigation(std::string& catalog) {
  // Finish makes sure there is at least one page before navigation is written.
  int firstPage = pages_.front();
  if (!outlines_.empty()) {
    size_t n = outlines_.size();
    // All outline objects are reserved first, so /Prev, /Next, /First and /Last can refer to
    // entries not yet written.
    int root = writer_->Reserve();
    std::vector<int> obj(n);
    for (size_t i = 0; i < n; ++i) obj[i] = writer_->Reserve();
    std::vector<std::vector<size_t>> children(n);
    std::vector<size_t> top;
    // Each entry is listed under its parent in creation order, and entries without a parent become
    // the top level.
    for (size_t i = 0; i < n; ++i) {
      int p = outlines_[i].Parent;
      (p < 0 ? top : children[static_cast<size_t>(p)]).push_back(i);
    }
    // Every entry is open, so /Count is the number of all its descendants; parents come before
    // their children, so one backward pass sums them.
    std::vector<int64_t> descendants(n, 0);
    // Parent indexes always name earlier entries, so by the time a parent is reached it has
    // received every descendant's count.
    for (size_t i = n; i-- > 0;) {
      int p = outlines_[i].Parent;
      if (p >= 0) descendants[static_cast<size_t>(p)] += 1 + descendants[i];
    }
    auto writeLevel = [&](const std::vector<size_t>& level, int parentObj) {
      for (size_t k = 0; k < level.size(); ++k) {
        const TOutlineEntry& e = outlines_[level[k]];
        const std::vector<size_t>& kids = children[level[k]];
        // Entries without a page use the first page; entries without a position keep the reader's
        // current view through null coordinates.
        int page = e.Page ? e.Page : firstPage;
        std::string d = "<< /Title " + writer_->TextStr(e.Title) + " /Parent " + Int(parentObj) + " 0 R";
        if (k > 0) d += " /Prev " + Int(obj[level[k - 1]]) + " 0 R";
        if (k + 1 < level.size()) d += " /Next " + Int(obj[level[k + 1]]) + " 0 R";
        if (!kids.empty()) {
          d += " /First " + Int(obj[kids.front()]) + " 0 R /Last " + Int(obj[kids.back()]) + " 0 R /Count " +
               Int(descendants[level[k]]);
        }
        d += " /Dest [" + Int(page) + " 0 R /XYZ " +
             (e.HasPosition ? Num(e.X) + " " + Num(e.Y) : std::string("null null")) + " null] >>";
        writer_->Object(obj[level[k]], d);
      }
    };
    // The top level hangs under the root object, and every entry's children hang under that
    // entry's object.
    writeLevel(top, root);
    for (size_t i = 0; i < n; ++i) writeLevel(children[i], obj[i]);
    // The root's /Count is every entry in the outline.
    writer_->Object(root, "<< /Type /Outlines /First " + Int(obj[top.front()]) + " 0 R /Last " +
                              Int(obj[top.back()]) + " 0 R /Count " + Int(static_cast<int64_t>(n)) + " >>");
    catalog += " /Outlines " + Int(root) + " 0 R";
  }
  if (!destinations_.empty()) catalog += " /Names << /Dests " + Int(WriteNameTree()) + " 0 R >>";
  static constexpr const char* modes[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen"};
  // A page mode outside 0 to 3 leaves /PageMode out.
  if (settings_.PageMode >= 0 && settings_.PageMode <= 3) catalog += std::string(" /PageMode ") + modes[settings_.PageMode];
  std::string page = Int(firstPage) + " 0 R";
  switch (settings_.ZoomMode) {
    case pwZoomFitPage: catalog += " /OpenAction [" + page + " /Fit]"; break;
    case pwZoomFitVertical: catalog += " /OpenAction [" + page + " /FitV null]"; break;
    case pwZoomFitHorizontal: catalog += " /OpenAction [" + page + " /FitH null]"; break;
    // Any other zoom mode opens the first page at the top left with a zoom of 0, which leaves the
    // reader's zoom unchanged.
    default: catalog += " /OpenAction [" + page + " /XYZ null null 0]"; break;
  }
}

std::string TPdfDocument::DateOrNow(const std::string& given) {
  if (IsPdfDate(given)) return given;
  // The current time comes from the clock and is written in UTC with a trailing Z.
  std::time_t now = clock_.Now();
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "D:%Y%m%d%H%M%SZ", &utc);
  return buf;
}

std::string TPdfDocument::InfoDictionary() {
  std::string d = "<<";
  auto add = [&](const char* key, const std::string& value) {
    // Empty settings leave their key out, while both dates are always written.
    if (!value.empty()) d += std::string(" /") + key + " " + writer_->TextStr(value);
  };
  add("Title", settings_.Title);
  add("Author", settings_.Author);
  add("Subject", settings_.Subject);
  add("Keywords", settings_.Keywords);
  add("Producer", settings_.Producer);
  d += " /CreationDate " + writer_->Str(DateOrNow(settings_.CreationDate));
  d += " /ModDate " + writer_->Str(DateOrNow(settings_.ModificationDate));
  return d + " >>";
}

void TPdfDocument::Finish() {
  if (finished_) return;
  // The template is closed before the page, so a template left open is still written.
  EndTemplate();
  EndPage();
  if (pages_.empty()) {
    // A document always has a page: an empty one of the last page geometry given.
    StartPage();
    EndPage();
  }
  // Fonts are written only after every page and template is done, once all their uses are known.
  fonts_->WriteAll();
  std::string kids;
  for (int p : pages_) kids += Int(p) + " 0 R ";
  writer_->Object(pageTree_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                 Int(static_cast<int64_t>(pages_.size())) + " >>");
  int info = writer_->Reserve();
  writer_->Object(info, InfoDictionary());
  std::string catalog = "<< /Type /Catalog /Pages " + Int(pageTree_) + " 0 R";
  WriteNavigation(catalog);
  writer_->Object(catalog_, catalog + " >>");

  uint8_t id[16];
  // Both halves of /ID get the same 16 random bytes.
  random_.Fill(id, sizeof id);
  std::string idHex = HexString(std::string_view(reinterpret_cast<char*>(id), sizeof id));
  std::string trailer = "/Root " + Int(catalog_) + " 0 R /Info " + Int(info) + " 0 R /ID [" + idHex + " " + idHex + "]";
  if (security_) {
    // The encryption dictionary itself is never encrypted.
    writer_->SetCrypt(nullptr);
    int encrypt = writer_->Reserve();
    writer_->Object(encrypt, security_->Dictionary());
    trailer += " /Encrypt " + Int(encrypt) + " 0 R";
  }
  writer_->Finish(trailer);
  // finished_ is set only after the writer has finished, so a failure before that leaves the
  // document unfinished.
  finished_ = true;
}

void TPdfDocument::Save(const std::string& fileName) {
  // Saving finishes the document first, and only the first successful Save writes anything.
  if (!finished_) Finish();
  if (saved_) return;
  std::string target = fileName.empty() ? fileName_ : fileName;
  // The given name is used if there is one, else the name passed to the constructor.
  if (target.empty()) throw EWPEngineError("no file name to save the document under");
  if (file_) {
    file_->Commit(target);
  } else {
    // Built in memory: written out through a temporary file as well.
    TOutputFile out(target, random_);
    TPlFile pipe("output file", out.Fd());
    // sink_ is a TPlBuffer exactly when file_ is null, which makes this cast valid.
    pipe.WriteText(static_cast<TPlBuffer&>(*sink_).Data());
    pipe.Finish();
    out.Commit(target);
  }
  saved_ = true;
}

const std::string* TPdfDocument::MemoryData() const {
  // Data exists in memory only for documents built without a file name, and only after Finish; the
  // pointer refers to the sink's buffer and lives as long as the document.
  if (file_ || !finished_) return nullptr;
  return &static_cast<const TPlBuffer&>(*sink_).Data();
}

}  // namespace kelvra::pdf
