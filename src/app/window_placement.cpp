/*
 * Picks the settings file and reads and writes the main window's placement in its Main section
 * through TIniFile. ChooseSettingsFile settles the path. ReadWindowPlacement and
 * WriteWindowPlacement must be given that same path to see each other's values.
 */
#include "app/window_placement.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/app_texts.h"
#include "platform/file_names.h"
#include "platform/ini_file.h"

namespace kelvra::app {

namespace {
constexpr std::string_view kSection = "Main";
constexpr std::string_view kConfigFileName = "kelvra.ini";
}  // namespace

std::string SettingsFileName(const std::string& programPath) {
  return ChangeFileExt(programPath, kSettingsExtension);
}

std::string ChooseSettingsFile(const std::string& programPath, const std::string& configFolder) {
  const std::string beside = SettingsFileName(programPath);
  // access with W_OK checks write permission. A file beside the program that exists but cannot be
  // written falls through to kelvra.ini in the configuration folder.
  if (FileExists(beside) && ::access(beside.c_str(), W_OK) == 0) return beside;
  return (std::filesystem::path(configFolder) / kConfigFileName).string();
}

TWindowPlacement ReadWindowPlacement(const std::string& settingsFile) {
  const TIniFile ini(settingsFile);
  TWindowPlacement p;
  p.Max = ini.ReadBool(kSection, "Max", false);
  // A maximised window keeps the struct's default bounds, whatever bounds the file holds.
  if (p.Max) return p;
  p.Top = ini.ReadInteger(kSection, "Top", p.Top);
  p.Left = ini.ReadInteger(kSection, "Left", p.Left);
  p.Width = ini.ReadInteger(kSection, "Width", p.Width);
  p.Height = ini.ReadInteger(kSection, "Height", p.Height);
  return p;
}

bool WriteWindowPlacement(const std::string& settingsFile, const TWindowPlacement& placement, bool minimised) {
  // Returning before the file is opened keeps the placement stored from an earlier normal window.
  if (minimised) return false;
  std::error_code ignored;
  // The error_code overload does not throw. A folder that cannot be made is not reported here; the
  // writes below then meet the problem.
  std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path(), ignored);
  TIniFile ini(settingsFile);
  // Stops at the first refused write: the file is not writable and stays as it was.
  return ini.WriteBool(kSection, "Max", placement.Max) && ini.WriteInteger(kSection, "Top", placement.Top) &&
         ini.WriteInteger(kSection, "Left", placement.Left) &&
         ini.WriteInteger(kSection, "Width", placement.Width) &&
         ini.WriteInteger(kSection, "Height", placement.Height);
}

}  // namespace kelvra::app
