/*
 * Finds the Russian of the English texts through gettext and works out the language of a request.
 * Each lookup puts the one shared Russian locale on the calling thread and takes it off again, so
 * threads answering in different languages do not disturb each other. InitMessages has to come
 * first, before the threads that ask: it binds the catalogue folder and makes that locale. While
 * the locale is missing, Tr hands the English back and CliMessagesIn changes nothing.
 */
#include "serve/i18n.h"

#include <libintl.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace serve {

namespace {

constexpr const char* kDomain = "tarvin-serve";
constexpr const char* kCliDomain = "tarvin-predict";
locale_t russian = nullptr;

}  // namespace

bool InitMessages(const std::string& localeFolder, std::string& problem) {
  // LANGUAGE would stand before the thread's locale.
  ::unsetenv("LANGUAGE");
  ::bindtextdomain(kDomain, localeFolder.c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  ::bindtextdomain(kCliDomain, localeFolder.c_str());
  ::bind_textdomain_codeset(kCliDomain, "UTF-8");
  // With no base locale given, the categories outside the mask are those of the C locale, so
  // numbers keep their decimal point.
  russian = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ru_RU.UTF-8", nullptr);
  if (!russian) {
    problem = "the locale ru_RU.UTF-8 is not installed: the page is in English only";
    return false;
  }
  const locale_t old = ::uselocale(russian);
  const char* probe = ::dgettext(kDomain, "Lunar occultations");
  ::uselocale(old);
  // gettext returns its argument when it finds no translation, so an unchanged text means there is
  // no catalogue.
  if (std::string(probe) == "Lunar occultations") {
    problem = "no Russian message catalogue in " + localeFolder + ": the page is in English only";
    return false;
  }
  return true;
}

const char* Tr(Lang lang, const char* english) {
  if (lang == Lang::En || !russian) return english;
  const locale_t old = ::uselocale(russian);
  const char* text = ::dgettext(kDomain, english);
  ::uselocale(old);
  return text;
}

Lang LanguageOf(const std::string& switchValue, const std::string& acceptLanguage) {
  if (switchValue == "en") return Lang::En;
  if (switchValue == "ru") return Lang::Ru;
  // "en-GB,en;q=0.9,ru;q=0.8": the heaviest of en and ru.
  double best = -1;
  Lang chosen = Lang::Ru;
  std::stringstream in(acceptLanguage);
  for (std::string item; std::getline(in, item, ',');) {
    const std::size_t semi = item.find(';');
    std::string tag = item.substr(0, semi);
    tag.erase(0, tag.find_first_not_of(" \t"));
    tag.erase(tag.find_last_not_of(" \t") + 1);
    double q = 1;
    if (semi != std::string::npos) {
      const std::size_t eq = item.find("q=", semi);
      if (eq != std::string::npos) q = std::atof(item.c_str() + eq + 2);
    }
    // Tags are compared without regard to case; q=0 is "not this one".
    std::string primary = tag.substr(0, tag.find('-'));
    for (char& c : primary) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only a greater weight replaces the choice, so of equal ones the first stays. In the example
    // above en-GB counts as 1, and neither 0.9 nor 0.8 displaces it.
    if ((primary == "en" || primary == "ru") && q > 0 && q > best) {
      best = q;
      chosen = primary == "en" ? Lang::En : Lang::Ru;
    }
  }
  return chosen;
}

const char* LangCode(Lang lang) { return lang == Lang::En ? "en" : "ru"; }

CliMessagesIn::CliMessagesIn(Lang lang) {
  if (lang == Lang::Ru && russian) previous_ = ::uselocale(russian);
}

CliMessagesIn::~CliMessagesIn() {
  if (previous_) ::uselocale(static_cast<locale_t>(previous_));
}

}  // namespace serve
