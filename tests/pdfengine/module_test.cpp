// The built module loads by its file name and exports exactly the entry points the export resolves.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "engine_driver.h"
#include "pdfengine/wppdf_abi.h"

namespace kelvra {
namespace {

// Loads the module by the path built from KELVRA_BIN_DIR and WPPDFLibraryName and checks that each
// name in WPPDFEntryNames resolves.
TEST(PdfEngineModule, ExportsTheEightEntryPoints) {
  std::string path = std::string(KELVRA_BIN_DIR) + "/" + WPPDFLibraryName;
  // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency fails here
  // rather than at the first call; RTLD_LOCAL keeps the module's symbols out of later lookups.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const char* name : WPPDFEntryNames) EXPECT_NE(dlsym(module, name), nullptr) << name;
  // Nothing of the core leaks out of the module.
  EXPECT_EQ(dlsym(module, "_ZN6kelvra9ExceptionD0Ev"), nullptr);
  // Pointers returned by dlsym are invalid after this, so every check comes before it.
  dlclose(module);
}

TEST(PdfEngineModule, WritesADocumentThroughTheLoadedModule) {
  test::TLoadedModule module;
  ASSERT_NE(module.Handle, nullptr) << dlerror();
  ASSERT_TRUE(module.Complete());
  auto initialize = module.Initialize;
  auto finalize = module.Finalize;
  auto setIProp = module.SetIProp;
  auto setSProp = module.SetSProp;
  auto initPage = module.InitializePage;
  auto action = module.Action;
  auto exec = module.Exec;

  test::TempDir dir;
  std::string file = dir.file("module.pdf");
  // A null handle means initialization failed, and every later call takes this handle.
  TWPPDFHandle h = initialize(20, 116, 56, 1, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  setIProp(h, wpipCompressStreamMethod, wpCompressFlate);
  setSProp(h, wpspTitle, "Through the module");
  setIProp(h, wpipInterfaceLevel, 200);
  ASSERT_EQ(action(h, wpacBeginDoc, 0, const_cast<char*>(file.c_str())), 0);
  TWPPDFPageRecord page{};
  page.Width = 816;
  page.Height = 1056;
  page.XRes = page.YRes = 96;
  initPage(h, 0, &page);
  action(h, wpacStartPage, 0, nullptr);
  TPaintItem item{};
  item.Kind = pikTextRun;
  item.FontHeight = 16;
  item.TextY = 100;
  item.BackColor = PaintItemNoColor;
  // snprintf bounds the copy to the fixed FontName array and always terminates it.
  std::snprintf(item.FontName, sizeof item.FontName, "%s", "Arial");
  TWPPDFRect r{96, 84, 300, 104};
  // 14 is the byte length of "Loaded by name".
  exec(h, &item, &r, "Loaded by name", 14, nullptr);
  action(h, wpacEndPage, 0, nullptr);
  action(h, wpacEndDoc, 0, nullptr);
  EXPECT_EQ(action(h, wpacSave, 0, const_cast<char*>(file.c_str())), 0);
  // Release comes before finalize, and the handle is not used after finalize.
  action(h, wpacRelease, 0, nullptr);
  finalize(h);
  EXPECT_EQ(test::RunTool("qpdf --check " + test::Quote(file)).Status, 0);
  EXPECT_NE(test::RunTool("pdftotext " + test::Quote(file) + " -").Output.find("Loaded by name"), std::string::npos);
  EXPECT_NE(test::RunTool("pdfinfo " + test::Quote(file)).Output.find("Through the module"), std::string::npos);
}

TEST(PdfEngineModule, RecordsAreByteExact) {
  // The sizes and offset are pinned because these records cross the module boundary as raw bytes;
  // an odd 37 means the page record ends without alignment padding.
  EXPECT_EQ(sizeof(TWPPDFActionRecord), 576u);
  EXPECT_EQ(sizeof(TWPPDFPageRecord), 37u);
  EXPECT_EQ(offsetof(TWPPDFPageRecord, CreateThumbnail), 32u);
}

}  // namespace
}  // namespace kelvra
