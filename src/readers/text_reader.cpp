#include "readers/text_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "model/attr_kinds.h"
#include "model/engine_texts.h"
#include "model/rtf_text.h"
#include "model/text_header.h"
#include "model/text_objects.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/text.h"
#include "readers/code_page_chars.h"

namespace kelvra {

namespace {

// Why plain text stopped short: a zero byte (or zero character) with text after it.
constexpr std::string_view kStopZeroByte = "a zero byte ends the text";

// Text that is UTF-8 but for a few bytes (a stray byte of another code page pasted in, a
// damaged character): at least this many well-formed characters of more than one byte for each
// byte that starts none. Text in a single-byte code page has next to no well-formed sequences,
// so it never passes and keeps its bytes.
constexpr size_t kMultiByteCharsPerBadByte = 4;

std::string NotUtf8Note(size_t bad) {
  return bad == 1 ? "a byte that is not UTF-8 was read as a replacement character"
                  : std::to_string(bad) + " bytes that are not UTF-8 were read as replacement characters";
}

// Runs body; on any exception sets the reader's status to code and passes the exception on.
template <class Body>
auto WithStatus(uint8_t& status, uint8_t code, Body&& body) {
  try {
    return body();
  } catch (...) {
    status = code;
    throw;
  }
}

[[noreturn]] void AbstractCall() { throw Exception("Abstract Error"); }

}  // namespace

// ---- TWPCustomTextReader: the abstract operations ----

void TWPCustomTextReader::HandleEscapeChar(uint8_t) { AbstractCall(); }
bool TWPCustomTextReader::HandleByte(uint8_t) { AbstractCall(); }
void TWPCustomTextReader::InsertChar(uint8_t) { AbstractCall(); }
bool TWPCustomTextReader::InsertObjectChar(uint8_t) { AbstractCall(); }
void TWPCustomTextReader::AttachStream(TStream*) { AbstractCall(); }
int TWPCustomTextReader::ReadFromStream(TStream&, PTParagraph&) { AbstractCall(); }
const std::string* TWPCustomTextReader::GetAttributeValue(const std::string&) { return nullptr; }

uint64_t TWPCustomTextReader::HeldTabSets() const { return GetTabSet(ParTemplate); }

// ---- TWPTextReader ----

TWPTextReader::TWPTextReader() {
  EscapeChar = 92;
  Engine = nullptr;
  Header = nullptr;
  CurrentPar = nullptr;
  Status = 0;
  FirstLineCapacity = 60;
}

void TWPTextReader::AttachStream(TStream* stream) {
  Stream = stream;
  std::fill(ColorMap.begin(), ColorMap.begin() + 255, 0);
}

int TWPTextReader::FillBuffer() {
  if (!Stream) return -1;
  BufferStreamPos = Stream->Position();
  const int64_t got = Stream->Read(Buffer.data(), kBufferSize);
  BufferIndex = 0;
  BufferCount = got > 0 ? static_cast<int32_t>(got) : 0;
  if (BufferCount == 0) return -1;
  return Buffer[static_cast<size_t>(BufferIndex++)];
}

void TWPTextReader::NoteTextAfterZeroByte() {
  int c = ReadByte();
  while (c == 0) c = ReadByte();
  if (c > 0) StopReason = kStopZeroByte;
}

void TWPTextReader::UnreadByte() {
  if (BufferIndex > 0) --BufferIndex;
  else if (Stream) Stream->Seek(-1, TSeekOrigin::soCurrent);
}

void TWPTextReader::SyncStreamPosition() {
  if (Stream && BufferCount > 0) Stream->SetPosition(BufferStreamPos + BufferIndex);
  BufferCount = 0;
  BufferIndex = 0;
}

void TWPTextReader::StoreByte(uint8_t ch) {
  TextInserted = true;
  // Keep four bytes of room: the character, the terminating 0 and what readers append next.
  if (!CurrentLine || LineCount > static_cast<int32_t>(CurrentLine->Capacity) - 4) {
    PTLine line = CurrentLine;
    Engine->InsertLine(line, 200);
    if (!CurrentLine && CurrentPar && !CurrentPar->FirstLine) CurrentPar->FirstLine = line;
    CurrentLine = line;
    LineCount = 0;
    if (CurrentPar) CurrentPar->Flags |= pfNeedReformat;
  }
  CurrentLine->Text[LineCount] = ch;
  if (CurrentLine->Attrs) {
    TAttr& entry = CurrentLine->Attrs[LineCount];
    entry = CurrentAttr;
    if (HyphenNext) {
      entry.Flags |= Bit(afsHyphen);
      HyphenNext = false;
    }
  }
  ++LineCount;
  ++ParCount;
  CurrentLine->Text[LineCount] = 0;
  CurrentLine->Len = static_cast<uint16_t>(LineCount);
}

void TWPTextReader::InsertChar(uint8_t ch) {
  WithStatus(Status, 5, [&] {
    if (PendingChar) {
      const uint8_t pending = PendingChar;
      PendingChar = 0;
      InsertObjectChar(pending);
    }
    if (ch == 13 || ch == 10 || ch < 1) return;
    StoreByte(ch);
  });
}

bool TWPTextReader::InsertObjectChar(uint8_t ch) {
  return WithStatus(Status, 5, [&] {
    if (ch < 1) return false;
    StoreByte(ch);
    return true;
  });
}

void TWPTextReader::HandleEscapeChar(uint8_t ch) { InsertChar(ch); }

void TWPTextReader::InsertCodePageChar(char32_t ch) {
  const std::optional<TCodePageChar> stored = CodePageCharFor(*Header, CurrentAttr.Font, ch);
  if (!stored) {
    InsertChar('?');
    return;
  }
  if (stored->FontIndex == CurrentAttr.Font) {
    InsertChar(stored->Byte);
    return;
  }
  const uint8_t font = CurrentAttr.Font;
  CurrentAttr.Font = static_cast<uint8_t>(stored->FontIndex);
  InsertChar(stored->Byte);
  CurrentAttr.Font = font;
}

bool TWPTextReader::ReadUnicodeText() {
  const int64_t start = Stream->Position();
  const std::shared_ptr<const std::string> bytes = Stream->ReadRestShared();
  std::string_view text = *bytes;
  size_t markLength = 0;
  const int codePage = ByteOrderMarkCodePage(text, markLength);
  const bool wide = IsWideUnicodeCodePage(codePage);
  if (!wide && codePage != kUtf8CodePage && !ReadsAsUtf8(text, kMultiByteCharsPerBadByte)) {
    Stream->SetPosition(start);
    return false;
  }
  text.remove_prefix(markLength);
  std::string decoded;
  if (wide) {
    decoded = WideUnicodeToUtf8(text, codePage);
    text = decoded;
  }
  // Text read in an encoding it is not in decodes to characters no font draws: a page of '?'.
  const std::string undrawable = UndrawableTextNote(CountDrawable(text), codePage == 0 ? kUtf8CodePage : codePage, "text");
  size_t pos = 0;
  size_t bad = 0;
  while (pos < text.size()) {
    char32_t ch = 0;
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ch = static_cast<unsigned char>(text[pos++]);
    } else if (!NextUtf8Char(text, pos, ch)) {
      ch = 0xFFFD;  // a byte that starts no well-formed character: no code page holds it
      ++bad;
    }
    if (ch == 0) {
      // A zero character ends the text, as a zero byte does in text read byte for byte.
      while (pos < text.size() && text[pos] == 0) ++pos;
      if (pos < text.size()) StopReason = kStopZeroByte;
      break;
    }
    if (ch == 0xFEFF) continue;  // a byte-order mark repeated inside the text shows nothing
    if (ch < 0x80) {
      if (HandleByte(static_cast<uint8_t>(ch))) break;
    } else {
      InsertCodePageChar(ch);
    }
  }
  // The bytes read as replacements are named; a zero byte that ended the text is named first.
  if (bad > 0) NoteStopReason(NotUtf8Note(bad));
  NoteStopReason(undrawable);
  return true;
}

