#pragma once
// The engine's input and output level: the load operation (open a file, choose a reader class,
// let it fill the store, take the result as the whole document), the load status, and the
// streamed "Data" property that keeps a document as RTF.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/page_starts.h"
#include "model/rtf_text.h"
#include "platform/file_cache.h"

namespace kelvra {

// What one document's pictures may take in memory together: the files it links to as read, and
// every distinct picture, embedded or linked, as decoded. Ordinary photo pages fit many times
// over (a JPEG the PDF takes unchanged holds only its bytes); a picture past it is left out and
// counted (TFileCache::LeftOutWarning).
constexpr std::uintmax_t wpMaxPictureMemory = std::uintmax_t{384} * 1024 * 1024;

class TWPCustomTextReader;
class TWPCustomTextWriter;
class TWPCustomStyleCollection;
class TMemoryStream;

// Called after a read with (host, accept, first paragraph read); may veto the result.
using TWPAfterReadHook = std::function<void(void* sender, bool& accept, PTParagraph& first)>;

class TWPRTFTextIo : public TWPRTFText {
 public:
  TWPRTFTextIo();
  std::string ClassName() const override { return "TWPRTFTextIo"; }

  // ---- overrides of the store level ----
  // Another engine's copy (page settings, insert points, text, objects, cells, numbering,
  // headers and footers); a nil source leaves the cleared document.
  void Assign(const TPersistent& source) override;
  void Assign(const TPersistent* source);
  // The text from the cursor on, one character per call: 13 (12 before a page break) at a
  // paragraph end, 0 with result 0 at the end of the text.
  int GetNextChar(TAttr& attr, uint8_t& ch, TParagraph* parBuffer) override;
  // Appends a character, or with 12 or 13 a paragraph taking the given record's properties.
  void AppendChar(const TAttr& attr, uint8_t ch, const TParagraph* par) override;
  void Clear() override;
  // Chooses a reader and reads the stream into the document. A fault of the document inside the
  // reader ends the load quietly (LoadStatus 5, the document cleared); a failure of the system
  // (out of memory, a read error) clears the document too but raises EOSError.
  void LoadFromStream(TStream& stream, std::string& resultText) override;
  void DefineProperties(TFiler& filer) override;
  TWPCustomStyleCollection* HostStyleCollection() const override { return StyleCollection; }

  // ---- virtual operations this level adds, in slot order ----
  virtual void ReformatFromTop();
  virtual void ReadData(TStream& stream);
  virtual void WriteData(TStream& stream);
  virtual int32_t GetNumberingWidth(PTParagraph par, PTLine line);
  virtual void SelectFontMetrics(const TAttr* attr);
  virtual void EditorSelectObject(TTextObj* obj);
  virtual void EditorUpdateAfterChange();
  virtual int WriteToWriter(TStream& stream, TWPCustomTextWriter* writer);
  virtual int WriteSelectionToWriter(TStream& stream, TWPCustomTextWriter* writer);
  // Reads through a reader that the caller creates and frees.
  virtual void ReadFromReader(TStream* stream, TWPCustomTextReader* reader);
  virtual void SaveRangeToStream(TStream& stream, const std::string& formatName);
  virtual void CopyRangeToEngine(TWPRTFText& target);
  virtual void SaveToFile(const std::string& fileName);
  virtual void GetCursorNumbers(int32_t& parIndex, int32_t& offset);
  virtual void SetCursorNumbers(int32_t parIndex, int32_t offset);
  virtual int32_t CalcTotalTextHeight(int flag);

  // ---- page queries and table navigation (page_queries.cpp) ----
  // They read back what pagination left in the lines (Page, Y, the page-start marks) and change
  // nothing, except the two that place the cursor.
  // The first paragraph and line of page n, the offset of that line's start; returns the number
  // of lines before it. line (and par) is nil when the page holds no line of the text: a page of
  // floats pagination added after the text's last line starts at the text's end, every line
  // before it; so does a page past the document's last.
  int32_t GetPageStart(int32_t n, PTParagraph& par, PTLine& line, int32_t& position) const;
  // The line of page n after line (par follows it); with par nil the first line of page n.
  PTLine GetNextLineOfPage(PTParagraph& par, PTLine line, int32_t n) const;
  // Characters from line to the end of its page, each paragraph end counting 1.
  int32_t GetPageCharCount(PTParagraph par, PTLine line) const;
  int32_t GetCursorPage() const;
  int32_t GetTextBottom() const;
  bool HasSelection() const;
  static PTParagraph GetPrevRowFirstCell(PTParagraph cell);
  static PTParagraph GetNextRowFirstCell(PTParagraph cell);
  static PTParagraph GetRowCell(PTParagraph cell, int32_t n);
  static int32_t GetCellIndex(PTParagraph par);
  static PTParagraph GetTableRow(PTParagraph cell, int32_t n);
  int32_t GetCursorCharOffset();
  void GetPositionCounts(int32_t pos, PTLine line, PTParagraph par, int32_t& offset, int32_t& lineCount,
                         int32_t& parOffset, int32_t& parIndex) const;
  void GetCursorCounts(int32_t& offset, int32_t& lineCount, int32_t& parOffset, int32_t& parIndex) const {
    GetPositionCounts(CursorPos, CursorLine, CursorPar, offset, lineCount, parOffset, parIndex);
  }
  bool FindPosition(int32_t offset, int32_t lineNumber, int32_t posInLine, int32_t parNumber, int32_t& pos,
                    PTLine& line, PTParagraph& par) const;
  void SetCursorFromCounts(int32_t offset, int32_t lineNumber, int32_t posInLine, int32_t parNumber);

