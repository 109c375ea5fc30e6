#pragma once
// Opening a file with the desktop's default program, as the shell's "open" verb does: the
// desktop's opener ("xdg-open", found on PATH) is started with the file name as its one
// argument. No shell reads the name, so whatever the name holds it stays one file name; the
// opener is not waited for, and nothing it leaves behind stays a zombie of this process.
#include <string>

namespace kelvra {

// False when no opener is found or it cannot be started; what the opener does later is its
// own business.
bool ShellOpenFile(const std::string& fileName);

}  // namespace kelvra
