#include "astro/ephemeris.h"

#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace astro {

namespace {

constexpr const char* kDebianFolder = "/usr/share/libswe/ephe";
constexpr int kFileYears = 600;
// Light time and annual aberration, on the axes of the ICRS: no precession,
// nutation or frame bias of the Swiss Ephemeris' own.
constexpr int kGcrsApparent = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_J2000 | SEFLG_ICRS | SEFLG_NONUT;
// The same axes, the geometric position: no light time, aberration or
// deflection.
constexpr int kGcrsGeometric = kGcrsApparent | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL;
constexpr int kBasicFirstYear = 1800, kBasicLastYear = 2399;  // swe-basic-data

bool Computed(int flags, int result, const char* body, double jdTT, char* serr, std::string& error) {
  // The Swiss Ephemeris answers from its analytic theory when a file is
  // missing and says so only by the flags it returns.
  if (result >= 0 && (result & SEFLG_SWIEPH) != 0 && (flags & SEFLG_SWIEPH) != 0) return true;
  char when[64];
  std::snprintf(when, sizeof when, "JD %.1f", jdTT);
  error = std::string("the Swiss Ephemeris has no file for the ") + body + " at " + when +
          (serr[0] != '\0' ? std::string(": ") + serr : std::string());
  return false;
}

}  // namespace

std::string EphemerisFolder() {
  const char* own = std::getenv("TARVIN_EPHE_PATH");
  return own != nullptr && own[0] != '\0' ? std::string(own) : std::string(kDebianFolder);
}

std::vector<EphemerisFile> EphemerisFilesOf(std::initializer_list<const char*> kinds, int firstYear, int lastYear) {
  std::vector<EphemerisFile> files;
  const auto blockOf = [](int year) { return static_cast<int>(std::floor(year / static_cast<double>(kFileYears))); };
  for (int block = blockOf(firstYear); block <= blockOf(lastYear); ++block) {
    const int from = block * kFileYears, to = from + kFileYears - 1;
    const bool basic = from >= kBasicFirstYear && to <= kBasicLastYear;
    char number[16];
    // Blocks before the year 0 are named with an "m" and their century.
    if (block < 0) std::snprintf(number, sizeof number, "m%02d", -block * 6);
    else std::snprintf(number, sizeof number, "_%02d", block * 6);
    for (const char* kind : kinds) {
      files.push_back({std::string(kind) + number + ".se1", std::max(from, firstYear), std::min(to, lastYear),
                       basic ? "swe-basic-data" : "swe-standard-data"});
    }
  }
  return files;
}

std::vector<EphemerisFile> EphemerisFilesFor(int firstYear, int lastYear) {
  return EphemerisFilesOf({"semo", "sepl"}, firstYear, lastYear);
}

const EphemerisFile* MissingEphemerisFile(const std::vector<EphemerisFile>& files, const std::string& folder) {
  for (const EphemerisFile& f : files) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / f.Name, ec)) return &f;
  }
  return nullptr;
}

std::vector<std::string> MissingEphemerisMessage(const EphemerisFile& file, const std::string& folder) {
  return {"Нет эфемерид на " + std::to_string(file.FirstYear) + "-" + std::to_string(file.LastYear) + " годы:",
          "файла " + file.Name + " нет в " + folder + ".", "Установите пакет " + file.Package};
}

void OpenEphemeris(const std::string& folder) { swe_set_ephe_path(folder.c_str()); }

namespace {

// A body's geocentric position (and velocity a day) on the GCRS axes by
// `flags`, in the units of the Swiss Ephemeris' rectangular output (au),
// times `scale`.
bool BodyVector(int body, int flags, const char* name, double scale, double jdTT, double xyz[3], double* velocity,
                std::string& error) {
  if (velocity != nullptr) flags |= SEFLG_SPEED;
  double xx[6];
  char serr[AS_MAXCH] = "";
  const int r = swe_calc(jdTT, body, flags, xx, serr);
  if (!Computed(flags, r, name, jdTT, serr, error)) return false;
  for (int i = 0; i < 3; ++i) xyz[i] = xx[i] * scale;
  if (velocity != nullptr) {
    for (int i = 0; i < 3; ++i) velocity[i] = xx[3 + i] * scale;
  }
  return true;
}

constexpr double kEarthRadiiPerAu = kAuKm / kEarthRadiusKm;

}  // namespace

bool MoonGeometricVector(double jdTT, double xyz[3], std::string& error) {
  return BodyVector(SE_MOON, kGcrsGeometric, "Moon", kEarthRadiiPerAu, jdTT, xyz, nullptr, error);
}

bool MoonGeometricState(double jdTT, double xyz[3], double velocity[3], std::string& error) {
  return BodyVector(SE_MOON, kGcrsGeometric, "Moon", kEarthRadiiPerAu, jdTT, xyz, velocity, error);
}

bool EarthState(double jdTT, double barycentric[2][3], double fromSun[3], std::string& error) {
  constexpr int flags = kGcrsGeometric | SEFLG_BARYCTR;
  double sun[3];
  if (!BodyVector(SE_EARTH, flags, "Earth", 1, jdTT, barycentric[0], barycentric[1], error) ||
      !BodyVector(SE_SUN, flags, "Sun", 1, jdTT, sun, nullptr, error))
    return false;
  for (int i = 0; i < 3; ++i) fromSun[i] = barycentric[0][i] - sun[i];
  return true;
}

bool SunVector(double jdTT, double xyz[3], std::string& error) {
  return BodyVector(SE_SUN, kGcrsApparent, "Sun", 1, jdTT, xyz, nullptr, error);
}

Real MeasuredDeltaT(double jdUT) {
  char serr[AS_MAXCH] = "";
  return static_cast<Real>(swe_deltat_ex(jdUT, SEFLG_SWIEPH, serr) * static_cast<double>(kSecondsPerDay));
}

Real MeasuredDeltaTForT(Real T) {
  return MeasuredDeltaT(static_cast<double>(TToMjd(T)) + static_cast<double>(kJdMinusMjd));
}

}  // namespace astro
