#pragma once
// One output document of an engine instance, from begin (action 4533) to release (4539): the
// file being written, its pages, fonts and templates.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdfengine/font_table.h"
#include "pdfengine/content_writer.h"
#include "pdfengine/output_file.h"
#include "pdfengine/pdf_images.h"
#include "pdfengine/pdf_writer.h"
#include "pdfengine/security.h"
#include "pdfengine/thumbnail.h"
#include "pdfengine/vector_device.h"
#include "pdfengine/sources.h"
#include "pdfengine/wppdf_abi.h"

namespace kelvra::pdf {

// What the document takes from the instance's properties when it begins.
struct TDocumentSettings {
  TCompression Compression = TCompression::None;
  TEncoding Encoding = TEncoding::None;
  int FontMode = wpUseBase14Type1Fonts;
  std::string ExcludedFonts;  // comma text
  std::string Author, Title, Subject, Keywords, Producer, CreationDate, ModificationDate;
  int PageMode = pwUseNone;
  int ZoomMode = pwZoomDefault;
  bool AutoLinks = false;
  bool ClipText = true;  // runs are clipped to their rectangles where their item asks for it
  int32_t Encryption = 0;  // wpEncryptFile and the permission bits
  TImageSettings Images;
  // Used while the document begins, then wiped.
  std::string UserPassword, OwnerPassword;
};

// The document is also the sink paint items go to: it hands them to the content writer of the
// open page or template and watches them for what navigation needs (line starts that complete
// outline entries, addresses in runs that become links).
class TPdfDocument final : public TPaintSink {
 public:
  // `fileName` empty: the document is built in memory (for action 4537).
  TPdfDocument(TDocumentSettings& settings, const std::string& fileName, TRandomSource& random,
               TClock& clock);
  ~TPdfDocument() override;
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  void SetPageRecord(const TWPPDFPageRecord& record);
  void StartPage();
  void EndPage();
  void StartTemplate(const TWPPDFActionRecord& record);
  void EndTemplate();
  void PlaceTemplate(const TWPPDFActionRecord& record);
  // Where paint items go: this document while a page or template is open, else none.
  TPaintSink* Sink();
  void TextRun(const TTextRunItem& run) override;
  void Underline(const TUnderlineItem& u) override;
  void Border(const TBorderItem& b) override;
  void LineStart(const TLineStartItem& l) override;
  void Object(const TObjectItem& o) override;

  // Navigation: a link area (4541), a named destination (4542), an outline entry (4543, returns
  // its id; 0 when there is no page to point to yet and none can follow).
  void AddLink(const TWPPDFActionRecord& record);
  // A recorded surface (action 4544, found through the handle table) drawn as a form XObject of
  // vector operators at the record's position; a handle that finds nothing draws nothing.
  void DrawMetafile(int32_t handle, const TWPPDFActionRecord& record);
  void AddDestination(const TWPPDFActionRecord& record);
  int32_t AddOutline(const TWPPDFActionRecord& record);
  // Writes everything still open, the document's closing objects and the trailer.
  void Finish();
  bool Finished() const { return finished_; }
  // Puts the finished file under `fileName` (the begin name when empty).
  void Save(const std::string& fileName);
  // The finished document's bytes when it was built in memory.
  const std::string* MemoryData() const;

 private:
  // Resources of one page or form: names to object numbers.
  class TResources final : public TFormResources {
   public:
    explicit TResources(TPdfDocument& doc) : doc_(doc) {}
    TFontUse UseFont(const TTextRunItem& run) override;
    std::string UseImage(const TDeviceBitmap& bitmap) override;
    std::string Dictionary() const;
    std::map<std::string, int> XObjects;

   private:
    TPdfDocument& doc_;
    std::map<std::string, int> fonts_;
  };
  // A page or a template being drawn: its object, size, resources and content.
  struct TSurface {
    std::string Name;  // templates only
    int Object = 0;
    double WidthPt = 0, HeightPt = 0;
    std::unique_ptr<TResources> Resources;
    std::unique_ptr<TContentWriter> Content;
    std::vector<std::string> Annotations;  // pages only
    std::unique_ptr<TThumbnail> Thumbnail;  // pages whose record asks for one
  };
  struct TOutlineEntry {
    std::string Title;  // text string bytes
    int Parent = -1;    // index, -1 = top level
    int Depth = 0;
    int Page = 0;       // page object, 0 = the first page
    double X = 0, Y = 0;
    bool HasPosition = false;
  };
  struct TPlacedTemplate {
    std::string Resource;
    int Object = 0;
    double WidthPt = 0, HeightPt = 0;
  };

  TPageGeometry PendingGeometry(double* widthPt) const;
  std::string InfoDictionary();
  std::string DateOrNow(const std::string& given);
  TContentWriter* Target();
  TResources* TargetResources();
  // Hands a drawing to the open page's thumbnail; a thumbnail that fails is dropped, the page
  // is not.
  template <class F>
  void ToThumbnail(F&& draw);
  // Draws an image XObject stretched into a rectangle of page pixels.
  void PlaceImage(const TImageUse& image, const TWPPDFRect& rect);
  std::string TitleFromWindowsText(std::string_view text);
  // Adds the line just painted to the title being collected, when it is one of its paragraph's.
  void FlushTitleLine();
  void AddLinkRect(double left, double top, double right, double bottom, const std::string& target);
  void WriteNavigation(std::string& catalog);
  int WriteNameTree();
  int forms_ = 0;  // forms written so far, for their resource names

  TDocumentSettings settings_;
  TRandomSource& random_;
  TClock& clock_;
  std::string fileName_;
  std::unique_ptr<TOutputFile> file_;
  std::unique_ptr<TPipeline> sink_;  // the file or the memory buffer
  std::unique_ptr<TPdfWriter> writer_;
  std::unique_ptr<TFontTable> fonts_;
  std::unique_ptr<TImageTable> images_;
  TWPPDFPageRecord pageRecord_{};
  bool havePageRecord_ = false;
  int catalog_ = 0, pageTree_ = 0;
  std::vector<int> pages_;
  std::unique_ptr<TSurface> page_;
  std::unique_ptr<TSurface> template_;
  std::map<std::string, TPlacedTemplate> templates_;
  std::map<std::string, std::string> destinations_;  // name (sorted by bytes) to destination array
  std::vector<TOutlineEntry> outlines_;
  std::vector<std::pair<int, int>> outlineLevels_;  // (depth, index) of the open level entries
  int pendingOutline_ = -1;  // a level entry waiting for its line-start item
  // The title of the last level entry: its paragraph's text, the number text first, then the
  // characters of every line of the paragraph as they are painted (on later pages too), each
  // decoded in the character set of the run that shows it.
  struct TTitleText {
    int Entry = -1;
    const void* Paragraph = nullptr;
    bool InParagraph = false;  // the line being painted is one of the paragraph's
    bool FirstLine = false;    // the entry's own line: a text box before any run is the number
    bool SawRun = false;
    std::u32string Number, Text;
    std::string LineBytes;
    std::vector<int16_t> LineCharsets;  // per byte: the run's character set, -1 unknown, -2 symbol
  } title_;
  std::unique_ptr<TStandardSecurity> security_;
  bool finished_ = false;
  bool saved_ = false;
};

}  // namespace kelvra::pdf
