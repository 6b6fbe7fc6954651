// Runs one calculation method over a period chunk by chunk, as the engine
// does, and returns the events with their unrounded times, for the tests
// that measure them.
#pragma once

#include <string>
#include <vector>

#include "predict/engine.h"

namespace test_support {

std::vector<predict::TEventRec> MethodEvents(const predict::RunInput& input);

}  // namespace test_support
