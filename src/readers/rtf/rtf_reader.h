#pragma once
// The RTF reader: the scanner's syntax on the reader base's byte source and insertion cursor.
// Registered for creation by name as "TWPRTFReader".
//
// The font, colour and style tables, the remaining character, paragraph and section properties,
// tables, headers, footers, fields, pictures and lists plug in here by overriding the scanner's
// ApplyProperty (property ids), BeginDestination (destination ids), DestinationText (text of
// their destinations), EndDestination and the group hooks, falling back to the scanner for the
// ids they do not take.
#include <string>

#include "model/text_header.h"
#include "readers/rtf/rtf_scanner.h"
#include "readers/text_reader.h"

namespace kelvra {

class TWPRtfReader : public TWPTextReader, protected TRtfScanner {
 public:
  TWPRtfReader() = default;
  std::string ClassName() const override { return "TWPRtfReader"; }

  int ReadFromStream(TStream& stream, PTParagraph& first) override;

  // Called after every read, also after a failure.
  virtual void AfterRead(PTParagraph /*first*/) {}

  using TRtfScanner::IsInDestination;

 protected:
  // The byte source and the document primitives the scanner works on.
  int NextByte() override { return ReadByte(); }
  void PutBackByte() override { UnreadByte(); }
  TAttr& RtfAttr() override { return CurrentAttr; }
  TParagraph& RtfTemplate() override { return ParTemplate; }
  TAttr StoreRtfChar(uint8_t ch) override;
  void ParagraphEnd(int32_t id) override;
  bool KeepsAttributes() const override;
  void TakeTemplateWhileEmpty() override;

  // The page settings the page and section keywords change; written back after the read.
  TPageBlock PageCopy{};

 private:
  // The steps after the byte loop that every read takes, also after a failure.
  void FinishParagraphs(PTParagraph first);
  bool CurrentLineEmpty() const { return !CurrentLine || (LineCount == 0 && !CurrentLine->Prev); }
};

// Start-up of the RTF reader unit: registers the reader under "TWPRTFReader".
void RegisterRtfReader();

}  // namespace kelvra
