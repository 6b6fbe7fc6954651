/*
 * Fetches shorelines and borders for a longitude and latitude box by running GMT's coast module in
 * memory. LoadCoast puts the box in order, opens one session and calls Dump twice, for shores and
 * then borders. Dump has the module write to a virtual file and copies the segments into plain
 * lines, so the result does not depend on the session.
 */
#include "maps/coast.h"

#include <gmt/gmt.h>

#include <cmath>
#include <cstdio>

namespace maps {
namespace {

char DetailLetter(CoastDetail d) {
  switch (d) {
    case CoastDetail::Crude: return 'c';
    case CoastDetail::Low: return 'l';
    case CoastDetail::Intermediate: return 'i';
  }
  // Reached only by a value outside the enumeration.
  return 'l';
}

// One session of GMT, closed on every way out.
class Session {
 public:
  // NOEXIT makes GMT return an error instead of ending the program, and NOHISTORY keeps options of
  // earlier GMT runs from being picked up.
  Session()
      : api_(GMT_Create_Session("tarvin", GMT_PAD_DEFAULT,
                                GMT_SESSION_EXTERNAL | GMT_SESSION_NOEXIT | GMT_SESSION_NOHISTORY, nullptr)) {}
  ~Session() {
    if (api_) GMT_Destroy_Session(api_);
  }
  // A copy would destroy the same session twice.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  void* Api() const { return api_; }

 private:
  void* api_;
};

// The lines that `coast -M` dumps with `what` (-W for the shores, -N1 for
// the borders) over the box.
bool Dump(void* api, const char* region, char detail, const char* what, std::vector<GeoLine>& out, std::string& error) {
  char file[GMT_VF_LEN] = {0};
  if (GMT_Open_VirtualFile(api, GMT_IS_DATASET, GMT_IS_LINE,
                           static_cast<unsigned>(GMT_OUT) | static_cast<unsigned>(GMT_IS_REFERENCE), nullptr,
                           file) != GMT_NOERROR) {
    error = "GMT could not open a virtual file";
    return false;
  }
  char args[256];
  // -M dumps the lines instead of plotting them, and "->" sends them to the virtual file.
  std::snprintf(args, sizeof args, "-R%s -D%c %s -M -Vq ->%s", region, detail, what, file);
  if (GMT_Call_Module(api, "coast", GMT_MODULE_CMD, args) != GMT_NOERROR) {
    GMT_Close_VirtualFile(api, file);
    error = "GMT's coast could not read its shorelines (are gmt-gshhg-low and gmt-dcw installed?)";
    return false;
  }
  auto* data = static_cast<GMT_DATASET*>(GMT_Read_VirtualFile(api, file));
  if (data) {
    for (uint64_t t = 0; t < data->n_tables; ++t) {
      const GMT_DATATABLE* table = data->table[t];
      for (uint64_t s = 0; s < table->n_segments; ++s) {
        const GMT_DATASEGMENT* seg = table->segment[s];
        // A line needs two points, and each point a longitude and a latitude.
        if (seg->n_rows < 2 || seg->n_columns < 2) continue;
        GeoLine line;
        line.reserve(seg->n_rows);
        for (uint64_t r = 0; r < seg->n_rows; ++r) line.push_back({seg->data[0][r], seg->data[1][r]});
        out.push_back(std::move(line));
      }
    }
  }
  // The data belongs to GMT, so the file is closed only after the points are copied.
  GMT_Close_VirtualFile(api, file);
  return true;
}

}  // namespace

std::optional<Coast> LoadCoast(double west, double east, double south, double north, CoastDetail detail,
                               std::string& error) {
  // The negated test also refuses NaN latitudes. An infinite longitude could keep the loop below
  // from ending.
  if (!(south < north) || !std::isfinite(west) || !std::isfinite(east)) {
    error = "the map's box is empty";
    return std::nullopt;
  }
  while (east <= west) east += 360;
  // A box from 170 to -170 has become 170 to 190 by now; one wider than a full turn is cut to 360
  // degrees.
  if (east - west > 360) east = west + 360;
  Session session;
  if (!session.Api()) {
    error = "GMT's session could not be started";
    return std::nullopt;
  }
  char region[128];
  std::snprintf(region, sizeof region, "%.6f/%.6f/%.6f/%.6f", west, east, std::max(south, -90.0),
                std::min(north, 90.0));
  Coast coast;
  const char letter = DetailLetter(detail);
  if (!Dump(session.Api(), region, letter, "-W", coast.Shores, error)) return std::nullopt;
  if (!Dump(session.Api(), region, letter, "-N1", coast.Borders, error)) return std::nullopt;
  return coast;
}

}  // namespace maps