bool TWPTextReader::HandleByte(uint8_t ch) {
  return WithStatus(Status, 5, [&] {
    const bool afterCR = afterCR_;
    afterCR_ = ch == 13;
    if (ch == 13) {
      NewParagraph();
    } else if (ch == 10) {
      // CR LF is one line end; a line feed on its own (the line end of Linux text files) is one too.
      if (!afterCR) NewParagraph();
    } else if (ch == 12) {
      if (Header->LoadOptions & Bit(loANSIFormfeedCode)) {
        if (CurrentLine && (CurrentLine->Prev || LineCount > 0)) NewParagraph();
        CurrentPar->Flags |= pfPageBreakBefore;
      }
    } else if (ch == EscapeChar) {
      HandleEscapeChar(ch);
    } else {
      InsertChar(ch);
    }
    return false;
  });
}

void TWPTextReader::TrimParagraphLines() {
  if (!CurrentPar) return;
  for (PTLine line = CurrentPar->FirstLine; line; line = line->Next) Engine->SetLineCapacity(line, line->Len + 2);
}

void TWPTextReader::NewParagraph() {
  WithStatus(Status, 3, [&] {
    TrimParagraphLines();
    Engine->InsertParagraph(CurrentPar, FirstLineCapacity > 0 ? FirstLineCapacity : 6);
    CurrentPar->Index = ++ParIndex;
    CurrentPar->Flags |= pfNeedReformat;
    CurrentPar->Flags &= ~static_cast<uint32_t>(pfPageBreakBefore);
    CurrentLine = CurrentPar->FirstLine;
    LineCount = 0;
    ParCount = 0;
    PendingChar = 0;
  });
}

