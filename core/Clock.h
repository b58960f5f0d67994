#pragma once

#include "Instant.h"

#include <functional>

// Where an object that stamps or compares times reads the current instant,
// once per operation, so that everything one operation stamps carries the
// same instant. The programs pass InstantClock::now; tests pass a fixed or
// a moving clock. Called on the thread of the operation that reads it.
using Clock = std::function<Instant()>;
