#pragma once
// What the export asks of the document it prints. The document host implements it; the export
// refers to its source and never owns it, so the host may live in a layer the export does not
// link against directly.

namespace kelvra {

class TWPPDFTextSource {
 public:
  virtual ~TWPPDFTextSource() = default;

  // Formats the whole text again (before a page record is prepared).
  virtual void ReformatDocument() = 0;
  // The export changed marks in the document: redraw what shows it.
  virtual void Invalidate() = 0;
};

}  // namespace kelvra
