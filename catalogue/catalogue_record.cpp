// The star record, the collection's own bookkeeping (the sorting is in
// catalogue_sort.cpp) and a star's mean place.
#include <utility>

#include "astro/real48.h"
#include "astro/textformat.h"
#include "catalogue/catalogue.h"

namespace predict {

using astro::RoundReal48;

TStarRec::TStarRec(Real ra, Real pmRa, Real dec, Real pmDec, Real mag, std::string name)
    : RA(RoundReal48(ra)),
      PmRA(RoundReal48(pmRa)),
      Dec(RoundReal48(dec)),
      PmDec(RoundReal48(pmDec)),
      Mag(RoundReal48(mag)),
      Name(astro::Utf8Prefix(name, 15)) {}

void TStarCollection::Reserve(std::size_t count) { items_.reserve(count); }

void TStarCollection::ChargeTo(platform::HeapBudget* budget) {
  charge_ = platform::BudgetCharge(budget, charge_.Bytes());
}

// The records leave with the vector, so held_ and the charge are emptied with them; the collection
// can then be filled again from nothing.
std::vector<TStarRec> TStarCollection::TakeRoom() {
  held_.clear();
  charge_.Reset();
  return std::exchange(items_, {});
}

void TStarCollection::Add(TStarRec star) {
  items_.push_back(std::move(star));
  charge_.Add(kStarRecordBytes);
}

void TStarCollection::AddHeld(TStarRec& star) {
  // Only the address is kept: the star must stay where it is until Sort has moved it into items_.
  held_.push_back(&star);
  charge_.Add(kStarRecordBytes);
}

void StarMeanPlace(Real T, const TStarRec& star, TRunState& run, Real& ra, Real& dec, Real& mag, std::string& name) {
  StarMeanPlace(T, star, run, ra, dec);
  mag = star.Mag;
  name = star.Name;
}

void StarMeanPlace(Real T, const TStarRec& star, TRunState& run, Real& ra, Real& dec) {
  const Real centuries = T - run.CatalogueEpoch;
  // RA is in hours and PmRA in seconds a century: RA 2 and PmRA 36 give 2.01 hours after one
  // century, times 15 is 30.15 degrees.
  ra = (star.RA + centuries * star.PmRA / 3600) * 15;
  dec = star.Dec + centuries * star.PmDec / 3600;
  // Either overload adds one here, the longer one by calling this.
  ++run.StarCounter;
}

}  // namespace predict
