/*
 * Loads the map library with dlopen from the directory platform::OwnProgramPath yields and hands
 * out its function table once that table matches this build. Open does the work and OpenMapLibrary
 * keeps its one result, so a failure is remembered and reported again on later calls just as a
 * success is.
 */
#include "maps/map_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/files.h"

namespace maps {

namespace {

struct Opened {
  const MapLibrary* Table = nullptr;
  std::string Error;
};

Opened Open() {
  Opened o;
  const std::filesystem::path file = platform::OwnProgramPath(kMapLibraryFile).parent_path() / kMapLibraryFile;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    o.Error = "cannot load the map library" + (why ? std::string(": ") + why : " " + file.string());
    return o;
  }
  using Entry = const MapLibrary* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(library, kMapLibraryEntry));
  const MapLibrary* table = entry ? entry() : nullptr;
  if (!table) {
    o.Error = "the map library " + file.string() + " has no entry " + kMapLibraryEntry;
    return o;
  }
  // The version is compared first, so a differing table is refused before its later fields are
  // read; the sizes catch an input struct that grew without a new version.
  if (table->Version != kMapLibraryVersion || table->GrazeInputBytes != sizeof(GrazeMapInput) ||
      table->OccultationInputBytes != sizeof(OccultationMapInput) ||
      table->MoonViewInputBytes != sizeof(MoonViewInput) || !table->WriteGrazeMap || !table->WriteOccultationMap ||
      !table->OpticsOfWord || !table->MoonViewOfEvent || !table->MoonViewsOfEvents || !table->WriteMoonView) {
    o.Error = "the map library " + file.string() + " is of another build of the program";
    return o;
  }
  o.Table = table;
  return o;
}

}  // namespace

const MapLibrary* OpenMapLibrary(std::string& error) {
  static const Opened opened = Open();
  if (!opened.Table) error = opened.Error;
  return opened.Table;
}

}  // namespace maps
