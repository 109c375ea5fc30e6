#include "model/engine_defaults.h"

#include "model/engine_texts.h"
#include "model/paper.h"
#include "model/reference_printer.h"

namespace kelvra {

TWPEngineDefaults& EngineDefaults() {
  // Made on first use, so no other start-up code can see it unconstructed.
  static TWPEngineDefaults defaults;
  return defaults;
}

void StartupEngineDefaults() {
  TWPEngineDefaults& d = EngineDefaults();
  if (d.Started) return;
  // The steps run in this order; the tables (powers of two, word delimiters, hexadecimal
  // digits) are compile-time constants and need no step.
  d.AutomaticTextColor = clBlack;
  d.InsertPointMarkerStart = 171;
  d.InsertPointMarkerEnd = 187;
  d.MarkerColor = clRed;
  d.PaperSizeLookup = &FindPaperSize;
  // Next: the default reader and writer names object (made with the load operation's code).
  // The program runs with the classic number format, whose decimal separator is '.'.
  d.DecimalTabChar = '.';
  d.FontCacheSize = 50;
  d.DefaultFontSize = 10;
  d.BulletChar = 108;
  d.BulletFont = "WingDings";
  // Next: the engine-wide printer (platform Printer(), made on first use) and the six default
  // reader and writer class names.
  // The reference canvas; no reference device is selected here.
  CreateReferenceCanvas();
  ResetVCLStrings();
  d.Started = true;
}

void ShutdownEngineDefaults() {
  TWPEngineDefaults& d = EngineDefaults();
  if (!d.Started) return;
  // Reverse of start-up. Before this: free the default reader and writer names object.
  // A held reference device is released with the reference canvas.
  FreeReferenceCanvas();
  ResetVCLStrings();
  d = TWPEngineDefaults{};
}

}  // namespace kelvra
