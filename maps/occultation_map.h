// The map of where one occultation can be seen: the world in Robinson's
// projection centred on the band's visible part, the band between its
// northern and southern limits shaded where the Moon is above the horizon
// and, more strongly, where it is above the run's altitude limit with the
// Sun below its darkness limit; the curves of the Moon at that limit and at
// 0 degrees and of the Sun at the darkness limit, -6 and -12 degrees; the
// central line with ticks of UT; the run's places marked.
#pragma once

#include <string>
#include <vector>

#include "maps/map_canvas.h"
#include "surface/occultation_band.h"

namespace maps {

struct OccultationMapInput {
  const predict::OccultationBand* Band = nullptr;
  std::vector<MapPlace> Places;
  double MinMoonAltitude = 5;       // degrees
  double SunAltitudeLimit = -5.74;  // degrees
  std::string Catalogue;
  int Width = 1100, Height = 640;  // pixels
};

// The projection of the world map: Robinson's, centred on the longitude of
// the band's points where the Moon is up. Also what the tests project with.
std::string WorldProjection(const predict::OccultationBand& band);

// What stopped a map, for a message in a program's own words.
enum class MapFailure { None, Band, Coast, Library, File };

// The map written to `path` in the format of its extension; the reason
// when it could not be (empty when it was), its kind in `failure`.
std::string WriteOccultationMap(const OccultationMapInput& input, const std::string& path,
                                MapFailure* failure = nullptr);

}  // namespace maps
