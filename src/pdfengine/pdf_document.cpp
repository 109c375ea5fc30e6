#include "pdfengine/pdf_document.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pdfengine/pdf_syntax.h"
#include "platform/exceptions.h"

namespace kelvra::pdf {
namespace {

// Readers accept pages from 3 to 14400 points a side.
double ClampPageSide(double pt, double fallback) {
  if (!(pt > 0)) return fallback;
  return std::clamp(pt, 3.0, 14400.0);
}

std::string RecordText(const char (&text)[WPPDFActionTextSize]) {
  return std::string(text, strnlen(text, WPPDFActionTextSize - 1));
}

bool IsPdfDate(const std::string& s) {
  if (s.size() < 6 || s.compare(0, 2, "D:") != 0) return false;
  return std::all_of(s.begin() + 2, s.end(), [](char c) { return c >= '0' && c <= '9'; }) && s.size() <= 16;
}

std::string ToUnicodeCMap(const TFontEncoding& enc) {
  std::string entries;
  int count = 0;
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  auto flush = [&] {
    if (count == 0) return;
    out += Int(count) + " beginbfchar\n" + entries + "endbfchar\n";
    entries.clear();
    count = 0;
  };
  for (unsigned b = 0; b < 256; ++b) {
    if (!enc.Unicode[b] || enc.Glyph[b].empty()) continue;
    std::string code(1, static_cast<char>(b));
    std::string utf16;
    AppendUtf16BE(utf16, enc.Unicode[b]);
    entries += HexString(code) + " " + HexString(utf16) + "\n";
    if (++count == 100) flush();
  }
  flush();
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

}  // namespace

// ---- Resources

std::string TPdfDocument::TResources::UseFont(TBase14 font, int codePage) {
  const TFontResource& r = doc_.FontFor(font, codePage);
  fonts_.emplace(r.Name, r.Object);
  return r.Name;
}

std::string TPdfDocument::TResources::Dictionary() const {
  std::string d = "<< /ProcSet [/PDF /Text]";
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

TPdfDocument::TPdfDocument(const TDocumentSettings& settings, const std::string& fileName, TRandomSource& random,
                           TClock& clock)
    : settings_(settings), random_(random), clock_(clock), fileName_(fileName) {
  if (!fileName.empty()) {
    file_ = std::make_unique<TOutputFile>(fileName, random_);
    sink_ = std::make_unique<TPlFile>("output file", file_->Fd());
  } else {
    sink_ = std::make_unique<TPlBuffer>("output memory");
  }
  writer_ = std::make_unique<TPdfWriter>(*sink_);
  writer_->SetFilters(settings_.Compression, settings_.Encoding);
  writer_->Header("1.7");
  catalog_ = writer_->Reserve();
  pageTree_ = writer_->Reserve();
}

TPdfDocument::~TPdfDocument() = default;

const TPdfDocument::TFontResource& TPdfDocument::FontFor(TBase14 font, int codePage) {
  auto key = std::make_pair(font, codePage);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TFontResource r;
  r.Name = "F" + Int(static_cast<int64_t>(fonts_.size()) + 1);
  r.Object = writer_->Reserve();
  return fonts_.emplace(key, r).first->second;
}

void TPdfDocument::SetPageRecord(const TWPPDFPageRecord& record) {
  pageRecord_ = record;
  havePageRecord_ = true;
}

TPageGeometry TPdfDocument::PendingGeometry(double* widthPt) const {
  TPageGeometry g;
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
  if (page_) EndPage();
  auto page = std::make_unique<TSurface>();
  TPageGeometry g = PendingGeometry(&page->WidthPt);
  page->HeightPt = g.HeightPt;
  page->Object = writer_->Reserve();
  page->Resources = std::make_unique<TResources>(*this);
  page->Content = std::make_unique<TContentWriter>(*page->Resources, metrics_, g);
  page_ = std::move(page);
}

void TPdfDocument::EndPage() {
  if (!page_) return;
  std::unique_ptr<TSurface> page = std::move(page_);
  int number = static_cast<int>(pages_.size()) + 1;
  int content = writer_->Reserve();
  writer_->Stream(content, "", page->Content->Content(), "page " + Int(number) + " content");
  std::string dict = "<< /Type /Page /Parent " + Int(pageTree_) + " 0 R /MediaBox [0 0 " + Num(page->WidthPt) + " " +
                     Num(page->HeightPt) + "] /Resources " + page->Resources->Dictionary() + " /Contents " +
                     Int(content) + " 0 R >>";
  writer_->Object(page->Object, dict);
  pages_.push_back(page->Object);
}

void TPdfDocument::StartTemplate(const TWPPDFActionRecord& record) {
  if (finished_) return;
  if (template_) EndTemplate();
  double unusedWidth;
  TPageGeometry g = PendingGeometry(&unusedWidth);
  auto t = std::make_unique<TSurface>();
  t->Name = RecordText(record.Text1);
  t->WidthPt = std::max(0.0, g.W(record.Width));
  t->HeightPt = std::max(0.0, g.H(record.Height));
  g.HeightPt = t->HeightPt;
  t->Object = writer_->Reserve();
  t->Resources = std::make_unique<TResources>(*this);
  t->Content = std::make_unique<TContentWriter>(*t->Resources, metrics_, g, false);
  template_ = std::move(t);
}

void TPdfDocument::EndTemplate() {
  if (!template_) return;
  std::unique_ptr<TSurface> t = std::move(template_);
  std::string dict = " /Type /XObject /Subtype /Form /BBox [0 0 " + Num(t->WidthPt) + " " + Num(t->HeightPt) +
                     "] /Resources " + t->Resources->Dictionary();
  writer_->Stream(t->Object, dict, t->Content->Content(), "template " + t->Name);
  TPlacedTemplate placed;
  placed.Resource = "T" + Int(static_cast<int64_t>(templates_.size()) + 1);
  placed.Object = t->Object;
  placed.WidthPt = t->WidthPt;
  placed.HeightPt = t->HeightPt;
  templates_[t->Name] = placed;  // a later template of the same name replaces the earlier
}

void TPdfDocument::PlaceTemplate(const TWPPDFActionRecord& record) {
  auto it = templates_.find(RecordText(record.Text1));
  TContentWriter* target = template_ ? template_->Content.get() : page_ ? page_->Content.get() : nullptr;
  TResources* resources = template_ ? template_->Resources.get() : page_ ? page_->Resources.get() : nullptr;
  if (it == templates_.end() || !target || it->second.WidthPt <= 0 || it->second.HeightPt <= 0) return;
  const TPlacedTemplate& t = it->second;
  const TPageGeometry& g = target->Geometry();
  double w = record.Width > 0 ? g.W(record.Width) : t.WidthPt;
  double h = record.Height > 0 ? g.H(record.Height) : t.HeightPt;
  resources->XObjects[t.Resource] = t.Object;
  std::string ops = "q " + Num(w / t.WidthPt, 5) + " 0 0 " + Num(h / t.HeightPt, 5) + " " + Num(g.X(record.X)) + " " +
                    Num(g.Y(record.Y) - h) + " cm " + Name(t.Resource) + " Do Q\n";
  target->AppendRaw(ops);
}

TPaintSink* TPdfDocument::Sink() {
  if (finished_) return nullptr;
  if (template_) return template_->Content.get();
  if (page_) return page_->Content.get();
  return nullptr;
}

void TPdfDocument::WriteFonts() {
  for (auto& [key, resource] : fonts_) {
    auto [font, codePage] = key;
    const TFontEncoding& enc = metrics_.Encoding(font, codePage);
    int toUnicode = writer_->Reserve();
    writer_->Stream(toUnicode, "", ToUnicodeCMap(enc), std::string("font ") + Base14Name(font) + " ToUnicode");
    std::string dict = "<< /Type /Font /Subtype /Type1 /BaseFont " + Name(Base14Name(font));
    if (!IsSymbolFont(font)) {
      if (codePage == 1252) {
        dict += " /Encoding /WinAnsiEncoding";
      } else {
        // Other code pages differ from WinAnsi above 127 only; name every glyph there.
        dict += " /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [";
        int expected = -1;
        for (int b = 128; b < 256; ++b) {
          if (enc.Glyph[b].empty()) continue;
          if (b != expected) dict += (expected < 0 ? "" : " ") + Int(b);
          dict += " " + Name(enc.Glyph[b]);
          expected = b + 1;
        }
        dict += "] >>";
      }
    }
    dict += " /FirstChar 32 /LastChar 255 /Widths [";
    for (int b = 32; b < 256; ++b) {
      dict += Int(enc.Glyph[b].empty() ? 0 : enc.Width[b]);
      dict += b % 16 == 15 ? "\n" : " ";
    }
    dict += "] /ToUnicode " + Int(toUnicode) + " 0 R >>";
    writer_->Object(resource.Object, dict);
  }
}

std::string TPdfDocument::DateOrNow(const std::string& given) {
  if (IsPdfDate(given)) return given;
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
  EndTemplate();
  EndPage();
  if (pages_.empty()) {
    // A document always has a page: an empty one of the last page geometry given.
    StartPage();
    EndPage();
  }
  WriteFonts();
  std::string kids;
  for (int p : pages_) kids += Int(p) + " 0 R ";
  writer_->Object(pageTree_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                 Int(static_cast<int64_t>(pages_.size())) + " >>");
  int info = writer_->Reserve();
  writer_->Object(info, InfoDictionary());
  writer_->Object(catalog_, "<< /Type /Catalog /Pages " + Int(pageTree_) + " 0 R >>");

  uint8_t id[16];
  random_.Fill(id, sizeof id);
  std::string idHex = HexString(std::string_view(reinterpret_cast<char*>(id), sizeof id));
  writer_->Finish("/Root " + Int(catalog_) + " 0 R /Info " + Int(info) + " 0 R /ID [" + idHex + " " + idHex + "]");
  finished_ = true;
}

void TPdfDocument::Save(const std::string& fileName) {
  if (!finished_) Finish();
  if (saved_) return;
  std::string target = fileName.empty() ? fileName_ : fileName;
  if (target.empty()) throw EWPEngineError("no file name to save the document under");
  if (file_) {
    file_->Commit(target);
  } else {
    // Built in memory: written out through a temporary file as well.
    TOutputFile out(target, random_);
    TPlFile pipe("output file", out.Fd());
    pipe.WriteText(static_cast<TPlBuffer&>(*sink_).Data());
    pipe.Finish();
    out.Commit(target);
  }
  saved_ = true;
}

const std::string* TPdfDocument::MemoryData() const {
  if (file_ || !finished_) return nullptr;
  return &static_cast<const TPlBuffer&>(*sink_).Data();
}

}  // namespace kelvra::pdf
