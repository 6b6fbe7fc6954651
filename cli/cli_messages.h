// The language of tarvin-predict's messages on standard error, through
// gettext: the texts are written in English in the code, and their Russian
// comes from the message catalogue of the domain tarvin-predict
// (cli/po/ru.po, compiled at build time into locale/ru/LC_MESSAGES beside
// the program). The language is the locale's (LC_ALL, LC_MESSAGES, LANG,
// and LANGUAGE before them), as in every Linux program; only the messages
// follow it: numbers are read and written as in the C locale whatever the
// locale says.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace app {

// The messages' language from the environment, and the catalogues in
// `programFolder`/locale. Without it (and in a program that never calls it,
// the server) the messages are in English.
void InitCliMessages(const std::filesystem::path& programFolder);

// The message in the messages' language: the English as given, or its
// translation from the catalogue.
const char* Tr(const char* english);

// A text marked for the catalogue where it is written, translated where it
// is shown (with Tr).
constexpr const char* N_(const char* english) { return english; }

// The message's format with its "%s" filled in order by `args` ("%1$s",
// "%2$s" take them by number, for a translation that orders them another
// way; "%%" is a '%').
std::string Fill(const char* format, std::initializer_list<std::string> args);

}  // namespace app
