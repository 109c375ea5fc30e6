#pragma once
// Shared set-up of the export tests: the recording fake library loaded in place of the real one,
// its call log, and an export component with its protected state opened for inspection.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdfexport/custom_pdf_export.h"
#include "pdfexport/engine_library.h"
#include "platform/exceptions.h"
#include "platform/win_math.h"
#include "test_support.h"

namespace kelvra::test {

// Runs a command; returns its exit status and what it printed.
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string BinPath(const std::string& name) { return std::string(KELVRA_BIN_DIR) + "/" + name; }

// The component with its protected state visible; with Prepared it fills the page record of the
// initial WPPDF_InitializePage the way the document export does, and it passes the store's record
// sizes to WPPDF_Initialize as that export does.
class ExportProbe : public TWPCustomPDFExport {
 public:
  explicit ExportProbe(bool prepared = false) : prepared_(prepared) {
    InitAttrSize = 20;
    InitParSize = 116;
    InitLineSize = 56;
  }
  using TWPCustomPDFExport::ActionHandle;
  using TWPCustomPDFExport::DefaultXDpi;
  using TWPCustomPDFExport::DefaultYDpi;
  using TWPCustomPDFExport::EngineHandle;
  using TWPCustomPDFExport::PagesStarted;
  using TWPCustomPDFExport::PageXDpi;
  using TWPCustomPDFExport::PageYDpi;
  using TWPCustomPDFExport::PageMetafile;
  using TWPCustomPDFExport::SendPaintItem;

 protected:
  void PreparePageRecord(int32_t index, TWPPDFPageRecord& record, int32_t xDpi, int32_t yDpi) override {
    TWPCustomPDFExport::PreparePageRecord(index, record, xDpi, yDpi);
    if (!prepared_) return;
    record = {};
    record.Width = MulDiv(8 * 1440 + 720, xDpi, 1440);  // 8.5 x 11 inches
    record.Height = MulDiv(11 * 1440, yDpi, 1440);
    record.XRes = xDpi;
    record.YRes = yDpi;
    ExportPageWidth = record.Width;
    ExportPageHeight = record.Height;
    PageRecordPrepared = true;
    PageRecord = record;
  }

 private:
  bool prepared_;
};

// Loads the fake (or another library) by name for one test and unloads it afterwards, so every
// test starts with nothing loaded.
class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FinalizePDFEngineUnit());
    savedName_ = PDFEngineLibraryName;
    PDFEngineLibraryName = BinPath("kelvra_fake_pdfengine.so");
    log_ = dir_.file("calls.log");
    ::setenv("KELVRA_FAKE_PDF_LOG", log_.c_str(), 1);
    ::unsetenv("KELVRA_FAKE_PDF_FAIL");
    ::unsetenv("KELVRA_FAKE_PDF_EVENTS");
    ::unsetenv("KELVRA_FAKE_PDF_REASON");
  }
  void TearDown() override {
    ::unsetenv("KELVRA_FAKE_PDF_LOG");
    ::unsetenv("KELVRA_FAKE_PDF_FAIL");
    ::unsetenv("KELVRA_FAKE_PDF_EVENTS");
    ::unsetenv("KELVRA_FAKE_PDF_REASON");
    EXPECT_TRUE(FinalizePDFEngineUnit()) << "a component is still attached";
    PDFEngineLibraryName = savedName_;
  }

  // The calls recorded since the last Calls() (or the start of the test).
  std::vector<std::string> Calls() {
    std::istringstream in(ReadFile(log_));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, lines.size())),
                                   lines.end());
    seen_ = lines.size();
    return fresh;
  }

  // The recorded calls whose text contains what.
  std::vector<std::string> CallsWith(const std::string& what) {
    std::vector<std::string> out;
    for (const std::string& line : Calls())
      if (line.find(what) != std::string::npos) out.push_back(line);
    return out;
  }

  TempDir dir_;
  std::string log_;
  std::string savedName_;
  size_t seen_ = 0;
};

}  // namespace kelvra::test
