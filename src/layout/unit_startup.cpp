#include "layout/unit_startup.h"

#include "layout/rich_text_host.h"
#include "model/engine_defaults.h"
#include "readers/reader_classes.h"

namespace kelvra {

namespace {
int startups = 0;
}

void StartUnits() {
  if (EngineDefaults().Started) return;
  ++startups;
  // The engine-wide values first (the reference canvas among them), then the units built on them.
  StartupEngineDefaults();
  StartReaderUnits();
  StartRichTextUnit();
}

void StopUnits() { ShutdownEngineDefaults(); }

int UnitStartupCount() { return startups; }

}  // namespace kelvra
