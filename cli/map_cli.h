// tarvin-predict --map: the maps of a run's grazes written beside its
// tables, named after the file asked for.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "astro/height.h"
#include "cli/sites.h"
#include "common/event_map.h"
#include "maps/map_canvas.h"

#include "predict/events.h"
#include "surface/graze_search.h"

namespace app {

// Whether the file's name is a map's: a name, then an extension that names
// a map format (.svg, .png, .pdf). ".svg" alone names no file of its own.
bool MapFormatKnown(const std::string& path);
// The usage error of a --map name that is not a map's.
std::string MapNameRefusal(const std::string& path);

// Whether the maps of `path` can be written, checked before a run computes:
// its folder exists and takes new files, and the name, when it is there,
// can be replaced (a folder of that name is left for MapFiles::Prepare,
// since a run of several maps writes the numbered names instead). The
// reason when they cannot be, else empty.
std::string CheckMapPath(const std::string& path);

// The maps of a run, written so that a run that fails leaves no map behind:
// each into a temporary file beside its name, renamed onto the name only
// when every map has been written; the temporary files are removed when
// one fails (and when the files are let go uncommitted).
class MapFiles {
 public:
  MapFiles() = default;
  MapFiles(const MapFiles&) = delete;
  MapFiles& operator=(const MapFiles&) = delete;
  ~MapFiles();

  // The names of `count` maps of `path` (NumberedMapName, common/event_map.h), each checked as
  // it will be written (a folder of that name is refused); the reason of
  // the first that cannot be, else empty. Nothing is written.
  std::string Prepare(const std::string& path, std::size_t count);
  const std::string& Name(std::size_t index) const { return names_[index]; }
  // Map `index` written by `write` into its temporary file (named with the
  // map's extension), and `told` kept to be said on standard error once the
  // map is in place; the reason when it fails.
  template <typename Write>
  std::string Stage(std::size_t index, Write&& write, std::string told) {
    std::string temp;
    if (std::string failure = MakeTemporary(names_[index], temp); !failure.empty())
      return "cannot write the map " + names_[index] + ": " + failure;
    temps_[index] = temp;
    if (std::string failure = write(temp); !failure.empty())
      return "cannot write the map " + names_[index] + ": " + failure;
    told_[index] = std::move(told);
    return {};
  }
  // Every map renamed onto its name and told; the reason when one cannot be.
  std::string Commit();

 private:
  static std::string MakeTemporary(const std::string& name, std::string& temp);
  std::vector<std::string> names_, temps_, told_;
};

// A map of each limit into `files` (named after `path`, not yet in place:
// see MapFiles), the places of a sites file marked; the reason of the first
// failure (empty when all were written, or when there is no limit).
std::string StageGrazeMaps(const std::string& path, const std::vector<maps::MapPlace>& places,
                           const predict::GrazeRegion& region, astro::SeaLevelHeight heightMsl,
                           const std::string& catalogue, const std::vector<predict::Graze>& grazes, MapFiles& files);
// The same for `count` limits read one at a time, in order: `limit(i, g)`
// fills g with the i-th, or returns the reason it cannot be read. One limit
// is held at a time.
std::string StageGrazeMaps(const std::string& path, const std::vector<maps::MapPlace>& places,
                           const predict::GrazeRegion& region, astro::SeaLevelHeight heightMsl,
                           const std::string& catalogue, std::size_t count,
                           const std::function<std::string(std::size_t, predict::Graze&)>& limit, MapFiles& files);

// The places of a sites file as a map marks them.
std::vector<maps::MapPlace> MapPlacesOf(const std::vector<SiteEntry>& sites);

// Whether the arguments ask for the map of an occultation: --map without
// --grazes.
bool WantsOccultationMap(const std::vector<std::string>& args);

// tarvin-predict --map FILE with the run's options and --star NAME: a map
// of each occultation of the star in the period (FILE, or FILE-1, FILE-2,
// ... for several), the band computed by the reference method, the run's
// place or the places of its sites file marked. The exit status (0, 1 for
// a failure, 2 for a usage error), messages on standard error.
int RunOccultationMap(const std::vector<std::string>& args, const std::string& programFolder);

}  // namespace app
