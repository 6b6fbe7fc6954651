// The geoid's heights against PROJ's own command-line tool: cs2cs turning
// a WGS 84 ellipsoidal height of 0 into a height on EGM96 (EPSG:4326+5773)
// through PROJ's database, which finds the same grid of proj-data.
#include "astro/geoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// The height above EGM96 of the ellipsoid's surface (-N) at a place, by
// cs2cs (latitude first, as EPSG:4979 orders its axes).
double Cs2csHeight(double lonEast, double lat) {
  const std::string command =
      "echo '" + std::to_string(lat) + " " + std::to_string(lonEast) + " 0' | cs2cs -d 4 EPSG:4979 EPSG:4326+5773 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nan("");
  char buffer[256] = "";
  std::string out;
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  std::istringstream in(out);
  double a, b, h;
  if (!(in >> a >> b >> h)) {
    ADD_FAILURE() << "cs2cs said: " << out;
    return std::nan("");
  }
  return h;
}

TEST(Geoid, HeightsAgreeWithProjsCommandLineTool) {
  std::string error;
  const std::optional<astro::Geoid> geoid = astro::Geoid::Open(error);
  ASSERT_TRUE(geoid) << error;
  struct Place {
    const char* Name;
    double Lon, Lat;
  };
  // Places of both signs of N and both hemispheres, near the grid's largest
  // heights (New Guinea) and lowest (south of India), and across 180.
  const Place places[] = {{"Москва", 37.6173, 55.7558}, {"Sydney", 151.21, -33.87},    {"Quito", -78.51, -0.22},
                          {"New Guinea", 147.0, -6.0},  {"south of India", 78.0, 4.0}, {"Fiji", 179.9, -17.7},
                          {"Reykjavik", -21.94, 64.15}, {"South Pole", 0.0, -89.9}};
  for (const Place& p : places) {
    const double n = geoid->Undulation(p.Lon, p.Lat);
    EXPECT_NEAR(n, -Cs2csHeight(p.Lon, p.Lat), 0.001) << p.Name;
    EXPECT_TRUE(std::fabs(n) < 110) << p.Name << ": " << n;
  }
  // West longitudes given as east ones above 180 are the same place.
  EXPECT_NEAR(geoid->Undulation(-78.51, -0.22), geoid->Undulation(281.49, -0.22), 1e-9);
}

}  // namespace
