#pragma once
// One engine instance (the handle of the C entry points): the properties the export sets, the
// document it is writing, and the message callback. Instances share nothing.
#include <map>
#include <memory>
#include <string>

#include "pdfengine/paint_sink.h"
#include "pdfengine/pdf_document.h"
#include "pdfengine/sources.h"
#include "pdfengine/wppdf_abi.h"

namespace kelvra::pdf {

class TEngineInstance {
 public:
  TEngineInstance(TWPPDFEngineCallback callback, void* component);
  ~TEngineInstance();  // wipes the stored passwords

  void SetIProp(int32_t id, int32_t value) { ints_[id] = value; }
  void SetSProp(int32_t id, const char* text);
  void InitializePage(const TWPPDFPageRecord& record);
  int32_t Action(int32_t code, int32_t value, void* pointer);
  void Paint(const TPaintItem& item, const TWPPDFRect* rect, const char* chars, int32_t count,
             const int32_t* advances);

  int32_t IntProp(int32_t id, int32_t fallback = 0) const;
  std::string StrProp(int32_t id) const;

  // The entry points' one reaction to a failure: the document is marked failed (later items
  // are ignored, ending it reports the failure) and the failure goes to the message callback.
  // When the system refused (a full disk, a missing folder, out of memory) the message carries
  // the system's error number and its reason, which the export adds to its own message after
  // the file's name; otherwise 0 and the library's description.
  // Ending or saving a failed document reports its failure again, so the caller, which keeps
  // only what the library said during one call, still learns why.
  void Fail(const std::exception& failure) noexcept;
  void Fail(const std::string& message) noexcept;
  bool Failed() const { return failed_; }
  void Message(int32_t value, const std::string& text) noexcept;

  // Tests put fixed sources in for byte-identical files.
  void SetSources(std::unique_ptr<TRandomSource> random, std::unique_ptr<TClock> clock);
  // Tests may watch the items as the library decodes them.
  void SetTraceSink(TPaintSink* sink) { trace_ = sink; }

 private:
  int32_t BeginDoc(const char* fileName);
  TDocumentSettings Settings() const;
  void WipeString(int32_t id) noexcept;
  int32_t EndDoc();
  void FailWith(int32_t value, const std::string& text) noexcept;
  int32_t RepeatFailure() noexcept;

  TWPPDFEngineCallback callback_;
  void* component_;
  std::map<int32_t, int32_t> ints_;
  std::map<int32_t, std::string> strings_;
  std::unique_ptr<TRandomSource> random_;
  std::unique_ptr<TClock> clock_;
  std::unique_ptr<TPdfDocument> doc_;
  TWPPDFPageRecord pendingPage_{};
  bool havePendingPage_ = false;
  TPaintDispatch dispatch_;
  TPaintDispatch traceDispatch_;
  TPaintSink* trace_ = nullptr;
  bool failed_ = false;
  int32_t failureValue_ = 0;
  std::string failureText_;  // the first failure's message
};

}  // namespace kelvra::pdf