  // ---- the load chain ----
  // Opens the file for reading with other writers denied; raises before the engine changes when
  // the file cannot be opened.
  void LoadFromFile(const std::string& fileName);
  void LoadFromFileStream(TStream& stream, const std::string& fileName);
  void LoadFromStream(TStream& stream) {
    std::string ignored;
    LoadFromStream(stream, ignored);
  }

  // ---- the whole text as RTF (for undo objects that keep it so) ----
  // The writer of the format "RTF" is not part of this system: raises the class-not-found
  // exception of that writer's class name and leaves the stream as it was.
  void SaveTextAsRTF(TMemoryStream& stream);
  // Clear (the caller sets KeepHeaderOnClear to keep page settings and undo history), then with
  // a stream: load it from its start as RTF. The load format name comes back afterwards.
  void RestoreTextFromRTF(TStream* stream);

  std::string TextLoadFormat;  // "AUTO", "RTF", "HTML", "ANSI" or a reader class name
  std::string TextSaveFormat;
  std::string HTMLFilePath;    // base path for files named inside documents
  uint8_t HTMLStoreComment = 0;
  std::string LoadExtension;   // upper-cased extension with its dot while a file loads
  std::string DocumentFolder;  // folder of the file loaded last, with its trailing delimiter
  // The picture budget of the document loaded last: the files it links to, each read once, and
  // its pictures, each distinct one decoded once; emptied by every load and Clear.
  TFileCache LinkedFiles{wpMaxPictureMemory};
  uint8_t LoadStatus = 0;      // 0 read; 5 the reader failed or could not be created; 6 see ReadFromReader
  // The faults of the document loaded last that its reader tolerated (TWPCustomTextReader::
  // StopReason): why it stopped before the end of its input, or what it read in place of what it
  // could not; empty when it read everything as it stands, the load failed, or after Clear.
  std::string LoadStopReason;
  uint8_t Pasting = 0;
  uint8_t IgnoreBordersFlag = 0;
  TWPAfterReadHook AfterReadHook;
  // The host's paragraph style collection (not owned); the readers load and apply styles through it.
  TWPCustomStyleCollection* StyleCollection = nullptr;
  uint8_t InsertTakeIndents = 0;
  uint8_t InsertTakeBorders = 0;
  uint8_t InsertTakeColors = 0;
  int32_t CellMargin = 25;
  // While set, reformatting, pagination, painting and change notices wait.
  uint8_t Loading = 0;
  // Set while a whole document is read; line breaking consults it.
  uint8_t WholeDocumentLoad = 0;
  // The measuring level's cached font selection; -1 = none.
  int32_t SelectedFontIndex = -1;
  // A change notice is due to the host.
  uint8_t ChangePending = 0;

  // ---- engine-to-engine transfer ----
  // Font, tab-stop and colour maps from source's tables into this engine's (adding what is
  // missing); identity without a source.
  void BuildTransferMaps(TWPRTFTextIo* source);
  // Appends copies of first and the paragraphs after it, taken from TransferSource.
  void CopyParagraphsFrom(PTParagraph first);
  TWPRTFTextIo* TransferSource = nullptr;  // not owned; set only during a transfer
  std::array<int32_t, 256> FontMap{};
  std::array<int32_t, 64> TabMap{};
  std::array<uint8_t, 256> ColorMap{};

 private:
  struct TransferIds;
  void TranslateIds(TAttr& attr, uint8_t code, TransferIds& ids);
  // A copied attribute's font through the font map and, with FullColors, its colours through
  // the colour map; MapEndAttr does the same for a paragraph end, keeping an unset font.
  void MapFontAndColors(TAttr& attr) const;
  TAttr MapEndAttr(TAttr attr) const;
  // The answer of the last GetPageStart, so that asking for the pages in order (as painting
  // every page does) walks the document once instead of once per page.
  struct TPageStartMemo {
    bool Valid = false;
    uint32_t Generation = 0;
    PTParagraph First = nullptr;
    int32_t Page = 0;
    PTParagraph Par = nullptr;
    PTLine Line = nullptr;
    int32_t Position = 0;
    int32_t Lines = 0;
    TPageStartScanner Scanner;
  };
  mutable TPageStartMemo pageStartMemo_;
};

// Reads RTF into a separate paragraph chain (header and footer items keep their text so).
// Without a reader the class registered as "TWPRTFReader" is created and freed here.
int ReadRTFIntoParagraphs(TWPRTFTextIo& engine, TStream& stream, PTParagraph& first, TWPCustomTextReader* reader);

}  // namespace kelvra
