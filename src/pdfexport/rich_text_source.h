#pragma once
// The document host as the export's text source. The host lives in the layout library, which
// knows nothing of the export; this adapter joins the two where both are known.
#include "layout/rich_text_host.h"
#include "pdfexport/pdf_text_source.h"

namespace kelvra {

class TWPRichTextSource final : public TWPPDFTextSource {
 public:
  explicit TWPRichTextSource(TWPCustomRtfEdit& host) : host_(host) {}

  void ReformatDocument() override { host_.ReformatDocument(); }
  void Invalidate() override { host_.Invalidate(); }

  TWPCustomRtfEdit& Host() const { return host_; }

 private:
  TWPCustomRtfEdit& host_;
};

}  // namespace kelvra
