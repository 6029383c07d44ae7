// What drives the simulation from the window: one generation with its
// painting, display and pause; the run; the reset and its shake.
#pragma once

#include <cstdint>

// One generation: counted, computed, its changes painted, committed, the count
// shown, then a pause of StepDelay milliseconds.
void Tick();

// Ticks while StopFlag is false, the window's pending events handled after
// each tick. Called during a run, it returns at once and the run goes on.
void RunLoop();

// True while a RunLoop is ticking.
bool RunInProgress();

// Counters reset, the window shaken, the field filled by kind and painted.
void ResetField(std::int32_t kind);

// Moves the main window around squares of 10 down to 1 pixels below and right
// of its place, five times over, and leaves it exactly where it stood.
void ShakeWindow();
