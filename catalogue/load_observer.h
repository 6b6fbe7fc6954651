// What a person sees of the catalogue's loading: the loading window of one
// pass, the notice of a run in several passes, the lines refused. The
// engine's observer of a whole run (observer.h) is one of these; the
// default of each operation does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "astro/timescale.h"

namespace predict {

using astro::Real;

class LoadObserver {
 public:
  virtual ~LoadObserver() = default;

  // Loading window of one pass.
  virtual void LoadingStarted(const std::string& /*starFileName*/) {}
  virtual void LoadingProgress(std::int32_t /*linesRead*/, Real /*magLimit*/, std::int32_t /*stored*/,
                               std::size_t /*freeBytes*/) {}
  virtual void LoadingFinished() {}
  // Memory or the star cap stopped loading: the run goes on in several passes.
  virtual void PassNotice(bool /*soundOn*/) {}
  // Lines of the catalogue that could not be read (reported once a pass).
  virtual void RefusedLines(std::int32_t /*count*/, std::int32_t /*firstLineNumber*/,
                            const std::string& /*firstReason*/) {}
};

}  // namespace predict
