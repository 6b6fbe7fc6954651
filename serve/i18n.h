// The page's two languages, through gettext: the texts are written in
// English in the code and their Russian comes from the message catalogue
// (serve/po/ru.po, compiled at build time beside the server), looked up in
// the Russian locale of the thread that asks, so that requests in the two
// languages may run at once.
#pragma once

#include <string>

namespace serve {

enum class Lang { Ru, En };

// The catalogues in `localeFolder` (locale/ru/LC_MESSAGES/tarvin-serve.mo);
// false, with the reason, when the Russian locale or catalogue cannot be had
// (the page is then in English alone).
bool InitMessages(const std::string& localeFolder, std::string& problem);

// The text in the language: the English as given, the Russian from the
// catalogue.
const char* Tr(Lang lang, const char* english);

// The language of a request: the page's switch (lang=ru|en) when given,
// else the first of Accept-Language's languages that the page has, by its
// weight; Russian when it names neither.
Lang LanguageOf(const std::string& switchValue, const std::string& acceptLanguage);

const char* LangCode(Lang lang);

// The command line's messages (those of its parsers, the domain
// tarvin-predict) in the language on this thread while the object lives:
// a page refused by them says why in the page's language.
class CliMessagesIn {
 public:
  explicit CliMessagesIn(Lang lang);
  ~CliMessagesIn();
  CliMessagesIn(const CliMessagesIn&) = delete;
  CliMessagesIn& operator=(const CliMessagesIn&) = delete;

 private:
  void* previous_ = nullptr;  // the thread's locale before, when it was changed
};

}  // namespace serve
