// The world map of the page's form: the packaged shores and borders (GMT's
// GSHHG and DCW) in the plate carrée, so that a click's pixel is a
// longitude and a latitude by a line of arithmetic.
#pragma once

#include <optional>
#include <string>

namespace serve {

// The map as an SVG of `width` x `height` pixels (twice as wide as high),
// drawn through `scratchFile`; none, with the reason, when it cannot be.
std::optional<std::string> DrawWorldMap(int width, int height, const std::string& scratchFile, std::string& error);

}  // namespace serve
