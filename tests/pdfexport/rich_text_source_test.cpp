/*
 * Checks that a rich-text source, used through its PDF text-source interface, reformats by way of
 * its host control, so a destroyed window handle exists again afterwards.
 */
#include "pdfexport/rich_text_source.h"

#include <gtest/gtest.h>

#include "model/reference_printer.h"

namespace kelvra {
namespace {

TEST(RichTextSource, TheExportReformatsThroughTheHost) {
  TWPRichText rich;
  ConfigureConverterHost(rich, nullptr);
  rich.Clear();
  TWPRichTextSource source(rich);
  // Calls go through this base reference, as the export makes them.
  TWPPDFTextSource& text = source;
  rich.DestroyWnd();  // the host's reformat makes the window again
  EXPECT_FALSE(rich.HandleAllocated());
  text.ReformatDocument();
  EXPECT_TRUE(rich.HandleAllocated());
  text.Invalidate();
  EXPECT_EQ(&source.Host(), &rich);
  ReleaseReferencePrinter();
}

}  // namespace
}  // namespace kelvra
