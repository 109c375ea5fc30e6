#pragma once
// A document host set up as the converter sets up its own, exporting through the real PDF engine
// library, with the reference printer given back after each test.
#include "fake_engine_support.h"
#include "layout/rich_text_host.h"
#include "model/reference_printer.h"
#include "readers/reader_classes.h"

namespace kelvra::test {

class ConverterHostTest : public FakeEngineTest {
 protected:
  static void SetUpTestSuite() { StartReaderUnits(); }
  void SetUp() override {
    FakeEngineTest::SetUp();
    PDFEngineLibraryName = BinPath(WPPDFLibraryName);
    ConfigureConverterHost(rich_, nullptr);
    rich_.Clear();
  }
  void TearDown() override {
    ReleaseReferencePrinter();
    FakeEngineTest::TearDown();
  }

  TWPRichText rich_;
};

}  // namespace kelvra::test
