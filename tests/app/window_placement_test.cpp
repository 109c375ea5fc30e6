// The window placement kept in the settings file beside the program.
#include "app/window_placement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QStandardPaths>

#include "app_test_support.h"
#include "platform/ini_file.h"

namespace kelvra::test {
namespace {

class WindowPlacementTest : public MainWindowTest {
 protected:
  // The file beside the program, and the one in the user's configuration folder.
  std::string Settings() const { return dir_.file("kelvra.ini"); }
  static std::string ConfigSettings() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString() + "/kelvra.ini";
  }
};

TEST_F(WindowPlacementTest, SettingsFileBesideTheProgramOnlyWhenItIsThereAndWritable) {
  EXPECT_EQ(app::SettingsFileName("/opt/kelvra/kelvra"), "/opt/kelvra/kelvra.ini");
  EXPECT_EQ(app::SettingsFileName("/opt/kelvra/kelvra.bin"), "/opt/kelvra/kelvra.ini");
  ASSERT_NE(ConfigSettings().find(home_.path().string()), std::string::npos);
  // No file beside the program (an installed program's folder): the configuration folder.
  EXPECT_EQ(MakeWindow()->SettingsFile(), ConfigSettings());
  // A portable copy that brought its settings file keeps using it.
  WriteFile(Settings(), "[Main]\n");
  EXPECT_EQ(MakeWindow()->SettingsFile(), Settings());
  // A folder in the file's place is no settings file.
  std::filesystem::remove(Settings());
  std::filesystem::create_directory(Settings());
  EXPECT_EQ(MakeWindow()->SettingsFile(), ConfigSettings());
}

TEST_F(WindowPlacementTest, FirstStartUsesTheDefaults) {
  auto w = MakeWindow();
  EXPECT_EQ(w->pos(), QPoint(25, 25));
  EXPECT_EQ(w->size(), QSize(470, 450));
  EXPECT_FALSE(w->isMaximized());
  EXPECT_FALSE(std::filesystem::exists(Settings())) << "nothing is written before the window closes";
  EXPECT_FALSE(std::filesystem::exists(ConfigSettings()));
}

TEST_F(WindowPlacementTest, CloseWritesTheBoundsAndRestartRestoresThem) {
  WriteFile(Settings(), "[Main]\nWidth=500\nHeight=480\n");
  {
    auto w = MakeWindow();
    w->show();
    EXPECT_EQ(w->size(), QSize(500, 480));
    w->move(40, 60);
    w->close();
  }
  const TIniFile ini(Settings());
  EXPECT_EQ(ini.ReadString("Main", "Max", "?"), "0");
  EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 60);
  EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 40);
  EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 500);
  EXPECT_EQ(ini.ReadInteger("Main", "Height", 0), 480);
  auto restarted = MakeWindow();
  EXPECT_EQ(restarted->pos(), QPoint(40, 60));
  EXPECT_EQ(restarted->size(), QSize(500, 480));
}

TEST_F(WindowPlacementTest, UnusableProgramFolderKeepsThePlacementInTheConfigFolder) {
  // The program's folder is a regular file, so nothing can be made beside the program.
  WriteFile(dir_.file("bin"), "");
  app::TMainWindowParts parts;
  parts.programPath = dir_.file("bin/kelvra");
  {
    auto w = MakeWindow(std::move(parts));
    EXPECT_EQ(w->SettingsFile(), ConfigSettings());
    w->show();
    w->move(70, 80);
    w->close();
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(ConfigSettings()));
  const TIniFile ini(ConfigSettings());
  EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), 70);
  EXPECT_EQ(ini.ReadInteger("Main", "Top", 0), 80);
  app::TMainWindowParts again;
  again.programPath = dir_.file("bin/kelvra");
  auto restarted = MakeWindow(std::move(again));
  EXPECT_EQ(restarted->pos(), QPoint(70, 80));
  EXPECT_TRUE(prompts_.errors.empty());
}

TEST_F(WindowPlacementTest, TheUserCannotResizeTheWindowButTheStoredSizeApplies) {
  auto w = MakeWindow();
  EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a single, fixed border";
  // A stored size below the minimum is raised to it.
  WriteFile(Settings(), "[Main]\nWidth=100\nHeight=900\n");
  auto small = MakeWindow();
  EXPECT_EQ(small->size(), QSize(457, 900));
  EXPECT_EQ(small->minimumSize(), small->maximumSize());
}

TEST_F(WindowPlacementTest, ClosingWhileMinimisedLeavesTheFileUnchanged) {
  WriteFile(Settings(), "[Main]\nMax=0\nTop=7\nLeft=8\nWidth=600\nHeight=500\n");
  const std::string before = ReadFile(Settings());
  auto w = MakeWindow();
  w->show();
  w->setWindowState(Qt::WindowMinimized);
  w->close();
  EXPECT_EQ(ReadFile(Settings()), before);
}

TEST_F(WindowPlacementTest, ClosingWhileMaximisedAndTheNextStart) {
  WriteFile(Settings(), "[Main]\n");
  {
    auto w = MakeWindow();
    w->show();
    w->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    w->close();
  }
  const TIniFile ini(Settings());
  EXPECT_TRUE(ini.ReadBool("Main", "Max", false));
  for (const char* key : {"Top", "Left", "Width", "Height"}) EXPECT_TRUE(ini.ValueExists("Main", key)) << key;

  // The next start maximises and ignores the bounds.
  WriteFile(Settings(), "[Main]\nMax=1\nTop=300\nLeft=300\nWidth=999\nHeight=999\n");
  auto restarted = MakeWindow();
  EXPECT_TRUE(restarted->windowState() & Qt::WindowMaximized);
  EXPECT_NE(restarted->size(), QSize(999, 999));
}

TEST_F(WindowPlacementTest, MissingKeysAndUnreadableNumbersGiveTheDefaults) {
  WriteFile(Settings(), "[main]\ntop=abc\nLEFT=$10\nWidth=\n");
  const app::TWindowPlacement p = app::ReadWindowPlacement(Settings());
  EXPECT_FALSE(p.Max);
  EXPECT_EQ(p.Top, 25);
  EXPECT_EQ(p.Left, 16);
  EXPECT_EQ(p.Width, 470);
  EXPECT_EQ(p.Height, 450);
}

TEST_F(WindowPlacementTest, UnwritableSettingsAreSilentlyLeftAlone) {
  auto closeMoved = [&](app::TMainWindowParts parts) {
    auto w = MakeWindow(std::move(parts));
    w->show();
    w->move(90, 90);
    w->close();
  };
  if (::geteuid() != 0) {  // permissions do not hold back the superuser
    WriteFile(Settings(), "[Main]\nTop=7\n");
    ASSERT_EQ(::chmod(Settings().c_str(), 0444), 0);
    closeMoved({});
    EXPECT_EQ(ReadFile(Settings()), "[Main]\nTop=7\n");
    std::filesystem::remove(Settings());
  }
  // A folder where the file should be, and neither the program's folder nor the configuration
  // folder can take files.
  std::filesystem::create_directory(Settings());
  ::setenv("XDG_CONFIG_HOME", "/proc/kelvra-no-such-folder", 1);
  closeMoved({});
  EXPECT_TRUE(std::filesystem::is_directory(Settings()));
  app::TMainWindowParts parts;
  parts.programPath = "/proc/kelvra-no-such-folder/kelvra";
  closeMoved(std::move(parts));
  EXPECT_TRUE(prompts_.errors.empty());
  EXPECT_TRUE(prompts_.messages.empty());
  // Nothing was left behind beside the settings file.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace kelvra::test
