#include "readers/rtf/rtf_scanner.h"

#include <algorithm>
#include <limits>

namespace kelvra {

namespace {

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
uint8_t HexValue(int c) {
  if (IsDigit(c)) return static_cast<uint8_t>(c - '0');
  return static_cast<uint8_t>((c | 0x20) - 'a' + 10);
}

// The text that ends the RTF-code mode.
constexpr std::string_view kRtfCodeEnd = "\\wprtf0";

// States whose plain text bytes are document text (or the field instruction, which the
// character insertion diverts).
bool InsertsDirectly(uint8_t state) {
  return state == rdsText || state == rdsFieldInstruction || state == rdsHeader || state == rdsFooter;
}

}  // namespace

uint8_t TRtfScanner::ReadRtf() {
  uint8_t result = rrContinue;
  FTruncation = {};
  FOpenAtEnd = 0;
  for (;;) {
    const int c = NextByte();
    if (c < 0) break;
    const auto b = static_cast<uint8_t>(c);

    // Shape instructions and pictures inside shape results are skipped by counting braces; the
    // closing brace that makes the count negative closes the destination's own group.
    if (FState == rdsShapeInstruction || FState == rdsShapePicture) {
      if (b == '\\') {
        result = SkipEscapeInShape();
        if (result != rrContinue) break;
        continue;
      }
      if (FState == rdsShapeInstruction) ShapeInstructionByte(b);
      if (b == '{' && FShapeBraces < std::numeric_limits<int32_t>::max()) ++FShapeBraces;
      if (b == '}') --FShapeBraces;
      if (FShapeBraces >= 0) continue;
      FShapeBraces = 0;
      result = EndDestination(FState);
      if (result != rrContinue) break;
    } else if (FState == rdsPictureData && IsHexDigit(b)) {
      PictureHexDigit(b);
      continue;
    }
    if (FDepth < 0) break;
    if (FState == rdsColorTable && b == ';') EndColorEntry();

    if (FQuotedName) {
      result = HandleDestinationText(b);
    } else if (FRtfCodeMode) {
      result = HandleRtfCodeByte(b);
    } else {
      switch (b) {
        case 0:
          result = rrStop;  // nothing after a zero byte is read
          FTruncation = kRtfStopZeroByte;
          break;
        case 9:
          // A tab byte in document text is a tab, as "\tab" is; elsewhere it is white space.
          if (!FHexWaiting && HoldsDocumentText(FState) && !SkipFallback()) result = HandleDestinationText(9);
          break;
        case 10:
        case 13:
          break;  // line breaks come only from control words
        case '{':
          FFallbackLeft = 0;  // fallback text never spans groups
          result = PushGroup();
          break;
        case '}':
          FFallbackLeft = 0;
          if (FState == rdsPictureData || FState == rdsPictureName) FinishPicture();
          result = PopGroup();
          break;
        case '\\':
          if (FState == rdsFieldInstruction || FState == rdsNumberTextAfter || FState == rdsNumberTextBefore) {
            result = HandleBackslashLiteral();
          } else {
            result = ReadControlWord();
          }
          break;
        default:
          if (FHexWaiting) {
            if (!IsHexDigit(b)) {
              result = rrStop;  // a broken hexadecimal escape ends the read here
              FTruncation = kRtfStopBrokenHex;
              break;
            }
            FHexValue = static_cast<uint8_t>(FHexValue * 16 + HexValue(b));
            if (++FHexDigits == 2) {
              FHexWaiting = false;
              if (!SkipFallback()) result = HandleDestinationText(FHexValue);
            }
          } else if (SkipFallback()) {
            // a character of a Unicode escape's fallback text
          } else if (InsertsDirectly(FState)) {
            InsertRtfChar(b);
          } else {
            result = HandleDestinationText(b);
          }
          break;
      }
    }
    if (result != rrContinue) break;
    // Anything after the document's closing brace is not read. A fragment without the "rtf"
    // group around it (as pandoc writes) is a series of groups: all of them are read.
    if (FDepth == 0 && FOpened && FRtfDocument) {
      NoteUnreadTail();
      break;
    }
  }
  if (result == rrTooDeep) FTruncation = kRtfStopTooDeep;
  if (result == rrStackUnderflow) FTruncation = kRtfStopExtraBrace;

  // Groups still open when the input ends are closed as their closing braces would close them,
  // so an open header, footer or picture is finished and nothing stays half-built.
  FOpenAtEnd = std::max(FDepth, int32_t{0});
  while (!FGroups.Empty()) {
    if (FState == rdsPictureData || FState == rdsPictureName) FinishPicture();
    PopGroup();
  }
  return result;
}

void TRtfScanner::NoteUnreadTail() {
  int c = NextByte();
  while (c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n') c = NextByte();
  if (c < 0) return;
  FTruncation = c == '}' ? kRtfStopExtraBrace : kRtfStopAfterEnd;
}

uint8_t TRtfScanner::HandleRtfCodeByte(uint8_t b) {
  if (b == static_cast<uint8_t>(kRtfCodeEnd[FRtfCodeMatched])) {
    if (++FRtfCodeMatched == static_cast<int>(kRtfCodeEnd.size())) StartRtfCodeMode(false);
    return rrContinue;
  }
  const int matched = FRtfCodeMatched;
  FRtfCodeMatched = 0;
  for (int i = 0; i < matched; ++i) {
    if (uint8_t r = HandleDestinationText(static_cast<uint8_t>(kRtfCodeEnd[i])); r != rrContinue) return r;
  }
  // The mismatching byte may itself begin the end marker ("\\wprtf0" after a lone backslash).
  if (b == '\\') {
    FRtfCodeMatched = 1;
    return rrContinue;
  }
  return HandleDestinationText(b);
}

void TRtfScanner::StartRtfCodeMode(bool on) {
  FRtfCodeMode = on;
  FRtfCodeMatched = 0;
  if (on) {
    RtfAttr().Flags |= Bit(afsIsRTFCode);
  } else {
    RtfAttr().Flags &= ~Bit(afsIsRTFCode);
  }
}

uint8_t TRtfScanner::SkipEscapeInShape() {
  // Escaped braces and backslashes are not group braces, and the raw data of "\bin" may hold
  // any byte: neither may move the brace count.
  const int c = NextByte();
  if (c < 0 || !IsLetter(c)) return rrContinue;
  TRtfControlWord word;
  ReadWordTail(c, word);
  const std::string_view name = word.Word();
  if (name == "bin" && word.HasParameter) ReadBinary(word.Parameter);
  if (FState != rdsShapeInstruction) return rrContinue;
  if (name == "sn") {
    FShape.PropertyName.clear();
    FShape.NameOpen = true;
  } else if (word.HasParameter && name.starts_with("shp")) {
    if (name == "shpleft") FShape.Left = word.Parameter;
    if (name == "shptop") FShape.Top = word.Parameter;
    if (name == "shpright") FShape.Right = word.Parameter;
    if (name == "shpbottom") FShape.Bottom = word.Parameter;
  } else if (name == "pict" && FShape.PropertyName == "pib" && !FShape.NameOpen && FShapeBraces > 0) {
    // The shape's picture is read as any picture: the brace before it, counted so far, opens
    // its group. The count around it comes back when the group closes.
    FShape.PropertyName.clear();
    FShape.OuterBraces = --FShapeBraces;
    if (const uint8_t result = PushGroup(); result != rrContinue) return result;
    return BeginDestination(rdstPict, 0);
  }
  return rrContinue;
}

void TRtfScanner::ShapeInstructionByte(uint8_t b) {
  if (!FShape.NameOpen) return;
  if (b == '}') {
    FShape.NameOpen = false;
  } else if (IsLetter(b) && FShape.PropertyName.size() < 32) {
    FShape.PropertyName.push_back(static_cast<char>(b));
  }
}

uint8_t TRtfScanner::HandleBackslashLiteral() {
  // In field instructions and numbering texts, escaped characters are read directly.
  const int c = NextByte();
  if (c < 0) return rrEndOfStream;
  if (c == '\\' || c == '{' || c == '}') {
    if (SkipFallback()) return rrContinue;
    if (FState == rdsFieldInstruction) {
      InsertRtfChar(c);
      return rrContinue;
    }
    return HandleDestinationText(c);
  }
  if (c == '\'') {
    const int high = NextByte();
    if (high < 0) return rrEndOfStream;
    if (!IsHexDigit(high)) {
      PutBackByte();
      return HandleDestinationText('\'');
    }
    uint8_t value = static_cast<uint8_t>(HexValue(high) * 16);
    const int low = NextByte();
    if (IsHexDigit(low)) {
      value = static_cast<uint8_t>(value + HexValue(low));
    } else if (low >= 0) {
      PutBackByte();
    }
    return SkipFallback() ? uint8_t{rrContinue} : HandleDestinationText(value);
  }
  PutBackByte();
  return ReadControlWord();
}

void TRtfScanner::ReadWordTail(int first, TRtfControlWord& word) {
  word.Letters[0] = static_cast<char>(first);
  word.Length = 1;
  int c = NextByte();
  for (; IsLetter(c); c = NextByte()) {
    if (word.Length < TRtfControlWord::kMaxLetters) word.Letters[word.Length++] = static_cast<char>(c);
  }
  bool negative = false;
  if (c == '-') {
    negative = true;
    c = NextByte();
  }
  // Parameters saturate at the 32-bit limits instead of overflowing.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  bool digits = false;
  for (; IsDigit(c); c = NextByte()) {
    digits = true;
    value = std::min(value * 10 + (c - '0'), kLimit);
  }
  if (digits) {
    value = negative ? -value : std::min(value, kLimit - 1);
    word.Parameter = static_cast<int32_t>(value);
    word.HasParameter = true;
    FLastParameter = word.Parameter;
  }
  // A blank after the word belongs to it; any other byte is read again.
  if (c >= 0 && c != ' ') PutBackByte();
}

uint8_t TRtfScanner::ReadControlWord() {
  const int c = NextByte();
  if (c < 0) return rrEndOfStream;
  TRtfControlWord word;
  if (IsLetter(c)) {
    ReadWordTail(c, word);
  } else {
    // A control symbol: nothing after it is consumed.
    word.Letters[0] = static_cast<char>(c);
    word.Length = 1;
  }
  return DispatchControl(word);
}

uint8_t TRtfScanner::DispatchControl(const TRtfControlWord& word) {
  const std::string_view name = word.Word();
  if (FDepth == 1 && name == "rtf") FRtfDocument = true;
  // A control word in a Unicode escape's fallback text counts as one of its characters; a hex
  // escape is counted once its digits are read, and binary data must never be read as RTF.
  if (FFallbackLeft > 0 && name != "'" && name != "bin") {
    --FFallbackLeft;
    return rrContinue;
  }
  if (name.size() == 1) {
    switch (name[0]) {
      case '\'':
        StartHexEscape();
        return rrContinue;
      // Escaped braces and the non-breaking blank are text of the current destination, so a
      // skipped group or a table keeps them out of the document.
      case '{':
      case '}':
        return HandleDestinationText(name[0]);
      case '~':
        return HandleDestinationText(' ');
      default:
        break;
    }
  }

  const TRtfKeywordDef* row = FindRtfKeyword(name);
  if (!row) {
    if (FSkipNextUnlisted) {
      if (FState == rdsInfo) {
        FState = rdsInfoValue;
        BeginInfoItem(name);
      } else {
        FState = rdsSkip;
      }
    }
    FSkipNextUnlisted = false;
    return rrContinue;  // not in the table: ignored
  }
  FSkipNextUnlisted = false;

  // In a skipped group only the syntax counts; "\bin" still consumes its data, which must never
  // be read as RTF.
  if (FState == rdsSkip && row->Kind != rkCharacter) {
    if (row->Kind == rkDestination && row->Id == rdstBin) ReadBinary(word.HasParameter ? word.Parameter : 0);
    return rrContinue;
  }
  switch (row->Kind) {
    case rkCharacter:
      // A backslash before a line break is a paragraph end in RTF.
      if (row->Id == rchSourceLineBreak) return ApplyProperty("par", rprPar, 0);
      return HandleDestinationText(row->Id);
    case rkDestination:
      return BeginDestination(row->Id, row->Fixed ? row->Value : word.Parameter);
    case rkProperty:
      return ApplyProperty(name, row->Id, row->Fixed || !word.HasParameter ? row->Value : word.Parameter);
    case rkSpecial:
      return SpecialControl(row->Id);
  }
  return rrBadKind;
}

uint8_t TRtfScanner::SpecialControl(int32_t id) {
  if (FState == rdsSkip) return rrContinue;
  switch (id) {
    case rspNothing:
      return rrContinue;
    case rspHexEscape:
      StartHexEscape();
      return rrContinue;
    case rspSkipUnknown:
      FSkipNextUnlisted = true;
      return rrContinue;
    default:
      return rrBadKind;
  }
}

uint8_t TRtfScanner::PushGroup() {
  const TRtfGroup group{RtfAttr(),     RtfTemplate(),      FState,   FHexWaiting,
                        FTabSetBegun,  FSectionNumbering,  FInTable, FUnicodeCount};
  if (!FGroups.Push(group)) return rrTooDeep;
  FHexWaiting = false;
  ++FDepth;
  FOpened = true;
  return rrContinue;
}

uint8_t TRtfScanner::PopGroup() {
  if (FGroups.Empty()) return rrStackUnderflow;
  uint8_t result = rrContinue;
  const uint8_t innerState = FState;
  if (FState != FGroups.Top().State) result = EndDestination(FState);
  BeforeGroupRestore(FGroups.Top());

  TRtfGroup group;
  FGroups.Pop(group);
  RtfAttr() = group.Attr;
  RtfTemplate() = group.Template;
  // A numbering definition ends with the group that holds it.
  if (FInNumberingDefinition && innerState == rdsText) {
    EndNumberingDefinition();
    FInNumberingDefinition = false;
  }
  const bool wasInTable = FInTable;
  FState = group.State;
  FHexWaiting = group.HexEscape;
  FTabSetBegun = group.TabSetBegun;
  FSectionNumbering = group.SectionNumbering;
  FInTable = group.InTable;
  FUnicodeCount = group.UnicodeCount;
  // A shape's picture read as a group returns to the instructions around it.
  FShapeBraces = FState == rdsShapeInstruction ? FShape.OuterBraces : 0;
  AfterGroupRestore(group, wasInTable);
  --FDepth;
  TakeTemplateWhileEmpty();
  return FDepth < 0 ? uint8_t{rrStackUnderflow} : result;
}

uint8_t TRtfScanner::EndDestination(uint8_t /*state*/) { return rrContinue; }

uint8_t TRtfScanner::BeginDestination(int32_t id, int32_t value) {
  if (FState == rdsSkip) return rrContinue;
  switch (id) {
    case rdstFldedit:
      FState = rdsText;
      break;
    case rdstPict:
      // A shape's result shows its picture only when the shape's own picture showed none.
      FState = FState == rdsShapeResult && FShape.PictureShown ? uint8_t{rdsShapePicture} : uint8_t{rdsPictureData};
      FShapeBraces = 0;
      break;
    case rdstFonttbl:
      FState = rdsFontTable;
      break;
    case rdstColortbl:
      FState = rdsColorTable;
      break;
    case rdstInfo:
      FState = value == 0 ? rdsInfo : rdsUserProps;
      break;
    case rdstInfoItem:
      FState = rdsInfoValue;
      break;
    case rdstPropname:
      FState = rdsPropName;
      break;
    case rdstFootnote:
      FState = KeepsAttributes() ? uint8_t{rdsFootnote} : uint8_t{rdsSkip};
      break;
    case rdstField:
      if (KeepsAttributes()) FState = rdsFieldResult;
      break;
    case rdstPicfile:
      FState = rdsPictureName;
      break;
    case rdstZedozed:
    case rdstWpbackbmp:
      FState = rdsPictureData;
      break;
    case rdstBkmkstart:
    case rdstBkmkend:
      FState = rdsBookmarkName;
      break;
    case rdstFldinst:
      if (KeepsAttributes()) FState = rdsFieldInstruction;
      break;
    case rdstStylesheet:
      FState = rdsStylesheet;
      break;
    case rdstPn:
    case rdstPnseclvl:
      FInNumberingDefinition = true;
      FSectionNumbering = id == rdstPnseclvl;
      FState = rdsText;
      break;
    case rdstPntxta:
      FState = rdsNumberTextAfter;
      break;
    case rdstPntxtb:
      FState = rdsNumberTextBefore;
      break;
    case rdstWptable:
      FState = rdsTableName;
      break;
    case rdstWpmergepar:
      FState = rdsMergeParName;
      break;
    case rdstWpcellname:
      FState = rdsCellName;
      break;
    case rdstWpcellcom:
      FState = rdsCellComment;
      break;
    case rdstBin:
      ReadBinary(value);
      break;
    case rdstListtable:
    case rdstList:
    case rdstListlevel:
    case rdstListoverridetable:
    case rdstLeveltext:
    case rdstLevelnumbers:
      FState = static_cast<uint8_t>(rdsListTable + (id - rdstListtable));
      break;
    case rdstShpinst:
      if (KeepsAttributes()) {
        FState = rdsShapeInstruction;
        FShapeBraces = 0;
        FShape = {};
      }
      break;
    case rdstShprslt:
      FState = rdsShapeResult;
      break;
    case rdstDo:
    case rdstShppict:
    case rdstNonshppict:
      break;  // read as what they hold
    case rdstWpfldfrm:
      FState = rdsFieldFormat;
      break;
    default:
      // Headers and footers not taken, object data, number texts and everything unknown.
      FState = rdsSkip;
      break;
  }
  return rrContinue;
}

uint8_t TRtfScanner::HandleDestinationText(int32_t ch) {
  switch (FState) {
    case rdsText:
    case rdsFieldInstruction:
    case rdsHeader:
    case rdsFooter:
    case rdsShapeResult:
    case rdsFieldResult:
      InsertRtfChar(ch);
      return rrContinue;
    case rdsSkip:
      return rrContinue;
    default:
      return DestinationText(ch);
  }
}

void TRtfScanner::InsertRtfChar(int32_t ch) {
  FTextInserted = true;
  if (FInNumberingDefinition) return;
  if (FState == rdsInfoValue) {
    DestinationText(ch);
    return;
  }
  if (FState == rdsFieldInstruction) {
    if (ch > 10) DestinationText(ch);
    return;
  }
  if (FInStylesheet) return;
  if (ch == 13 || ch == 10 || ch < 1) return;
  if (FState == rdsHeader) FHeaderHasText = true;
  if (FState == rdsFooter) FFooterHasText = true;
  if (ch == rchLine) ch = TextCodeLineBreak;
  if (ch > 255) return;
  FLastInsertedAttr = StoreRtfChar(static_cast<uint8_t>(ch));
  FHasLastInserted = true;
}

void TRtfScanner::ReadBinary(int64_t count) {
  // Never more than the input holds, nothing for a negative count: the data cannot reach back
  // into what was read or beyond the end.
  std::array<uint8_t, 4096> chunk;
  size_t used = 0;
  const bool toPicture = FState == rdsPictureData;
  for (; count > 0; --count) {
    const int c = NextByte();
    if (c < 0) break;
    if (!toPicture) continue;
    chunk[used++] = static_cast<uint8_t>(c);
    if (used == chunk.size()) {
      PictureBinaryData(chunk);
      used = 0;
    }
  }
  if (used > 0) PictureBinaryData(std::span<const uint8_t>(chunk.data(), used));
}

uint8_t TRtfScanner::ApplyProperty(std::string_view /*word*/, int32_t id, int32_t parameter) {
  TAttr& attr = RtfAttr();
  const auto set = [&attr](TOneWrtStyle style, bool on) {
    if (on) {
      attr.Flags |= Bit(style);
    } else {
      attr.Flags &= ~Bit(style);
    }
  };
  switch (id) {
    case rprPar:
    case rprPage:
      if (EndsParagraphs(FState)) {
        FTextInserted = false;
        ParagraphEnd(id);
      }
      break;
    case rprB:
      set(afsBold, parameter != 0);
      break;
    case rprI:
      set(afsItalic, parameter != 0);
      break;
    case rprUl:
      set(afsUnderline, parameter != 0);
      break;
    case rprUldb:
      set(afsHyperLink, parameter != 0);
      break;
    case rprShad:
      set(afsProtected, parameter != 0);
      break;
    case rprStrike:
      set(afsStrikeOut, parameter != 0);
      break;
    case rprV:
      set(afsHidden, parameter != 0);
      break;
    case rprNosupersub:
      set(afsSuper, false);
      set(afsSub, false);
      break;
    case rprSuper:
      set(afsSuper, parameter != 0);
      break;
    case rprSub:
      set(afsSub, parameter != 0);
      break;
    case rprUp:
      set(afsSuper, parameter != 0);
      if (parameter != 0 && FHasLastInserted) attr.Size = FLastInsertedAttr.Size;
      break;
    case rprDn:
      set(afsSub, parameter != 0);
      if (FHasLastInserted) attr.Size = FLastInsertedAttr.Size;
      break;
    case rprPlain:
      attr = TAttr{};
      break;
    case rprFs:
      // Half points, truncated to whole points in 8 bits; 0 means the default size.
      attr.Size = static_cast<uint8_t>(parameter / 2);
      if (attr.Size == 0) attr.Size = static_cast<uint8_t>(DefaultFontSize());
      break;
    case rprWprtf:
      StartRtfCodeMode(parameter != 0);
      break;
    case rprSpecialChar:
      if (parameter == 3 || parameter == 4) return HandleDestinationText('\'');
      if (parameter == 5) return HandleDestinationText(150);
      if (parameter == 6) return HandleDestinationText(160);
      break;
    case rprOptionalHyphen:
      FHyphenNext = true;
      break;
    case rprUc:
      // Writers use 0 to 2; a larger count would only swallow text.
      FUnicodeCount = static_cast<uint8_t>(std::clamp(parameter, int32_t{0}, int32_t{8}));
      break;
    default:
      break;
  }
  return rrContinue;
}

}  // namespace kelvra
