#pragma once
// The main window's position and size, kept in the settings file, section "Main": the program's
// path with the extension ".ini" when that file is there and writable, else "kelvra.ini" in the
// user's configuration folder.
#include <string>

namespace kelvra::app {

struct TWindowPlacement {
  bool Max = false;  // the window was maximised; the bounds are not read then
  int Top = 25;
  int Left = 25;
  int Width = 470;
  int Height = 450;
};

// The file beside the program: its path with the extension ".ini".
std::string SettingsFileName(const std::string& programPath);

// The settings file to read and write. An installed program's folder is not writable, so the
// file beside the program serves only when it exists and can be written (a portable copy that
// brought its own); otherwise "kelvra.ini" in configFolder.
std::string ChooseSettingsFile(const std::string& programPath, const std::string& configFolder);

// Missing file, keys or unreadable numbers give the defaults.
TWindowPlacement ReadWindowPlacement(const std::string& settingsFile);

// Nothing is written for a minimised window. A missing folder of the file is made first. A file
// that cannot be written is left alone (false); the placement is simply not kept then.
bool WriteWindowPlacement(const std::string& settingsFile, const TWindowPlacement& placement, bool minimised);

}  // namespace kelvra::app
