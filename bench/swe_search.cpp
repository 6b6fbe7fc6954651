#include "bench/swe_search.h"

#include <swephexp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/swe_stars.h"

namespace bench {

namespace {

// The true altitude (degrees) of a body seen from the place at a moment of UT.
double Altitude(int body, double jdUt, double geo[3]) {
  double xx[6], xaz[3];
  char error[256] = "";
  if (swe_calc_ut(jdUt, body, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_TOPOCTR, xx, error) < 0) return -90;
  swe_azalt(jdUt, SE_EQU2HOR, geo, 0, 0, xx, xaz);
  return xaz[1];
}

}  // namespace

SwissSearch RunSwissSearch(const std::string& catalogue, const std::filesystem::path& epheDir,
                           double minMoonAltitudeDeg, double sunSineLimit) {
  SwissSearch result;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarvin-bench-swe-" + std::to_string(::getpid()));
  const std::vector<swe_support::SweStar> stars = swe_support::WriteStarFile(folder, catalogue, 8.0, epheDir);
  swe_set_ephe_path(const_cast<char*>(folder.c_str()));
  swe_set_delta_t_userdef(69.0 / 86400);
  double geo[3] = {37.5667, 55.75, 0};
  swe_set_topo(geo[0], geo[1], geo[2]);
  const double jdStart = 2461405.5, jdEnd = 2461772.5;  // the engine's period, in UT
  const auto t0 = std::chrono::steady_clock::now();
  for (const swe_support::SweStar& star : stars) {
    double t = jdStart;
    while (t < jdEnd) {
      char name[64], error[256] = "";
      std::snprintf(name, sizeof name, "%s", star.Lookup.c_str());
      double tret[10] = {0}, attr[20] = {0};
      const int r = swe_lun_occult_when_loc(t, 0, name, SEFLG_SWIEPH, geo, tret, attr, SE_ECL_ONE_TRY, error);
      ++result.Tries;
      if (r < 0 || tret[0] <= 0) break;  // never occulted anywhere, or no conjunction given
      if (r > 0 && tret[1] > 0 && tret[1] < jdEnd) {
        ++result.Found;
        // The first and the last contact; for a star the second and third
        // are the same moments.
        const double first = tret[1], last = tret[4] > 0 ? tret[4] : tret[1];
        const bool high =
            Altitude(SE_MOON, first, geo) > minMoonAltitudeDeg || Altitude(SE_MOON, last, geo) > minMoonAltitudeDeg;
        const bool dark = std::sin(Altitude(SE_SUN, (first + last) / 2, geo) * M_PI / 180) < sunSineLimit;
        if (high && dark) ++result.Listed;
      }
      t = std::max(tret[0], t) + 1;
    }
  }
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  swe_close();
  std::filesystem::remove_all(folder);
  result.Stars = stars.size();
  return result;
}

}  // namespace bench
