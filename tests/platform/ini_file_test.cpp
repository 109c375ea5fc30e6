/*
 * Tests TIniFile, which reads a file on construction and writes it back to disk on each Write
 * call. Reads match section and key names ignoring case. They fall back to the given default when
 * the key is missing or its value cannot be parsed. Writes edit the file in place, keep comments
 * and other sections, and return false when the file cannot be written.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kelvra {
namespace {

TEST(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  test::TempDir dir;
  const std::string name = dir.file("a.ini");
  // Covers CRLF lines, a comment line, spaces around the key and value, hex in both 0x and $ forms
  // (0x10 = 16, $20 = 32), a value with trailing junk, and the same key in two sections.
  test::WriteFile(name, "; comment\r\n[Main]\r\n Max = 1 \r\nTop=0x10\r\nLeft=$20\r\nWidth=12abc\r\n\r\n[Other]\r\nTop=99\r\n");
  const TIniFile ini(name);
  EXPECT_TRUE(ini.ReadBool("main", "MAX", false));
  EXPECT_EQ(ini.ReadInteger("Main", "top", 0), 16);
  EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 32);
  EXPECT_EQ(ini.ReadInteger("Main", "Width", 7), 7);  // unreadable number
  EXPECT_EQ(ini.ReadInteger("Main", "Height", 450), 450);
  EXPECT_EQ(ini.ReadInteger("Other", "Top", 0), 99);
  // The value is trimmed: " Max = 1 " reads back as "1".
  EXPECT_EQ(ini.ReadString("Main", "Max", ""), "1");
  EXPECT_FALSE(ini.ValueExists("Missing", "Top"));
  // A missing section returns whichever default is passed, false or true.
  EXPECT_FALSE(ini.ReadBool("Missing", "Max", false));
  EXPECT_TRUE(ini.ReadBool("Missing", "Max", true));
}

TEST(IniFileTest, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt) {
  test::TempDir dir;
  const std::string name = dir.file("new.ini");
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadInteger("Main", "Top", 25), 25);
  EXPECT_TRUE(ini.WriteBool("Main", "Max", true));
  EXPECT_TRUE(ini.WriteInteger("Main", "Top", -3));
  // Bools are written as 1, lines end in a bare newline, and the section is created on the first
  // write.
  EXPECT_EQ(test::ReadFile(name), "[Main]\nMax=1\nTop=-3\n");
  EXPECT_EQ(TIniFile(name).ReadInteger("Main", "Top", 0), -3);
}

TEST(IniFileTest, WritesKeepEverythingElse) {
  test::TempDir dir;
  const std::string name = dir.file("a.ini");
  test::WriteFile(name, "; mine\n[Main]\ntop=1\nOther=x\n\n[Tail]\nK=v\n");
  TIniFile ini(name);
  EXPECT_TRUE(ini.WriteInteger("MAIN", "Top", 5));
  EXPECT_TRUE(ini.WriteInteger("Main", "Width", 6));
  EXPECT_TRUE(ini.WriteString("New", "Key", "line\nbreak"));
  // The existing key keeps its spelling "top". Width goes at the end of Main, before its blank
  // line. The new section follows a blank separator, and the newline inside the value becomes a
  // space.
  EXPECT_EQ(test::ReadFile(name), "; mine\n[Main]\ntop=5\nOther=x\nWidth=6\n\n[Tail]\nK=v\n\n[New]\nKey=line break\n");
}

TEST(IniFileTest, UnwritableFileIsLeftAsItWas) {
  test::TempDir dir;
  const std::string folder = dir.file("folder.ini");
  std::filesystem::create_directory(folder);
  TIniFile asFolder(folder);
  // A directory at the path makes the write fail, and the directory is left in place.
  EXPECT_FALSE(asFolder.WriteInteger("Main", "Top", 1));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  TIniFile nowhere(dir.file("missing/a.ini"));
  EXPECT_FALSE(nowhere.WriteInteger("Main", "Top", 1));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // Only folder.ini remains in the temp folder: the failed writes created no file and no missing
  // parent folder.
  EXPECT_EQ(entries, 1);
}

TEST(IniFileTest, OversizedOrBinaryFilesAreReadSafely) {
  test::TempDir dir;
  const std::string name = dir.file("big.ini");
  std::string bytes = "[Main]\nTop=3\n";
  // kMaxFileSize NUL bytes after the first section push the later [Main] past the limit, while the
  // bytes before the padding still parse.
  bytes += std::string(TIniFile::kMaxFileSize, '\0');
  bytes += "\n[Main]\nLeft=4\n";
  test::WriteFile(name, bytes);
  const TIniFile ini(name);
  EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 3);
  EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 0);  // beyond the read limit
}

}  // namespace
}  // namespace kelvra
