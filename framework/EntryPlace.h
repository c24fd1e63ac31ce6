#pragma once

#include <array>
#include <vector>

#include "DetectorConfiguration.h"
#include "InputWarnings.h"

namespace qel {

// The flange number of a flange value: a whole number from 1 to 18, else 0 (no
// flange), so that no value wraps or is truncated onto a listed flange (3.5 is
// no flange).
inline int flange_number(double value) {
  if (!(value >= kFirstFlange && value <= kLastFlange)) return 0;
  const int flange = static_cast<int>(value);
  return flange == value ? flange : 0;
}

// The crystal number of a crystal value: a whole number from 0 to 3, else -1.
inline int crystal_number(double value) {
  if (!(value >= 0 && value <= kCrystals - 1)) return -1;
  const int crystal = static_cast<int>(value);
  return crystal == value ? crystal : -1;
}

// Where an entry's passed counts go: a listed flange (0: none) and, with
// crystal blocks, its crystal (-1: none).
struct EntryPlace {
  int flange = 0;
  int crystal = -1;
  bool unlisted_flange = false;  // its flange value is no listed flange
  bool bad_crystal = false;      // on a listed flange, its crystal value is no crystal
};

// Which flanges have blocks of results and whether they are split per crystal;
// keeps the values of passed entries that fall outside them, for the warnings.
class EntryPlaces {
 public:
  void Set(const std::vector<int>& flanges, bool crystals) {
    listed_.fill(false);  // flange 0 (no flange) stays unlisted
    for (const int flange : flanges) listed_[static_cast<std::size_t>(flange)] = true;
    crystals_ = crystals;
    unlisted_flanges = UnlistedFlanges();
    bad_crystals = UnlistedFlanges();
  }

  // An entry whose crystal value is no crystal counts in the whole array only:
  // the crystals of a flange then always add up to the flange.
  EntryPlace of(double flange_value, double crystal_value) const {
    EntryPlace place;
    const int flange = flange_number(flange_value);
    if (!listed_[static_cast<std::size_t>(flange)]) {
      place.unlisted_flange = true;
      return place;
    }
    if (crystals_) {
      place.crystal = crystal_number(crystal_value);
      if (place.crystal < 0) {
        place.bad_crystal = true;
        return place;
      }
    }
    place.flange = flange;
    return place;
  }

  // Keeps the values of a passed entry placed outside the blocks.
  void Record(const EntryPlace& place, double flange_value, double crystal_value) {
    if (place.unlisted_flange) unlisted_flanges.record(flange_value);
    if (place.bad_crystal) bad_crystals.record(crystal_value);
  }

  UnlistedFlanges unlisted_flanges;
  UnlistedFlanges bad_crystals;  // the crystal values, on listed flanges

 private:
  std::array<bool, kLastFlange + 1> listed_{};
  bool crystals_ = false;
};

}  // namespace qel
