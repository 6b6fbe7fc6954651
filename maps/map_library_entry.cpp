// The entry of libtarvin-maps.so: the table of the maps' functions. The
// library is built with its symbols hidden but this one.
#include "maps/map_library.h"

extern "C" __attribute__((visibility("default"))) const maps::MapLibrary* tarvin_map_library(void) {
  static const maps::MapLibrary table = [] {
    maps::MapLibrary t;
    t.WriteGrazeMap = &maps::WriteGrazeMap;
    t.WriteOccultationMap = &maps::WriteOccultationMap;
    t.OpticsOfWord = &maps::OpticsOfWord;
    t.MoonViewOfEvent = &maps::MoonViewOfEvent;
    t.MoonViewsOfEvents = &maps::MoonViewsOfEvents;
    t.WriteMoonView = &maps::WriteMoonView;
    return t;
  }();
  return &table;
}
