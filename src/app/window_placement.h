#pragma once
// The main window's position and size, kept in the settings file beside the program: the
// program's path with the extension ".ini", section "Main".
#include <string>

namespace kelvra::app {

struct TWindowPlacement {
  bool Max = false;  // the window was maximised; the bounds are not read then
  int Top = 25;
  int Left = 25;
  int Width = 470;
  int Height = 450;
};

std::string SettingsFileName(const std::string& programPath);

// Missing file, keys or unreadable numbers give the defaults.
TWindowPlacement ReadWindowPlacement(const std::string& settingsFile);

// Nothing is written for a minimised window. A file that cannot be written is left alone
// (false); the placement is simply not kept then.
bool WriteWindowPlacement(const std::string& settingsFile, const TWindowPlacement& placement, bool minimised);

}  // namespace kelvra::app
