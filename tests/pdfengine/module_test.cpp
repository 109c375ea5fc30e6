// The built module loads by its file name and exports exactly the entry points the export resolves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "pdfengine/wppdf_abi.h"

namespace kelvra {
namespace {

TEST(PdfEngineModule, ExportsTheEightEntryPoints) {
  std::string path = std::string(KELVRA_BIN_DIR) + "/" + WPPDFLibraryName;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const char* name : WPPDFEntryNames) EXPECT_NE(dlsym(module, name), nullptr) << name;
  // Nothing of the core leaks out of the module.
  EXPECT_EQ(dlsym(module, "_ZN6kelvra9ExceptionD0Ev"), nullptr);
  dlclose(module);
}

TEST(PdfEngineModule, RecordsAreByteExact) {
  EXPECT_EQ(sizeof(TWPPDFActionRecord), 576u);
  EXPECT_EQ(sizeof(TWPPDFPageRecord), 37u);
  EXPECT_EQ(offsetof(TWPPDFPageRecord, CreateThumbnail), 32u);
}

}  // namespace
}  // namespace kelvra
