// The field as live and dead cells, read from the screen, and the generation
// that follows it: what a Step must show.
#pragma once

#include <bitset>
#include <cstddef>

#include "Vivlings.h"

namespace monkey {

using Liveness = std::bitset<e2e::FieldSize * e2e::FieldSize>;

// Which cells the view shows live: every square that is not the photograph.
// Meant for a view without Look::Mixed squares.
Liveness LivenessOf(const e2e::FieldView& view);

// Conway's rule on the wrapping 100 x 100 field: a live cell with two or
// three live neighbours lives on, a dead one with three comes alive.
Liveness NextGeneration(const Liveness& now);

}  // namespace monkey
