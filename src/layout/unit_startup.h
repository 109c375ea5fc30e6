#pragma once
// The start-up of the units: the engine-wide values, the reader and object registries and the
// host unit's defaults, run once per process before any window and any conversion, as unit
// initialisation would run before a program body. The converter and the benchmark harness call
// StartUnits first thing; tests that need the converter's engine-wide state call it too.

namespace kelvra {

// Runs every unit's start-up in dependency order (model, readers, layout). Later calls do nothing
// while the units are started.
void StartUnits();

// The units' exit, once the program body is done and no engine is left: the engine-wide values
// are released (the reference device and canvas among them). StartUnits may run again after it.
void StopUnits();

// How many times StartUnits really ran in this process (1 in a program that started once).
int UnitStartupCount();

}  // namespace kelvra
