#pragma once
// The reader base: a reader is created by class name for one load, gets the engine, its page
// settings and a paragraph template from the load operation, turns one stream into a chain of
// paragraphs of the store and reports a status byte.
//
// TWPTextReader adds what every concrete reader shares (the buffered byte source and the
// insertion of characters, object codes and paragraphs at an insertion cursor) and reads plain
// text itself. The RTF and HTML readers derive from it.
#include <array>
#include <cstdint>
#include <string>

#include "model/records.h"
#include "platform/persistent.h"

namespace kelvra {

class TStream;
class TTextHeader;
class TWPRTFText;
struct TTextObj;

class TWPCustomTextReader : public TPersistent {
 public:
  TWPCustomTextReader() = default;
  ~TWPCustomTextReader() override = default;
  std::string ClassName() const override { return "TWPCustomTextReader"; }

  // ---- virtual operations, in slot order ----
  virtual void HandleEscapeChar(uint8_t ch);
  // True stops reading.
  virtual bool HandleByte(uint8_t ch);
  virtual void InsertChar(uint8_t ch);
  virtual bool InsertObjectChar(uint8_t ch);
  virtual void AttachStream(TStream* stream);
  // Reads the stream into the store; first receives the first paragraph read.
  virtual int ReadFromStream(TStream& stream, PTParagraph& first);
  // The value of a named attribute of the reader's current element; nullptr when none.
  virtual const std::string* GetAttributeValue(const std::string& name);
  // The tab-table entries the reader holds outside the engine's chains (its templates), which
  // the engine must not reclaim while the read goes on.
  virtual uint64_t HeldTabSets() const;

  // The paragraph properties the next paragraph receives; filled from the engine.
  TParagraph ParTemplate{};
  // Load settings.
  bool Inserting = false;  // reading for insertion: leave page settings, headers and footers alone
  uint8_t LoadFontNr = 0;
  uint8_t LoadFontSize = 0;
  TStream* Stream = nullptr;  // not owned
  // The insertion cursor: the line written to, characters in it and in the current paragraph.
  PTLine CurrentLine = nullptr;
  int32_t LineCount = 0;
  int32_t ParCount = 0;
  // The cursor saved while a header or footer is read into a chain of its own.
  struct TSavedCursor {
    PTParagraph Par = nullptr;
    PTLine Line = nullptr;
    int32_t LineCount = 0;
    int32_t ParCount = 0;
  } SavedCursor;
  uint8_t Status = 0;
  // The faults of the document that the reader tolerated: why the read ended before the end of
  // the input, leaving text unread, or what it read in place of bytes it could not (zero
  // bytes dropped, bytes that are not UTF-8); empty when it read everything as it stands.
  std::string StopReason;
  // The attribute every inserted character receives.
  TAttr CurrentAttr{};
  TTextHeader* Header = nullptr;
  TWPRTFText* Engine = nullptr;
  PTParagraph CurrentPar = nullptr;
  int32_t ParIndex = 0;  // the index the next paragraph receives
  uint8_t EscapeChar = 92;
  bool IgnoreBorders = false;
  uint8_t HTMLStoreComment = 0;
  std::string BasePath;
  // Header and footer chains read apart from the body (first paragraphs, nullptr when none).
  PTParagraph HeaderChain = nullptr;
  PTParagraph FooterChain = nullptr;

 protected:
  // Adds a fault to StopReason, after the ones noted before it.
  void NoteStopReason(const std::string& note) {
    if (note.empty()) return;
    StopReason = StopReason.empty() ? note : StopReason + "; " + note;
  }
  // Runs insert while the current attribute marks the object id, so the code it inserts refers
  // to the object; the attribute is plain text again afterwards, also when insert throws.
  template <class Insert>
  void WithObjectAttr(int32_t id, Insert&& insert) {
    struct TPlainAgain {
      TAttr& attr;
      ~TPlainAgain() {
        attr.Id = 0;
        attr.Flags &= ~Bit(afsIsObject);
      }
    };
    CurrentAttr.Id = static_cast<uint32_t>(id);
    CurrentAttr.Flags |= Bit(afsIsObject);
    const TPlainAgain plain{CurrentAttr};
    insert();
  }

  // The read buffer.
  static constexpr int kBufferSize = 8192;
  std::array<uint8_t, kBufferSize> Buffer{};
  int32_t BufferCount = 0;
  int32_t BufferIndex = 0;
  int64_t BufferStreamPos = 0;
};

class TWPTextReader : public TWPCustomTextReader {
 public:
  TWPTextReader();
  std::string ClassName() const override { return "TWPTextReader"; }

  void HandleEscapeChar(uint8_t ch) override;
  bool HandleByte(uint8_t ch) override;
  void InsertChar(uint8_t ch) override;
  bool InsertObjectChar(uint8_t ch) override;
  void AttachStream(TStream* stream) override;
  int ReadFromStream(TStream& stream, PTParagraph& first) override;

  TWPRTFText* GetEngine() const { return Engine; }
  // Next byte 0..255, or -1 at the end of the stream.
  int ReadByte() {
    if (BufferIndex < BufferCount) return Buffer[static_cast<size_t>(BufferIndex++)];
    return FillBuffer();
  }
  void UnreadByte();
  // Leaves the stream right after the last byte consumed and empties the buffer.
  void SyncStreamPosition();

  void NewParagraph();
  // Without a current paragraph from the load operation, makes the first one from the template;
  // points the insertion cursor at the current paragraph's start and returns it in first.
  void StartAtFirstParagraph(PTParagraph& first);
  void TrimParagraphLines();
  // Inserts a reference object (Kind 3) and its code: 1 alone, 2 a span start, 3 a span end.
  TTextObj* InsertTextObject(int32_t type, int32_t number, int32_t& id, bool byName, bool endFlag, bool spanFlag,
                             const std::string& format, const std::string& name);

  int32_t FirstLineCapacity = 60;
  uint8_t PendingChar = 0;   // inserted before the next character; 0 = none
  bool HyphenNext = false;   // the next character gets afsHyphen
  bool TextInserted = false;
  std::array<int32_t, 256> ColorMap{};  // the RTF reader's colour map

 protected:
  // Stores one byte at the insertion cursor with the current attribute.
  void StoreByte(uint8_t ch);
  // Inserts a character that arrived as Unicode as the byte of a code page that holds it, in
  // the font entry CodePageCharFor gives (the current one when its code page holds it); "?"
  // when none does.
  void InsertCodePageChar(char32_t ch);

 private:
  int FillBuffer();
  // Plain text that names a Unicode encoding (a byte-order mark, or UTF-8 with characters of
  // more than one byte and at most a few bytes that are not, each read as a replacement
  // character) read character by character; false, the stream's position unchanged, for text
  // read byte for byte.
  bool ReadUnicodeText();
  // A zero byte ends plain text: notes it when anything but more zero bytes follows.
  void NoteTextAfterZeroByte();
  // Plain text: a line feed right after a carriage return belongs to that line end.
  bool afterCR_ = false;
};

// Skips bytes 1..32, reads decimal digits and moves p past them; def when no digit follows.
int32_t ParseDecimal(const char*& p, int32_t def);

}  // namespace kelvra
