// Files read once and kept, within a budget for all of them.
#include "platform/file_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "test_support.h"

namespace kelvra {
namespace {

using test::TempDir;
using test::WriteFile;

// Each file is read only once. After it changes on disk, reading it by its path, through a ..
// segment or through a symlink still returns the first bytes, and BytesRead counts only the 5
// bytes of that first read.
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

  // Clear drops both the files and the count, so the next read sees the new contents.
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
  // With a budget of 10 bytes, six.bin fits at 6, five.bin would make 11 and is refused without
  // being kept, and four.bin brings the total to exactly 10.
  TFileCache cache(10);
  EXPECT_TRUE(cache.Read(dir.file("six.bin")));
  EXPECT_FALSE(cache.Read(dir.file("five.bin")));  // 11 bytes together: past the budget
  EXPECT_FALSE(cache.Read(dir.file("five.bin")));
  EXPECT_TRUE(cache.Read(dir.file("four.bin")));   // exactly the budget
  EXPECT_TRUE(cache.Read(dir.file("six.bin")));    // read already: costs nothing more
  EXPECT_EQ(cache.BytesRead(), 10u);
  // An empty file is a present, empty result and does not count as missing.
  const auto empty = cache.Read(dir.file("empty.bin"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(cache.Read(dir.file("pipe.bin")));  // never blocks on a pipe
  EXPECT_FALSE(cache.Read(dir.path().string()));   // nor reads a folder
  EXPECT_FALSE(cache.Read(dir.file("missing.bin")));
  EXPECT_FALSE(cache.Read(""));
}

// The warning line reads right for one thing and for many, for every reason a picture is left out
// and for the header and footer lines cut; reasons together are told one after the other.
TEST(FileCache, WarningLinesSpeakOfOneOrOfMany) {
  // The figure in the text is the cache's own budget, since 384u << 20 bytes is 384 MiB.
  const std::string budget = "the document's pictures need more than the 384 MiB of memory they may take together";
  const struct {
    TLeftOutReason why;
    int count;
    std::string line;
  } cases[] = {
      {TLeftOutReason::Budget, 1, "1 picture was left out: " + budget},
      {TLeftOutReason::Budget, 2, "2 pictures were left out: " + budget},
      {TLeftOutReason::HeaderFooterRoom, 1,
       "1 picture was left out: the lines of its header or footer fill the room the item may take"},
      {TLeftOutReason::HeaderFooterRoom, 2,
       "2 pictures were left out: the lines of their header or footer fill the room the item may take"},
      {TLeftOutReason::JpegData, 1, "1 picture was left out: its JPEG data is too short to hold the frame its header gives"},
      {TLeftOutReason::JpegData, 2,
       "2 pictures were left out: their JPEG data is too short to hold the frames their headers give"},
      {TLeftOutReason::PlaybackStopped, 1, "1 picture was drawn in part: its drawing passes what one picture may take"},
      {TLeftOutReason::PlaybackStopped, 2,
       "2 pictures were drawn in part: their drawing passes what one picture may take"},
      {TLeftOutReason::JpegFrame, 1,
       "1 picture was left out: its JPEG frame is past the decoding limits and could not be decoded smaller"},
      {TLeftOutReason::JpegFrame, 2,
       "2 pictures were left out: their JPEG frames are past the decoding limits and could not be decoded smaller"},
      {TLeftOutReason::OffSheet, 1, "1 picture was left out: it is placed wholly off the sheet"},
      {TLeftOutReason::OffSheet, 2, "2 pictures were left out: they are placed wholly off the sheet"},
  };
  // rows counts the cases for each reason, and the check after the loop needs every one of the
  // kLeftOutReasons reasons at counts 1 and 2, so a reason with no cases fails the test.
  std::array<int, kLeftOutReasons> rows{};
  for (const auto& c : cases) {
    // Each case gets a fresh cache, so counts from earlier cases stay out of its line.
    TFileCache cache(384u << 20);
    for (int i = 0; i < c.count; ++i) cache.LeaveOut(c.why);
    EXPECT_EQ(cache.LeftOutWarning(), c.line);
    ++rows[static_cast<size_t>(c.why)];
  }
  for (size_t why = 0; why < kLeftOutReasons; ++why) EXPECT_EQ(rows[why], 2) << "reason " << why << " at 1 and at 2";

  for (const auto& [count, line] : {std::pair{1, "1 header or footer line was cut: it passes the room the item may take"},
                                    std::pair{2, "2 header or footer lines were cut: they pass the room the item may take"}}) {
    TFileCache cache(384u << 20);
    cache.SetHeaderFooterLinesCut(count);
    EXPECT_EQ(cache.LeftOutWarning(), line);
  }

  TFileCache cache(384u << 20);
  // With nothing left out, the warning is empty.
  EXPECT_EQ(cache.LeftOutWarning(), "");
  cache.LeaveOut(TLeftOutReason::OffSheet);
  cache.LeaveOut(TLeftOutReason::JpegData);
  cache.LeaveOut(TLeftOutReason::JpegData);
  cache.SetHeaderFooterLinesCut(1);
  // Reasons are joined by "; " in their own fixed order, not in call order: JpegData comes before
  // OffSheet though it was left out later, and the cut lines come last.
  EXPECT_EQ(cache.LeftOutWarning(),
            "2 pictures were left out: their JPEG data is too short to hold the frames their headers give; "
            "1 picture was left out: it is placed wholly off the sheet; "
            "1 header or footer line was cut: it passes the room the item may take");
}

}  // namespace
}  // namespace kelvra
