// Observing places as 37-character place lines:
//   name (21) | lon deg (4) | blank | lon min (2) | 3 blanks | lat deg (3) | blank | lat min (2)
// east and north positive.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "astro/timescale.h"

namespace app {

using astro::Real;

// The 27 places used when there is no places file, in their order.
const std::vector<std::string>& BuiltInPlaceLines();

// The place of a line: name (21 characters, trailing blanks kept),
// longitude positive WEST and latitude, decimal degrees. False when a
// coordinate does not read as a number (a short or empty line included).
bool DecodePlaceLine(const std::string& line, std::string& name, Real& longitudeWest, Real& latitude);

inline constexpr Real kLongitudeLimit = 180;  // degrees either way
inline constexpr Real kLatitudeLimit = 90;

// What is wrong with one typed coordinate of a new place (its first 10
// characters are read): not a number, beyond +-limit, or (fractionMode 0,
// the digits after the point are minutes of arc) minutes of 60 or more.
// `value` is the number read.
enum class CoordinateFault { None, NotANumber, OutOfRange, MinutesOver59 };
CoordinateFault CheckNewPlaceCoordinate(const std::string& text, Real limit, int fractionMode, Real& value);

// The line of a new place typed as texts (the first 10 characters of each
// coordinate are read): fractionMode 0 reads the digits after the point as
// minutes of arc, 1 as decimal degrees. Nothing when a coordinate has a
// fault (CheckNewPlaceCoordinate, with +-180 for the longitude and +-90 for
// the latitude).
std::optional<std::string> ComposePlaceLine(const std::string& name, const std::string& longitudeText,
                                            const std::string& latitudeText, int fractionMode);

// Sorted by the character codes of code page 866, without duplicates.
class PlaceList {
 public:
  void Insert(const std::string& line);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// The lines of a places file's bytes (CR LF or LF, code page 866 or UTF-8),
// each control character in them shown as '?'.
PlaceList ParsePlaces(std::string_view bytes);

// A places file holds some 40 bytes a place: one larger than this is not
// read (a device such as /dev/zero would never end).
inline constexpr std::size_t kPlacesFileLimit = std::size_t{4} << 20;

// The places file `fileName` of `folder` (found without regard to case),
// or the built-in list when it cannot be opened or is larger than
// kPlacesFileLimit.
PlaceList LoadPlaces(const std::filesystem::path& folder, const std::string& fileName);
// The same, with what is wrong with a places file that is there but cannot
// be read (empty when there is none, or it was read).
PlaceList LoadPlaces(const std::filesystem::path& folder, const std::string& fileName, std::string& problem);

}  // namespace app
