// The Moon as the observer sees it at an occultation: the lunar disc with
// its sunlit part bounded by the terminator, the bright and the dark limb,
// the cusps, the star's path across the disc from the disappearance to the
// reappearance with the two contacts labelled, north and east of the sky;
// drawn twice, with north up as on a star chart and turned to the place's
// vertical (zenith up), optionally as a telescope shows it; a planet as its
// disc at its apparent size with its four contacts. Drawn by cairo into an
// SVG, PNG or PDF file, as the maps are.
//
// Everything drawn comes from the contacts' records as the csv and json rows
// print them (position angles, the lit share and the bright limb's position
// angle, the limb and cusp of each contact, the Moon's altitude and azimuth),
// so that a picture and a row cannot disagree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "predict/events.h"

namespace maps {

// How the second picture is turned beyond zenith up: as the eye (or a pair
// of binoculars) sees it, as a telescope that turns the image by 180
// degrees shows it, or as a telescope with a star diagonal (a mirror image:
// east and west swapped).
enum class MoonViewOptics { Direct, Inverted, Mirrored };

// The optics by its word on the command line ("direct", "inverted",
// "mirrored"); none for another.
std::optional<MoonViewOptics> OpticsOfWord(const std::string& word);

struct MoonViewContact {
  bool Disappearance = true;
  double Mjd = 0;       // UT
  double PosAngle = 0;  // degrees, from north through east
  predict::Limb Limb = predict::Limb::Dark;
  double CuspAngle = 0;  // degrees, [0, 90]
  char Cusp = 'N';
  bool Listed = true;  // false when the run's filters left this contact out of the table
};

struct MoonViewInput {
  std::string Star;
  double Mag = 0;
  std::string Place;
  double Latitude = 0;  // of the place, degrees (geographic)
  // The Moon at the first contact drawn.
  double Illuminated = 0;   // per cent lit, + waxing, - waning
  double BrightLimbPA = 0;  // degrees
  double MoonAltitude = 0;  // topocentric, degrees
  double MoonAzimuth = 0;   // degrees, from north through east
  double SunAltitude = 0;
  bool NearGraze = false;
  double Depth = 0;  // the track's deepest point inside the limb, share of the Moon's radius
  // The disappearance first, then the reappearance.
  std::vector<MoonViewContact> Contacts;
  // A body with a disc (a planet): its radius and the Moon's, arc seconds
  // from the place, and its four contacts as lines of text.
  bool HasDisc = false;
  double DiscRadius = 0, MoonRadius = 0;
  std::vector<std::string> DiscContacts;
  MoonViewOptics Optics = MoonViewOptics::Direct;
  std::string Catalogue;
  int Width = 1000, Height = 720;  // pixels (points for SVG and PDF)
};

// The picture's input from a contact's record and, when the table lists it,
// its other contact's (else the other contact comes from the first's record
// of its pair); the place's name and latitude.
MoonViewInput MoonViewOfEvent(const predict::TEventRec& contact, const predict::TEventRec* other,
                              const std::string& place, double latitude);

// The parallactic angle of the Moon: the position angle of the zenith,
// degrees (-180, 180], from its topocentric altitude and azimuth (degrees,
// azimuth from north through east) and the place's latitude. Negative east
// of the meridian.
//   Reference: Meeus, Astronomical Algorithms (1998), eq. 14.1, with the
//   hour angle and declination from the horizontal place (eq. 13.5-13.6).
double ParallacticAngle(double altitude, double azimuth, double latitude);

// The picture written to `path` in the format of its extension (.svg,
// .png, .pdf); the reason when it could not be (empty when it was).
std::string WriteMoonView(const MoonViewInput& input, const std::string& path);

// The occultations of a run's events, each as the picture's input: a
// disappearance with its reappearance (listed or not), or a reappearance
// whose disappearance the table leaves out. In time order.
std::vector<MoonViewInput> MoonViewsOfEvents(const std::vector<predict::TEventRec>& events, const std::string& place,
                                             double latitude);

}  // namespace maps
