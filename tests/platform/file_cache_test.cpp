// Files read once and kept, within a budget for all of them.
#include "platform/file_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(FileCache, EachFileIsReadOnceWhateverItsSpelling) {
  TempDir dir;
  WriteFile(dir.file("a.bin"), "first");
  std::filesystem::create_directories(dir.path() / "sub");
  std::filesystem::create_symlink(dir.file("a.bin"), dir.file("link.bin"));
  TFileCache cache(100);
  const auto bytes = cache.Read(dir.file("a.bin"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "first");
  WriteFile(dir.file("a.bin"), "changed on disk");
  for (const std::string& spelling : {dir.file("a.bin"), dir.file("sub/../a.bin"), dir.file("./link.bin")})
    EXPECT_EQ(cache.Read(spelling), bytes) << spelling;
  EXPECT_EQ(cache.BytesRead(), 5u);

  cache.Clear();
  EXPECT_EQ(cache.BytesRead(), 0u);
  EXPECT_EQ(*cache.Read(dir.file("a.bin")), "changed on disk");
}

TEST(FileCache, FilesPastTheBudgetAndUnreadableFilesCountAsMissing) {
  TempDir dir;
  WriteFile(dir.file("six.bin"), "123456");
  WriteFile(dir.file("five.bin"), "12345");
  WriteFile(dir.file("four.bin"), "1234");
  WriteFile(dir.file("empty.bin"), "");
  ASSERT_EQ(::mkfifo(dir.file("pipe.bin").c_str(), 0600), 0);
  TFileCache cache(10);
  EXPECT_TRUE(cache.Read(dir.file("six.bin")));
  EXPECT_FALSE(cache.Read(dir.file("five.bin")));  // 11 bytes together: past the budget
  EXPECT_FALSE(cache.Read(dir.file("five.bin")));
  EXPECT_TRUE(cache.Read(dir.file("four.bin")));   // exactly the budget
  EXPECT_TRUE(cache.Read(dir.file("six.bin")));    // read already: costs nothing more
  EXPECT_EQ(cache.BytesRead(), 10u);
  const auto empty = cache.Read(dir.file("empty.bin"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(cache.Read(dir.file("pipe.bin")));  // never blocks on a pipe
  EXPECT_FALSE(cache.Read(dir.path().string()));   // nor reads a folder
  EXPECT_FALSE(cache.Read(dir.file("missing.bin")));
  EXPECT_FALSE(cache.Read(""));
}

}  // namespace
}  // namespace kelvra
