#include "cli/cli_common.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "astro/textformat.h"
#include "base/printable.h"
#include "catalogue/starnames.h"
#include "common/places.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "predict/engine.h"
#include "predict/events.h"
#include "predict/planets.h"

namespace app {

namespace fs = std::filesystem;

void CliTell(const std::string& message) {
  const std::string shown = "tarvin-predict: " + base::EscapeControls(message) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

int CliFail(const std::string& message) {
  CliTell(message);
  return 1;
}

std::string CliMagText(int tenths) {
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

std::optional<std::string> CliCheckNamedStars(const std::vector<std::string>& names, const std::string& cataloguePath,
                                              int magTenths) {
  std::vector<std::string> stars;
  for (const std::string& name : names)
    if (!predict::IsBodyName(name)) stars.push_back(name);
  std::error_code ec;
  std::ifstream file(cataloguePath, std::ios::binary);
  if (stars.empty() || !file.is_open() || fs::is_directory(cataloguePath, ec)) return std::nullopt;
  const std::vector<predict::CatalogueStarName> known = predict::ReadStarNames(file);
  const astro::Real limit = static_cast<astro::Real>(magTenths) / 10;
  for (const std::string& wanted : stars) {
    const predict::StarSelection one({wanted});
    const auto named = [&](const predict::CatalogueStarName& s) { return one.Wants(s.Name); };
    const auto brightEnough = [&](const predict::CatalogueStarName& s) { return named(s) && s.Mag <= limit; };
    const auto star = std::find_if(known.begin(), known.end(), named);
    if (star == known.end())
      return "no star '" + wanted + "' in the catalogue " + fs::path(cataloguePath).filename().string();
    if (std::none_of(known.begin(), known.end(), brightEnough))
      CliTell(predict::TrimPlaceName(star->Name.substr(star->Name.find_first_not_of(' '))) + " is of " +
              astro::RealToText(star->Mag, 1, 2) + " mag, fainter than the limit of " + CliMagText(magTenths) +
              " mag (--mag)");
  }
  return std::nullopt;
}

void CliMessages::RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) {
  CliTell("Предупреждение: строк каталога не прочитано: " + std::to_string(count) + "; первая — строка " +
          std::to_string(firstLine) + ": " + reason);
}

void CliMessages::Message(predict::MessageKind, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  CliTell(text);
}

std::optional<predict::Period> CliPeriod(const CliOptions& options, std::string& refusal) {
  const CliDate& from = options.From;
  const CliDate& to = options.To;
  switch (predict::CheckPeriodYears(from.Year, to.Year)) {
    case predict::YearCheck::OutOfRange:
      refusal = "Внимание ! Расчеты могут быть проведены на интервале 2000 ± 250 лет (1750 to 2250)";
      return std::nullopt;
    case predict::YearCheck::NotGuaranteed:
      CliTell("Внимание ! Точность расчетов НЕ ГАРАНТИРУЕТСЯ ! (years outside 1900 to 2100)");
      break;
    case predict::YearCheck::Ok: break;
  }
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  return predict::PeriodFromDates(s16(from.Year), s16(from.Month), s16(from.Day), s16(to.Year), s16(to.Month),
                                  s16(to.Day));
}

std::string CliCataloguePath(const std::optional<std::string>& given, const fs::path& programFolder) {
  std::error_code ec;
  if (given && (fs::exists(*given, ec) || fs::path(*given).has_parent_path())) return *given;
  const std::string name = given.value_or("tarvin.dat");
  const auto found = platform::FindFileNoCase(programFolder, name);
  return (found ? *found : programFolder / name).string();
}

std::optional<NamedPlace> CliNamedPlace(const std::string& given, std::string& failure, bool& usage) {
  usage = false;
  std::string problem;
  const PlaceList places = LoadPlaces(fs::current_path(), "tarvin.plc", problem);
  if (!problem.empty()) {
    failure = problem;
    return std::nullopt;
  }
  const std::string wanted = platform::FoldCase(predict::TrimPlaceName(given));
  for (const std::string& line : places.Lines()) {
    std::string name;
    astro::Real lonWest, lat;
    const bool ok = DecodePlaceLine(line, name, lonWest, lat);
    if (platform::FoldCase(predict::TrimPlaceName(name)) != wanted) continue;
    if (!ok) {
      failure = "the place line of '" + given + "' has no valid coordinates: " + line;
      return std::nullopt;
    }
    // The places list keeps its longitudes west positive.
    return NamedPlace{name, -lonWest, lat};
  }
  failure = "no place '" + given + "' in the places list";
  usage = true;
  return std::nullopt;
}

}  // namespace app
