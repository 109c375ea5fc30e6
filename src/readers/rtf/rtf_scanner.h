#pragma once
// The RTF reader's byte loop, control words, groups and dispatch. It knows the RTF syntax and the
// destination states; it reaches the document only through the few operations a derived class
// supplies (the byte source, the current attribute and paragraph template, storing a character,
// ending a paragraph), so the syntax can be exercised without a document store.
//
// Handlers plug in at two places: ApplyProperty, the switch over the property ids of the keyword
// table, and BeginDestination, the switch over the destination ids. Both handle the ids the
// scanner itself needs and leave every other id to the derived reader.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/records.h"
#include "readers/rtf/rtf_group_stack.h"
#include "readers/rtf/rtf_keywords.h"

namespace kelvra {

// What the text of the current group means.
enum TRtfDestState : uint8_t {
  rdsText = 0,
  rdsSkip = 1,  // skipped group: no text, property, destination or special control takes effect
  rdsFontTable = 2,
  rdsColorTable = 3,
  rdsPictureData = 4,
  rdsPictureName = 5,
  rdsInfo = 6,
  rdsInfoValue = 7,
  rdsPropName = 8,
  rdsUserProps = 9,
  rdsFootnote = 10,
  rdsFieldResult = 12,
  rdsFieldInstruction = 13,
  rdsFieldFormat = 14,
  rdsBookmarkName = 15,
  rdsHeader = 17,
  rdsFooter = 18,
  rdsStylesheet = 19,
  rdsNumberTextAfter = 20,
  rdsNumberTextBefore = 21,
  rdsTableName = 22,
  rdsMergeParName = 23,
  rdsObjectData = 24,  // 24 to 27 exist for object data but are never entered
  rdsCellName = 28,
  rdsCellComment = 29,
  rdsListTable = 30,
  rdsList = 31,
  rdsListLevel = 32,
  rdsListOverrideTable = 33,
  rdsLevelText = 34,
  rdsLevelNumbers = 35,
  rdsShapeInstruction = 36,  // skipped by brace counting, except a "pib" picture
  rdsShapeResult = 37,
  rdsShapePicture = 38,      // skipped by brace counting
};

// Results of the loop's handlers: 0 continues, any other value ends the byte loop.
enum TRtfResult : uint8_t {
  rrContinue = 0,
  rrStackUnderflow = 2,  // a closing brace too many
  rrBadKind = 3,         // a keyword kind or special id outside the defined ones
  rrEndOfStream = 5,     // the stream ended inside a control word
  rrTooDeep = 6,         // groups nested beyond the stack's bound
  rrStop = 7,            // a zero byte, a broken hexadecimal escape
};

// Why the byte loop ended before the end of the input (TRtfScanner::TruncationReason).
inline constexpr std::string_view kRtfStopZeroByte = "a zero byte ends the text";
inline constexpr std::string_view kRtfStopBrokenHex = "a broken hexadecimal escape ends the text";
inline constexpr std::string_view kRtfStopTooDeep = "groups nested too deep end the text";
inline constexpr std::string_view kRtfStopExtraBrace = "a closing brace too many ends the text";
inline constexpr std::string_view kRtfStopAfterEnd = "text after the document's closing brace is not read";

// True for the states whose text is document text: the body, headers and footers, shape and
// field results.
constexpr bool HoldsDocumentText(uint8_t state) {
  return state == rdsText || state == rdsHeader || state == rdsFooter || state == rdsShapeResult ||
         state == rdsFieldResult;
}

// A control word as read after its backslash.
struct TRtfControlWord {
  static constexpr int kMaxLetters = 29;  // further letters are read and dropped
  std::array<char, kMaxLetters> Letters{};
  int Length = 0;
  int32_t Parameter = 0;
  bool HasParameter = false;
  std::string_view Word() const { return {Letters.data(), static_cast<size_t>(Length)}; }
};

class TRtfScanner {
 public:
  virtual ~TRtfScanner() = default;
  TRtfScanner() = default;
  TRtfScanner(const TRtfScanner&) = delete;
  TRtfScanner& operator=(const TRtfScanner&) = delete;

  // Runs the byte loop until the document's closing brace, the end of the input or malformed
  // input, then closes every group still open as its closing brace would. Returns the result
  // that ended the loop (0 at the end of the input or the document).
  uint8_t ReadRtf();

  // Why the last ReadRtf stopped before the end of its input, leaving text unread; empty when
  // it read everything (or dropped nothing but blanks and zero bytes after the document).
  std::string_view TruncationReason() const { return FTruncation; }
  uint8_t State() const { return FState; }
  int32_t GroupDepth() const { return FDepth; }
  // The groups the input left open when it ended (ReadRtf then closes them).
  int32_t GroupsOpenAtEnd() const { return FOpenAtEnd; }
  bool IsInDestination(uint8_t state) const { return FGroups.Contains(state); }

 protected:
  // ---- supplied by the reader ------------------------------------------------------------
  // The next input byte 0..255, or -1 at the end.
  virtual int NextByte() = 0;
  // Steps back over the byte NextByte returned last.
  virtual void PutBackByte() = 0;
  virtual TAttr& RtfAttr() = 0;
  virtual TParagraph& RtfTemplate() = 0;
  // Stores one document character (line capacity, attribute entry); returns the attribute entry
  // it received.
  virtual TAttr StoreRtfChar(uint8_t ch) = 0;
  // Ends the current paragraph ("par", "page", "sect", and a backslash before a line break).
  virtual void ParagraphEnd(int32_t id) = 0;

