#pragma once
// Writes a PDF file front to back: numbered objects, streams through the document's filter
// chain, the cross-reference table and the trailer. Cross-reference offsets and stream lengths
// come from byte counters in the chains, never from separate sums.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/pipeline.h"
#include "pdfengine/stream_filters.h"

namespace kelvra::pdf {

// Encryption of strings and streams (one key for the whole file).
class TCrypt {
 public:
  virtual ~TCrypt() = default;
  virtual std::string EncryptBytes(std::string_view plain) = 0;
  // A stage that encrypts everything written through it.
  virtual std::unique_ptr<TPipeline> MakeStage(const std::string& name, TPipeline* next) = 0;
};

class TPdfWriter {
 public:
  explicit TPdfWriter(TPipeline& sink);

  void SetFilters(TCompression compression, TEncoding encoding) {
    compression_ = compression;
    encoding_ = encoding;
  }
  // From now on strings written with Str/TextStr and streams are encrypted.
  void SetCrypt(TCrypt* crypt) { crypt_ = crypt; }

  void Header(std::string_view version);
  int Reserve();
  void Object(int num, std::string_view body);
  // A stream object: `dict` holds the entries besides /Length and /Filter.
  void Stream(int num, std::string_view dict, std::string_view data, const std::string& name);
  // The same with the compression chosen for this stream (images keep their own) and the filter
  // the data is already encoded with, if any; the document's encoding still wraps it.
  void Stream(int num, std::string_view dict, std::string_view data, const std::string& name,
              TCompression compression, std::string_view innerFilter);
  // A string value (encrypted when encryption is on).
  std::string Str(std::string_view bytes);
  // A text string from UTF-8.
  std::string TextStr(std::string_view utf8);
  // Cross-reference table and trailer; `trailerExtra` holds /Root, /Info, /ID, /Encrypt entries.
  void Finish(std::string_view trailerExtra);
  uint64_t Offset() const { return counter_.Count(); }

 private:
  void Raw(std::string_view text) { counter_.WriteText(text); }
  void Begin(int num);
  TPlCount counter_;
  std::vector<uint64_t> offsets_{0};  // by object number; 0 = not written yet
  TCompression compression_ = TCompression::None;
  TEncoding encoding_ = TEncoding::None;
  TCrypt* crypt_ = nullptr;
};

}  // namespace kelvra::pdf