void TWPTextReader::StartAtFirstParagraph(PTParagraph& first) {
  if (!CurrentPar) {
    PTParagraph par = nullptr;
    Engine->InsertParagraph(par, FirstLineCapacity);
    const PTLine ownLine = par->FirstLine;
    const uint32_t ownId = par->UniqueId;
    *par = ParTemplate;
    par->FirstLine = ownLine;
    par->UniqueId = ownId;
    par->Next = nullptr;
    par->Prev = nullptr;
    par->Attachments = nullptr;
    // The template may be a copy of an engine paragraph: its cell record is not ours to share.
    par->CellInfo = nullptr;
    CurrentPar = par;
    ParIndex = 0;
  }
  CurrentLine = CurrentPar->FirstLine;
  LineCount = 0;
  ParCount = 0;
  first = CurrentPar;
}

int TWPTextReader::ReadFromStream(TStream& stream, PTParagraph& first) {
  return WithStatus(Status, 3, [&] {
    PendingChar = 0;
    Status = 0;
    StopReason.clear();
    afterCR_ = false;
    if (!Header || !Engine) throw EWPEngineModeError(GetVCLString(meWrongArgumentError));
    if (!Stream) AttachStream(&stream);
    StartAtFirstParagraph(first);

    const int64_t size = Stream->Size();
    const int32_t step = Engine->BeginProgress(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
    CurrentPar->Flags |= pfNeedReformat;
    try {
      if (ReadUnicodeText()) {
        Engine->EndProgress();
        return 0;
      }
      int64_t reported = 0;
      for (;;) {
        const int ch = ReadByte();
        if (ch == 0) NoteTextAfterZeroByte();
        if (ch < 1) break;
        if (step > 0) {
          const int64_t pos = BufferStreamPos + BufferIndex;
          if (pos > reported + step) {
            Engine->StepProgress(static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX)));
            reported = pos;
          }
        }
        if (HandleByte(static_cast<uint8_t>(ch))) break;
      }
      SyncStreamPosition();
    } catch (...) {
      Engine->EndProgress();
      throw;
    }
    Engine->EndProgress();
    return 0;
  });
}

TTextObj* TWPTextReader::InsertTextObject(int32_t type, int32_t number, int32_t& id, bool byName, bool endFlag,
                                          bool spanFlag, const std::string& format, const std::string& name) {
  TWPObjReferenceList& objects = *Engine->Objects;
  TTextObj* obj;
  if (byName) {
    id = objects.FindOrAddReference(name, type);
    obj = objects.FindObjectById(id);
  } else {
    obj = objects.AddObject(nullptr);
    id = objects.CurrentId();
  }
  obj->Kind = 3;
  obj->Type = type;
  obj->Value = number;
  obj->Name = name;
  obj->Format = format;
  uint8_t code = TextCodeObject;
  if (!spanFlag) {
    obj->StartTagSet = 0;
    obj->EndTagSet = 0;
  } else if (endFlag) {
    code = TextCodeObjectEnd;
    obj->EndTagSet = 1;
  } else {
    code = TextCodeObjectStart;
    obj->StartTagSet = 1;
  }
  WithObjectAttr(id, [&] { InsertObjectChar(code); });
  return obj;
}

int32_t ParseDecimal(const char*& p, int32_t def) {
  if (!p) return def;
  while (*p >= 1 && *p <= 32) ++p;
  if (*p < '0' || *p > '9') return def;
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    // Saturate instead of overflowing on absurdly long digit runs of untrusted input.
    if (value < INT32_MAX) value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
    ++p;
  }
  return static_cast<int32_t>(value);
}

}  // namespace kelvra