  // ---- hooks for the table, picture, field and list handlers (empty here) -----------------
  // False in the plain-text memory format: fields and shapes then leave the state unchanged.
  virtual bool KeepsAttributes() const { return true; }
  // True for the states in which "par" and "page" end paragraphs.
  virtual bool EndsParagraphs(uint8_t state) const {
    return state == rdsText || state == rdsHeader || state == rdsFooter || state == rdsShapeResult;
  }
  // The size in points that "fs" 0 gives.
  virtual int32_t DefaultFontSize() const { return 10; }
  // A character of a destination other than document text (font, colour and style tables,
  // information, field instruction, bookmark and cell names, numbering texts, lists, ...).
  virtual uint8_t DestinationText(int32_t /*ch*/) { return rrContinue; }
  virtual uint8_t EndDestination(uint8_t state);
  // The group holding a numbering definition ("pn", "pnseclvl") closed in document text.
  virtual void EndNumberingDefinition() {}
  // A ';' in the colour table; the ';' then reaches DestinationText like any other character.
  virtual void EndColorEntry() {}
  virtual void PictureHexDigit(uint8_t /*digit*/) {}
  virtual void FinishPicture() {}
  virtual void PictureBinaryData(std::span<const uint8_t> /*bytes*/) {}
  virtual void BeginInfoItem(std::string_view /*name*/) {}
  // Before the closing group's attribute and template are restored (field instruction and
  // stylesheet entries remember them) and after its states are restored.
  virtual void BeforeGroupRestore(const TRtfGroup& /*closing*/) {}
  virtual void AfterGroupRestore(const TRtfGroup& /*closed*/, bool /*wasInTable*/) {}
  // The current paragraph takes the template's colour, shading and numbering when its line is
  // still empty.
  virtual void TakeTemplateWhileEmpty() {}

  // ---- the operations of the reader skeleton -----------------------------------------------
  virtual uint8_t ApplyProperty(std::string_view word, int32_t id, int32_t parameter);
  virtual uint8_t BeginDestination(int32_t id, int32_t value);
  virtual uint8_t HandleDestinationText(int32_t ch);
  virtual void InsertRtfChar(int32_t ch);
  virtual uint8_t PushGroup();
  virtual uint8_t PopGroup();
  virtual uint8_t ReadControlWord();
  virtual uint8_t DispatchControl(const TRtfControlWord& word);
  virtual uint8_t SpecialControl(int32_t id);

  // Reads the letters and parameter of a control word whose first byte was read already.
  void ReadWordTail(int first, TRtfControlWord& word);
  // Consumes up to count raw bytes (never past the end, nothing for a negative count); the
  // bytes go to the picture data in a picture destination.
  void ReadBinary(int64_t count);
  void StartHexEscape() { FHexWaiting = true; FHexValue = 0; FHexDigits = 0; }
  void StartRtfCodeMode(bool on);
  // After a Unicode escape that was taken: its fallback text is passed over.
  void SkipUnicodeFallback() { FFallbackLeft = FUnicodeCount; }

  // Scanner state.
  uint8_t FState = rdsText;
  int32_t FDepth = 0;
  int32_t FOpenAtEnd = 0;
  int32_t FLastParameter = 0;
  bool FSkipNextUnlisted = false;  // set by "\*"
  bool FHexWaiting = false;
  uint8_t FHexValue = 0;
  int FHexDigits = 0;
  bool FQuotedName = false;        // a quoted linked picture name is being read
  bool FOpened = false;            // an opening brace was seen
  bool FRtfDocument = false;       // the outermost group is a document ("\\rtf")
  int32_t FShapeBraces = 0;        // brace count in the brace-counted states
  // What the passed-over shape instructions say of the shape: its place on the page (twips),
  // the name of the property being read, and whether the shape showed a picture already (its
  // "pib" property, else its result's first picture; never both).
  struct TShapeInfo {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::string PropertyName;  // the last "sn"; at most 32 letters
    bool NameOpen = false;     // the "sn" group is still being read
    bool PictureShown = false;
    int32_t OuterBraces = 0;   // the brace count around a "pib" picture read as a group
  };
  TShapeInfo FShape;
  bool FRtfCodeMode = false;
  int FRtfCodeMatched = 0;
  uint8_t FUnicodeCount = 1;  // "uc": characters of fallback text after each "u"
  int FFallbackLeft = 0;      // fallback characters still to pass over
  TRtfGroupStack FGroups;
  std::string_view FTruncation;

  // Flags the groups save, and flags of the handlers.
  bool FTabSetBegun = false;
  bool FSectionNumbering = false;
  bool FInTable = false;
  bool FInNumberingDefinition = false;
  bool FInStylesheet = false;
  bool FTextInserted = false;
  bool FHeaderHasText = false;
  bool FFooterHasText = false;
  bool FHyphenNext = false;

  // The attribute of the last inserted character, kept as a value: "up" and "dn" read its size
  // after the line that held it may have been trimmed or reallocated.
  TAttr FLastInsertedAttr{};
  bool FHasLastInserted = false;

 private:
  uint8_t HandleBackslashLiteral();
  uint8_t SkipEscapeInShape();
  // A plain byte of shape instructions: the letters of a property name.
  void ShapeInstructionByte(uint8_t b);
  uint8_t HandleRtfCodeByte(uint8_t b);
  // Called at the document's closing brace: notes when more than blanks and zero bytes follow.
  void NoteUnreadTail();
  // True (and one fewer left) while the fallback text of a Unicode escape is passed over: a byte,
  // a hexadecimal escape or a control word each count as one character.
  bool SkipFallback() {
    if (FFallbackLeft <= 0) return false;
    --FFallbackLeft;
    return true;
  }
};

}  // namespace kelvra
