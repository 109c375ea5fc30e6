/*
 * Writes the file in a single pass: object numbers are handed out first, each object's byte offset
 * is taken from the counter when it starts, and Finish builds the cross-reference table from those
 * offsets. Stream bodies are first encoded into a memory buffer, so their /Length is known before
 * the dictionary is written. Call Header first, then Reserve a number before writing its object,
 * write each number only once, and call Finish last.
 */
#include "pdfengine/pdf_writer.h"

#include <cstdio>

#include "pdfengine/pdf_syntax.h"
#include "platform/exceptions.h"

namespace kelvra::pdf {

TPdfWriter::TPdfWriter(TPipeline& sink) : counter_("file", &sink) {}

void TPdfWriter::Header(std::string_view version) {
  Raw("%PDF-");
  Raw(version);
  // Bytes above 127 in a comment tell transfer programs the file is binary.
  Raw("\n%\xE2\xE3\xCF\xD3\n");
}

int TPdfWriter::Reserve() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

void TPdfWriter::Begin(int num) {
  // Number 0 is the free-list head and is never written. A stored offset of 0 means "not written
  // yet", which works because Header always comes before the first object.
  if (num <= 0 || static_cast<size_t>(num) >= offsets_.size() || offsets_[static_cast<size_t>(num)] != 0) {
    throw EWPEngineError("object " + std::to_string(num) + " written twice or never reserved");
  }
  offsets_[static_cast<size_t>(num)] = counter_.Count();
  Raw(Int(num));
  Raw(" 0 obj\n");
}

void TPdfWriter::Object(int num, std::string_view body) {
  Begin(num);
  Raw(body);
  // A newline before endobj makes the file easier to repair.
  Raw("\nendobj\n");
}

void TPdfWriter::Stream(int num, std::string_view dict, std::string_view data, const std::string& name) {
  Stream(num, dict, data, name, compression_, {});
}

void TPdfWriter::Stream(int num, std::string_view dict, std::string_view data, const std::string& name,
                        TCompression compression, std::string_view innerFilter) {
  // The data passes through the filter chain, then the encryption stage when one is set, then the
  // length counter, then the buffer. /Length therefore counts the final encoded and encrypted
  // bytes.
  TPlBuffer buffer(name);
  TPlCount length(name, &buffer);
  std::unique_ptr<TPipeline> crypt;
  TPipeline* end = &length;
  if (crypt_) {
    crypt = crypt_->MakeStage(name + " (encryption)", end);
    end = crypt.get();
  }
  TFilterChain chain(name, end, compression, encoding_, innerFilter);
  chain.Head().WriteText(data);
  chain.Head().Finish();

  Begin(num);
  Raw("<<");
  Raw(dict);
  Raw(" /Length ");
  Raw(Int(static_cast<int64_t>(length.Count())));
  if (!chain.FilterEntry().empty()) {
    Raw(" /Filter ");
    Raw(chain.FilterEntry());
  }
  Raw(" >>\nstream\n");
  Raw(buffer.Data());
  Raw("\nendstream\nendobj\n");
}

std::string TPdfWriter::Str(std::string_view bytes) {
  // Encrypted bytes are written as a hex string; unencrypted ones as a literal string.
  if (crypt_) return HexString(crypt_->EncryptBytes(bytes));
  return LiteralString(bytes);
}

std::string TPdfWriter::TextStr(std::string_view utf8) { return Str(TextStringBytes(utf8)); }

void TPdfWriter::Finish(std::string_view trailerExtra) {
  // Every reserved number gets an object, so the table has no holes.
  for (size_t i = 1; i < offsets_.size(); ++i) {
    // A reserved number that was never written gets a null object, so its xref entry points to a
    // real object.
    if (offsets_[i] == 0) Object(static_cast<int>(i), "null");
  }
  uint64_t xref = counter_.Count();
  Raw("xref\n0 ");
  Raw(Int(static_cast<int64_t>(offsets_.size())));
  Raw("\n0000000000 65535 f \n");
  char entry[32];
  for (size_t i = 1; i < offsets_.size(); ++i) {
    // Each entry is exactly 20 bytes, with a 10-digit offset. With objects 1 to 5 reserved,
    // offsets_ holds 6 slots, so the table reads "0 6" and the trailer says /Size 6.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets_[i]));
    Raw(entry);
  }
  Raw("trailer\n<< /Size ");
  Raw(Int(static_cast<int64_t>(offsets_.size())));
  Raw(" ");
  Raw(trailerExtra);
  Raw(" >>\nstartxref\n");
  // startxref gives the offset of the "xref" keyword, taken before the table was written.
  Raw(Int(static_cast<int64_t>(xref)));
  Raw("\n%%EOF\n");
  counter_.Finish();
}

}  // namespace kelvra::pdf
