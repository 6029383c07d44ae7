// What drives the simulation from the window: one generation with its
// painting, display and pause; the run; and the reset.
#pragma once

#include <cstdint>

// One generation: count it, compute it, paint its changes, commit it, show the
// count and pause StepDelay milliseconds.
void Tick();

// Ticks while StopFlag is false, letting the window handle every pending
// event after each tick. Called while a run is already going, it returns at
// once and leaves that run to go on.
void RunLoop();

// True while a RunLoop is ticking.
bool RunInProgress();

// Counters back to their start, the window shaken, the field filled by kind
// (0 dead, 1 alive, 2 random) and painted whole.
void ResetField(std::int32_t kind);
