/*
 * Decides which reader class name loads a stream. An explicit format name wins first; under "AUTO"
 * the file's extension comes next, and only after both are the stream's first bytes examined. Both
 * byte checks read through TPeekSource, which buffers 512-byte reads and puts the stream back
 * where it was when it goes out of scope. That lets ChooseReaderName try RTF and then HTML on the
 * same stream, and the chosen reader still starts at the caller's position.
 */
#include "readers/reader_choice.h"

#include <array>
#include <cstdint>

#include "platform/streams.h"
#include "platform/text.h"
#include "readers/reader_classes.h"

namespace kelvra {

namespace {

// Reads a stream byte by byte through a small buffer and puts the stream back where it was.
class TPeekSource {
 public:
  explicit TPeekSource(TStream& stream) : stream_(stream), start_(stream.Position()) {}
  // Restoring in the destructor rewinds on every return path, including the early returns in
  // LooksLikeRTF and LooksLikeHTML.
  ~TPeekSource() { stream_.SetPosition(start_); }
  TPeekSource(const TPeekSource&) = delete;
  TPeekSource& operator=(const TPeekSource&) = delete;

  // Next byte, or -1 when the stream has no more.
  int Next() {
    if (index_ == count_) {
      const int64_t got = stream_.Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
      // A zero or negative Read is treated as the end of data, and Next then returns -1; each
      // later call tries Read again.
      count_ = got > 0 ? static_cast<size_t>(got) : 0;
      index_ = 0;
      if (count_ == 0) return -1;
    }
    return buffer_[index_++];
  }

 private:
  TStream& stream_;
  int64_t start_;
  std::array<uint8_t, 512> buffer_{};
  size_t index_ = 0;
  size_t count_ = 0;
};

bool IsHTMLTag(const std::string& tag) {
  static constexpr const char* kTags[] = {"html", "b", "p", "br", "title", "body", "h1"};
  // Comparisons ignore case, so "BR" or "Body" match just as "br" does.
  if (tag.size() >= 4 && SameText(tag.substr(0, 4), "?xml")) return true;
  for (const char* name : kTags)
    if (SameText(tag, name)) return true;
  return false;
}

}  // namespace

bool LooksLikeRTF(TStream& stream) {
  TPeekSource source(stream);
  int ch = source.Next();
  // A UTF-8 byte-order mark that some editors put before every file they save.
  if (ch == 0xEF) {
    // Once 0xEF is seen, the next two bytes must be 0xBB 0xBF or the stream is not RTF.
    if (source.Next() != 0xBB || source.Next() != 0xBF) return false;
    ch = source.Next();
  }
  while (ch == ' ' || ch == 10 || ch == 13 || ch == 9 || ch == 8) ch = source.Next();
  if (ch != '{') return false;
  // The bytes after '{' must be exactly "\rtf" in lower case, so "{\RTF" fails.
  for (char expected : {'\\', 'r', 't', 'f'})
    if (source.Next() != static_cast<uint8_t>(expected)) return false;
  return true;
}

bool LooksLikeHTML(TStream& stream) {
  constexpr int kWindow = 2000;
  constexpr size_t kMaxTag = 8;
  TPeekSource source(stream);
  bool open = false;
  std::string tag;
  int last = -1;
  // The scan ends after 2000 bytes, or on the iteration after a zero byte is read, so binary data
  // stops it early.
  for (int count = 0; count < kWindow && last != 0; ++count) {
    const int ch = source.Next();
    if (ch < 0) break;
    last = ch;
    if (!open) {
      if (ch == '<') {
        open = true;
        tag.clear();
      }
      continue;
    }
    // For "<p>", '<' opens a tag, 'p' is appended and '>' tests "p". Text of up to 8 characters is
    // tested; a ninth character closes the tag at the next byte. Only a carriage return breaks a
    // tag, not a line feed.
    if (tag.size() > kMaxTag || ch == 13) {
      open = false;  // too long, or broken by a carriage return
    } else if (ch == '>') {
      open = false;
      if (IsHTMLTag(tag)) return true;
    } else {
      tag.push_back(static_cast<char>(ch));
    }
  }
  return false;
}

std::string ChooseReaderName(TStream& stream, const std::string& loadExtension, const std::string& textLoadFormat,
                             const TDefaultReaderWriter& names) {
  std::string name;
  const bool autoFormat = SameText(textLoadFormat, "AUTO");
  // The extension decides only under AUTO: ".DOC" gives the RTF reader without the bytes being
  // looked at.
  if (!loadExtension.empty() && autoFormat) {
    if (loadExtension == ".RTF" || loadExtension == ".DOC") name = names.RTFReaderName;
    else if (loadExtension == ".HTM" || loadExtension == ".HTML") name = names.HTMLReaderName;
    else if (loadExtension == ".TXT") name = names.TextReaderName;
  }
  if (!name.empty()) return name;
  if (SameText(textLoadFormat, "RTF")) return names.RTFReaderName;
  if (SameText(textLoadFormat, "HTML")) return names.HTMLReaderName;
  if (SameText(textLoadFormat, "ANSI")) return names.TextReaderName;
  // Any other non-empty format that is not AUTO is returned as the class name itself.
  if (!textLoadFormat.empty() && !autoFormat) return textLoadFormat;
  // The bytes are sniffed only when the format is empty or AUTO and no extension matched.
  if (LooksLikeRTF(stream)) return names.RTFReaderName;
  if (LooksLikeHTML(stream)) return names.HTMLReaderName;
  return names.TextReaderName;
}

}  // namespace kelvra
