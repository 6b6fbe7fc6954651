// What the Moon occults: a catalogue star (a point), or a body of the solar
// system (a planet, Pluto, a bright minor planet) with a disc, whose four
// contacts are given besides its centre's. The engine, the events'
// circumstances and the formats tell the two apart by this one type and
// its traits.
#pragma once

#include <cstdint>

namespace predict {

enum class OccultedBody : std::uint8_t { Star, Planet };

struct BodyTraits {
  bool HasDisc;               // its disc's contacts and radius are given
  const char* IcsSummary;     // the start of an iCalendar entry's summary
  const char* DetailsLegend;  // the legend of the details window's picture
};

constexpr BodyTraits BodyTraitsOf(OccultedBody body) {
  return body == OccultedBody::Planet ? BodyTraits{true, "Покрытие планеты ", " D - покр  R - откр  ● диск"}
                                      : BodyTraits{false, "Покрытие звезды ", "  D - покр   R - откр"};
}

}  // namespace predict
