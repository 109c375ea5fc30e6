/*
 * Checks that IsSupportedExtension accepts .htm, .html, .txt and .rtf in any letter case, and any
 * shorter prefix of them down to a lone dot, but nothing else.
 */
#include "app/file_types.h"

#include <gtest/gtest.h>

namespace kelvra::app {
namespace {

TEST(FileTypesTest, SupportedExtensions) {
  for (const char* ext : {".HTM", ".HTML", ".TXT", ".RTF", ".htm", ".Htm", ".rtf", ".H", ".HT", ".T", ".R", "."})
    EXPECT_TRUE(IsSupportedExtension(ext)) << ext;
  for (const char* ext : {"", ".LOG", ".log", ".DOC", ".PDF", ".TXTX"})
    EXPECT_FALSE(IsSupportedExtension(ext)) << ext;
}

}  // namespace
}  // namespace kelvra::app
