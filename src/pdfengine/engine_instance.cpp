/*
 * Keeps one engine instance's state: the integer and string properties the export sets, the
 * document being written, and the first failure. Action routes each code: BeginDoc builds a
 * TPdfDocument from a snapshot of the properties, and later codes reach the document only while
 * one exists and no failure is recorded. Paint hands each item to the trace sink first, then to
 * the document's sink. A page record may arrive before BeginDoc; it is kept and applied to each
 * new document.
 */
#include "pdfengine/engine_instance.h"

#include <string.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/exceptions.h"

namespace kelvra::pdf {
namespace {

// Texts from the export are NUL-terminated; a bound keeps a missing terminator harmless.
std::string BoundedString(const char* text, size_t limit = 1 << 20) {
  // A null text gives an empty string; strnlen stops at the limit (1 MiB), so a missing terminator
  // reads no further than that.
  if (!text) return {};
  return std::string(text, strnlen(text, limit));
}

}  // namespace

TEngineInstance::TEngineInstance(TWPPDFEngineCallback callback, void* component)
    : callback_(callback), component_(component), random_(MakeSystemRandom()), clock_(MakeSystemClock()) {}

TEngineInstance::~TEngineInstance() {
  // Passwords set but never consumed by BeginDoc are zeroed here too.
  WipeString(wpspUserPassword);
  WipeString(wpspOwnerPassword);
}

void TEngineInstance::SetSProp(int32_t id, const char* text) {
  // The old value's bytes are zeroed before the entry is replaced, so a previous password does not
  // linger in released memory.
  WipeString(id);
  strings_[id] = BoundedString(text);
}

void TEngineInstance::WipeString(int32_t id) noexcept {
  auto it = strings_.find(id);
  if (it == strings_.end()) return;
  // explicit_bzero is used because a plain memset before erase may be optimised away; erasing
  // afterwards makes StrProp return empty for this id.
  if (!it->second.empty()) explicit_bzero(it->second.data(), it->second.size());
  strings_.erase(it);
}

int32_t TEngineInstance::IntProp(int32_t id, int32_t fallback) const {
  auto it = ints_.find(id);
  return it == ints_.end() ? fallback : it->second;
}

std::string TEngineInstance::StrProp(int32_t id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : it->second;
}

void TEngineInstance::SetSources(std::unique_ptr<TRandomSource> random, std::unique_ptr<TClock> clock) {
  if (random) random_ = std::move(random);
  if (clock) clock_ = std::move(clock);
}

void TEngineInstance::Message(int32_t value, const std::string& text) noexcept {
  if (callback_) callback_(component_, wpcbMessage, value, text.c_str());
}

void TEngineInstance::FailWith(int32_t value, const std::string& text) noexcept {
  // Only the first failure's value and text are stored for repeating; every failure still goes to
  // the callback.
  const bool first = !failed_;
  failed_ = true;
  try {
    if (first) {
      failureValue_ = value;
      failureText_ = text;
    }
    Message(value, text);
  } catch (...) {
    // Without memory for the text the document is still marked failed.
  }
}

int32_t TEngineInstance::RepeatFailure() noexcept {
  // Always returns 1; the text can be empty when storing it ran out of memory, and then nothing is
  // repeated.
  if (!failureText_.empty()) Message(failureValue_, failureText_);
  return 1;
}

void TEngineInstance::Fail(const std::exception& failure) noexcept {
  try {
    // System errors keep their own number with strerror's reason; bad_alloc is reported as ENOMEM,
    // e.g. value 12 with "Cannot allocate memory" on Linux.
    if (const auto* system = dynamic_cast<const EOSError*>(&failure)) {
      FailWith(system->ErrorCode, std::strerror(system->ErrorCode));
    } else if (dynamic_cast<const std::bad_alloc*>(&failure)) {
      FailWith(ENOMEM, std::strerror(ENOMEM));
    } else {
      FailWith(0, std::string("PDF engine: ") + failure.what());
    }
  } catch (...) {
    // Even when building the message throws, the document stays marked failed.
    failed_ = true;
  }
}

void TEngineInstance::Fail(const std::string& message) noexcept {
  try {
    FailWith(0, "PDF engine: " + message);
  } catch (...) {
    failed_ = true;
  }
}

TDocumentSettings TEngineInstance::Settings() const {
  TDocumentSettings s;
  // An unset or unknown method reads as 0 and falls to no compression.
  switch (IntProp(wpipCompressStreamMethod)) {
    case wpCompressFlate: s.Compression = TCompression::Flate; break;
    case wpCompressRunlength: s.Compression = TCompression::RunLength; break;
    case wpCompressFastFlate: s.Compression = TCompression::FastFlate; break;
    default: s.Compression = TCompression::None; break;
  }
  switch (IntProp(wpipEncodeStreamMethod)) {
    case wpASCII85Encode: s.Encoding = TEncoding::ASCII85; break;
    case wpASCIIHexEncode: s.Encoding = TEncoding::ASCIIHex; break;
    default: s.Encoding = TEncoding::None; break;
  }
  // Unlike the other properties, an unset font mode means TrueType fonts.
  s.FontMode = IntProp(wpipFontMode, wpUseTrueTypeFonts);
  s.ExcludedFonts = StrProp(wpspExcludedFonts);
  s.Author = StrProp(wpspAuthor);
  s.Title = StrProp(wpspTitle);
  s.Subject = StrProp(wpspSubject);
  s.Keywords = StrProp(wpspKeywords);
  s.Producer = StrProp(wpspProducer);
  s.CreationDate = StrProp(wpspCreationDate);
  s.ModificationDate = StrProp(wpspModificationDate);
  s.PageMode = IntProp(wpipPageMode);
  s.ZoomMode = IntProp(wpipZoomMode);
  s.AutoLinks = (IntProp(wpipOptions) & wpCreateAutoLinks) != 0;
  s.ClipText = (IntProp(wpipModes) & kDevModeNoTextRectClipping) == 0;
  s.Images.JpegQuality = JpegQualityFromProperty(IntProp(wpipJPEGQuality));
  s.Images.ConvertJpegData = IntProp(wpipConvertJPEGData) != 0;
  // One byte carries the set.
  s.Encryption = IntProp(wpipEncryption) & 0xFF;
  // Passwords are read only when the encrypt-file bit is set; otherwise the settings carry none.
  if (s.Encryption & wpEncryptFile) {
    s.UserPassword = StrProp(wpspUserPassword);
    s.OwnerPassword = StrProp(wpspOwnerPassword);
  }
  return s;
}

int32_t TEngineInstance::BeginDoc(const char* fileName) {
  // A document still open is dropped unsaved.
  doc_.reset();
  failed_ = false;
  failureValue_ = 0;
  failureText_.clear();
  dispatch_ = TPaintDispatch();
  traceDispatch_ = TPaintDispatch();
  // Settings copies the passwords before they are wiped, so this order matters.
  TDocumentSettings settings = Settings();
  // The passwords are kept only until the document has made its keys.
  WipeString(wpspUserPassword);
  WipeString(wpspOwnerPassword);
  try {
    doc_ = std::make_unique<TPdfDocument>(settings, BoundedString(fileName), *random_, *clock_);
  } catch (const std::exception& e) {
    doc_.reset();
    Fail(e);
    return 1;
  }
  // A page record given before this document began still applies to it.
  if (havePendingPage_) doc_->SetPageRecord(pendingPage_);
  return 0;
}

int32_t TEngineInstance::EndDoc() {
  if (!doc_) return 1;
  // A failed document is not finished; the failure is reported again instead.
  if (failed_) return RepeatFailure();
  doc_->Finish();
  return 0;
}

void TEngineInstance::InitializePage(const TWPPDFPageRecord& record) {
  pendingPage_ = record;
  havePendingPage_ = true;
  if (doc_) doc_->SetPageRecord(record);
}

int32_t TEngineInstance::Action(int32_t code, int32_t value, void* pointer) {
  auto record = [pointer]() -> const TWPPDFActionRecord* { return static_cast<const TWPPDFActionRecord*>(pointer); };
  if (code == wpacBeginDoc) return BeginDoc(static_cast<const char*>(pointer));
  // Release is honoured even without a document or after a failure.
  if (code == wpacRelease) {
    doc_.reset();  // an unsaved file is removed with it
    return 0;
  }
  if (!doc_) return 0;
  if (failed_) {
    // Nothing is written after a failure; ending and saving report it.
    return code == wpacEndDoc || code == wpacSave ? RepeatFailure() : 0;
  }
  switch (code) {
    case wpacEndDoc:
      return EndDoc();
    case wpacStartPage:
      doc_->StartPage();
      return 0;
    case wpacEndPage:
      doc_->EndPage();
      return 0;
    case wpacCopyToMemory: {
      // With a null pointer or value <= 0 this is a size query returning the data's length (capped
      // at INT32_MAX); otherwise at most value bytes are copied, e.g. 5000 bytes of data with
      // value 4096 copies and returns 4096.
      if (!doc_->Finished()) doc_->Finish();
      const std::string* data = doc_->MemoryData();
      if (!data) return 0;
      if (!pointer || value <= 0) return static_cast<int32_t>(std::min<size_t>(data->size(), INT32_MAX));
      size_t n = std::min(data->size(), static_cast<size_t>(value));
      std::memcpy(pointer, data->data(), n);
      return static_cast<int32_t>(n);
    }
    case wpacSave:
      doc_->Save(BoundedString(static_cast<const char*>(pointer)));
      return 0;
    case wpacLinkArea:
      if (record()) doc_->AddLink(*record());
      return 0;
    case wpacNamedDestination:
      if (record()) doc_->AddDestination(*record());
      return 0;
    case wpacOutline:
      // The outline's own result is passed back to the caller.
      return record() ? doc_->AddOutline(*record()) : 0;
    case wpacStartTemplate:
      if (record()) doc_->StartTemplate(*record());
      return 0;
    case wpacEndTemplate:
      doc_->EndTemplate();
      return 0;
    case wpacPlaceTemplate:
      if (record()) doc_->PlaceTemplate(*record());
      return 0;
    case wpacDrawMetafile:
      if (record()) doc_->DrawMetafile(value, *record());
      return 0;
    default:
      // 4551 is accepted and ignored.
      return 0;
  }
}

void TEngineInstance::Paint(const TPaintItem& item, const TWPPDFRect* rect, const char* chars, int32_t count,
                            const int32_t* advances) {
  // The trace sink sees every item, even with no document or after a failure.
  if (trace_) traceDispatch_.Dispatch(*trace_, item, rect, chars, count, advances);
  if (!doc_ || failed_) return;
  TPaintSink* sink = doc_->Sink();
  if (sink) dispatch_.Dispatch(*sink, item, rect, chars, count, advances);
}

}  // namespace kelvra::pdf
