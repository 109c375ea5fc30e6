/*
 * Stands in for the input and the document model of TRtfScanner, so a read can be checked without
 * building a real document. The base scanner's ReadRtf pulls bytes through NextByte and
 * PutBackByte and changes the one attribute record that RtfAttr hands out. Each character it
 * stores goes through StoreRtfChar into the last Paragraph, and ParagraphEnd opens the next one.
 * Control words are logged before the base dispatches them. Destination, picture and
 * destination-text hooks append to public members. Set TakeHeaders before calling ReadRtf, then
 * inspect the members.
 */
#pragma once
// A scanner over a byte string that records the document it would build: paragraphs of text with
// one attribute entry per character, plus the control words, destinations and hooks it saw.
#include <string>
#include <vector>

#include "readers/rtf/rtf_scanner.h"

namespace kelvra::test {

class RecordingScanner : public TRtfScanner {
 public:
  struct Paragraph {
    std::string Text;
    std::vector<TAttr> Attrs;
  };

  // Starts with one empty paragraph, so Paragraphs.back() in StoreRtfChar always has a target.
  // startSize seeds the attribute size the base scanner changes from.
  explicit RecordingScanner(std::string input, uint8_t startSize = 10) : input_(std::move(input)) {
    attr_.Size = startSize;
    Paragraphs.emplace_back();
  }

  // Paragraph texts joined by '|'.
  std::string Text() const {
    std::string out;
    // The separator goes only between paragraphs, so "Hello\par World" gives "Hello|World", while
    // a final \par leaves a trailing empty paragraph and a trailing '|'.
    for (size_t i = 0; i < Paragraphs.size(); ++i) out += (i ? "|" : "") + Paragraphs[i].Text;
    return out;
  }
  size_t Consumed() const { return pos_; }

  std::vector<Paragraph> Paragraphs;
  std::vector<TRtfControlWord> Words;
  std::vector<uint8_t> EndedDestinations;
  int FinishedPictures = 0;
  std::string PictureBytes;
  std::string DestinationChars;
  bool TakeHeaders = false;  // header keywords enter the header state instead of skipping

 protected:
  int NextByte() override {
    // -1 tells the base scanner the input is exhausted; a cast through uint8_t keeps bytes at 0x80
    // and above positive.
    if (pos_ >= input_.size()) return -1;
    return static_cast<uint8_t>(input_[pos_++]);
  }
  // Steps back over the byte NextByte last returned, so the base reads it again.
  void PutBackByte() override { --pos_; }
  TAttr& RtfAttr() override { return attr_; }
  TParagraph& RtfTemplate() override { return template_; }
  TAttr StoreRtfChar(uint8_t ch) override {
    TAttr entry = attr_;
    // The base sets FHyphenNext on an optional hyphen; clearing it here puts afsHyphen on exactly
    // one following character.
    if (FHyphenNext) {
      entry.Flags |= Bit(afsHyphen);
      FHyphenNext = false;
    }
    Paragraphs.back().Text += static_cast<char>(ch);
    Paragraphs.back().Attrs.push_back(entry);
    return entry;
  }
  void ParagraphEnd(int32_t) override { Paragraphs.emplace_back(); }
  uint8_t DispatchControl(const TRtfControlWord& word) override {
    Words.push_back(word);
    return TRtfScanner::DispatchControl(word);
  }
  uint8_t BeginDestination(int32_t id, int32_t value) override {
    // With TakeHeaders set and outside a skipped group, a header or footer enters its own state
    // and its text is stored. Without it the base handles the keyword, which skips the group.
    if (TakeHeaders && State() != rdsSkip && (id == rdstHeader || id == rdstFooter)) {
      FState = id == rdstHeader ? rdsHeader : rdsFooter;
      return rrContinue;
    }
    return TRtfScanner::BeginDestination(id, value);
  }
  uint8_t EndDestination(uint8_t state) override {
    // States arrive in the order the groups close, innermost first, and the base continues the
    // read.
    EndedDestinations.push_back(state);
    return rrContinue;
  }
  void FinishPicture() override { ++FinishedPictures; }
  void PictureHexDigit(uint8_t digit) override { PictureBytes += static_cast<char>(digit); }
  void PictureBinaryData(std::span<const uint8_t> bytes) override { PictureBytes.append(bytes.begin(), bytes.end()); }
  uint8_t DestinationText(int32_t ch) override {
    DestinationChars += static_cast<char>(ch);
    return rrContinue;
  }

 private:
  std::string input_;
  size_t pos_ = 0;
  TAttr attr_{};
  TParagraph template_{};
};

}  // namespace kelvra::test
