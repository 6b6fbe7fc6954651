// The map of a details window's event (F7): a planet's too, and what the
// box says when it cannot be written, in the windowed program's language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/map_cli.h"

namespace {

namespace fs = std::filesystem;

app::EventMapRun MoscowRun() {
  app::EventMapRun run;
  run.CataloguePath = std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat";
  run.DeltaT = 69;
  run.PlaceName = "Москва";
  run.LonEast = 37.5667;
  run.Lat = 55.75;
  return run;
}

// Saturn's disappearance over Moscow, 2025-01-04 17:50:20 UT, as the
// reference method's table lists it.
predict::TEventRec Saturn() {
  return predict::TEventRec(60679.0L + (17 + 50 / 60.0L + 20.4L / 3600) / 24, 0, 20, 0, 0, 1.1L, "покр",
                            "Сатурн         ");
}

// Whether a message has a Cyrillic letter and no word of Latin letters
// outside the paths it may name.
bool RussianBeside(std::string message, const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (const std::size_t at = message.find(path); at != std::string::npos) message.erase(at, path.size());
  bool cyrillic = false;
  int latinRun = 0;
  for (const char c : message) {
    if (static_cast<unsigned char>(c) >= 0xD0) cyrillic = true;
    const bool latin = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    latinRun = latin ? latinRun + 1 : 0;
    // PROJ, GMT and cairo are names, not words of a message.
    if (latinRun >= 6) return false;
  }
  return cyrillic;
}

TEST(EventMap, APlanetsEventWritesTheMapOfItsCentre) {
  const fs::path folder = fs::path(TARVIN_BINARY_DIR) / "event-map-test";
  fs::create_directories(folder);
  const std::string path = app::EventMapPath((folder / "tarvin.res").string(), Saturn());
  EXPECT_EQ(fs::path(path).filename(), "Saturn-2025-01-04.svg");
  fs::remove(path);
  EXPECT_EQ(app::WriteEventMap(MoscowRun(), Saturn(), path), "");
  std::ifstream in(path);
  ASSERT_TRUE(in.is_open()) << path;
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<title>Сатурн (1.1m)"), std::string::npos) << text.str().substr(0, 400);
  EXPECT_NE(text.str().find("покрытие центра диска"), std::string::npos);
  EXPECT_NE(text.str().find("диск закрыт не весь"), std::string::npos);
}

TEST(EventMap, WhatStopsTheMapIsToldInRussian) {
  struct Case {
    const char* what;
    app::EventMapRun run;
    predict::TEventRec event;
    std::string path;
  };
  app::EventMapRun noCatalogue = MoscowRun();
  noCatalogue.CataloguePath = (fs::path(TARVIN_BINARY_DIR) / "no-such-catalogue.dat").string();
  predict::TEventRec farFromSaturn = Saturn();
  farFromSaturn.Time += 10;  // a week and a half later: no occultation then
  const std::string folder = (fs::path(TARVIN_BINARY_DIR) / "event-map-test").string();
  fs::create_directories(folder);
  const Case cases[] = {
      {"no folder", MoscowRun(), Saturn(), folder + "/no-such-folder/Saturn.svg"},
      {"no occultation", MoscowRun(), farFromSaturn, folder + "/later.svg"},
      {"no catalogue", noCatalogue, Saturn(), folder + "/Saturn.svg"},
  };
  for (const Case& c : cases) {
    const std::string message = app::WriteEventMap(c.run, c.event, c.path);
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_TRUE(RussianBeside(message, {c.run.CataloguePath, c.path})) << c.what << ": " << message;
  }
}

}  // namespace
