// What a fuzz target asserts: a failed check stops the run with a crash
// that libFuzzer records with its input.
#pragma once

#include <cstdlib>

#define CHECK(c)            \
  do {                      \
    if (!(c)) std::abort(); \
  } while (0)
