/*
 * Builds the menu bar, the status line definitions, the context hints and the clock text as plain
 * values, with no state kept between calls. The tables meet the rest of the program through
 * numbers: a menu entry and a status key that carry the same command lead to the same action, and
 * the help context carried by an entry also selects its hint. Commands and contexts that the
 * application does not declare itself, such as cmQuit, come from platform::ui. A changed number
 * therefore has to agree across the menu, the status ranges and the hints.
 */
#include "windowed/app_tables.h"

namespace app {

using namespace platform::ui;

namespace {

// `param` is only the shortcut's text, while `key` is the key itself, so a changed shortcut needs
// both. Run, for example, has Key::F9 and no text. The kind is left at MenuEntry's default.
MenuEntry Item(const char* text, const char* param, Key key, Command cmd, HelpCtx help) {
  MenuEntry e;
  e.Text = text;
  e.Param = param;
  e.KeyCode = key;
  e.Cmd = cmd;
  e.Help = help;
  return e;
}

// The command and key stay at their defaults, since the entry only leads to its `items`.
MenuEntry Submenu(const char* text, HelpCtx help, std::vector<MenuEntry> items) {
  MenuEntry e;
  e.EntryKind = MenuEntry::Kind::Submenu;
  e.Text = text;
  e.Help = help;
  e.Items = std::move(items);
  return e;
}

MenuEntry Separator() {
  MenuEntry e;
  e.EntryKind = MenuEntry::Kind::Separator;
  return e;
}

}  // namespace

// Tildes enclose the hot letter of a label. Some commands appear twice on purpose of access:
// cmResultsFileName under both File and Options, cmQuit in File and on the bar, so a change to
// such an entry concerns both places.
std::vector<MenuEntry> MenuBarEntries() {
  return {
      Item("~\x01~", "", Key::AltSpace, cmAbout, hcAbout),
      Submenu("~F~ile", hcFileMenu,
              {Item("~S~ave", "F2", Key::F2, cmSaveResults, hcSave),
               Item("~R~esults file name", "", Key::None, cmResultsFileName, hcResultsFileName),
               Item("~C~hange Dir", "", Key::None, cmChangeDirDialog, hcChangeDir), Separator(),
               Item("E~x~it", "Alt-X", Key::AltX, cmQuit, hcExit)}),
      Item("~R~un", "", Key::F9, cmRun, hcRun),
      Submenu("~O~ptions", hcOptionsMenu,
              {Item("~O~bserving place", "", Key::None, cmSelectPlace, hcSelectPlace),
               Item("~N~ew observing place", "", Key::None, cmNewPlace, hcNewPlace),
               Item("~S~tars", "", Key::None, cmStarsOptions, hcStars),
               Item("Results ~f~ile  name", "", Key::None, cmResultsFileName, hcResultsFileName),
               Item("Results ~w~rite mode", "", Key::None, cmWriteMode, hcWriteMode),
               Item(kSoundAtStart, "", Key::CtrlF4, cmToggleSound, hcSound)}),
      Submenu("~W~indows", hcWindowsMenu,
              {Item("~R~esize/move", "Ctrl-F5", Key::CtrlF5, cmResize, hcResize),
               Item("~Z~oom", "F5", Key::F5, cmZoom, hcZoom), Item("~N~ext", "F6", Key::F6, cmNext, hcNext),
               Item("~P~revious", "ShIft-F6", Key::ShiftF6, cmPrev, hcPrev),
               Item("~C~lose", "Alt-F3", Key::AltF3, cmClose, hcClose), Item("~T~ile", "", Key::None, cmTile, hcTile),
               Item("C~a~scade", "", Key::None, cmCascade, hcCascade)}),
      Submenu("~H~elp", hcHelpItem,
              {Item("~H~elp", "F1", Key::F1, cmHelp, hcHelpItem),
               Item("~C~ontents", "Ctrl-F1", Key::CtrlF1, cmHelpContents, hcHelpContents),
               Item("Help ~o~n Help", "Shift F1", Key::ShiftF1, cmHelpOnHelp, hcHelpOnHelp)}),
      Item("E~x~it", "", Key::AltX, cmQuit, hcExit),
  };
}

// Each definition opens with the lowest and highest help context it covers. The ranges overlap:
// context 0 fits the first and third, 1 the second and third, and 22 to 36 both the dialogs' range
// and the wider 3 to 36. The narrower or more specific definition stands first, an order that
// matters to a lookup taking the first fit. hcDetails (60) lies in no other range and needs its
// own definition. An entry with empty text carries a key and command without a label; one with
// Key::None has a label but binds no key itself.
std::vector<StatusDef> StatusDefinitions() {
  return {
      {0,
       0,
       {{"~Alt-X~ Exit", Key::AltX, cmQuit},
        {"~F1~ Help", Key::None, cmHelp},
        {"~Ctrl-F5~ Move", Key::CtrlF5, cmResize},
        {"~F9~ Run", Key::F9, cmRun},
        {"~F10~ Menu", Key::F10, cmMenu}}},
      {1, 1, {{"~F1~ Help  ~Esc~ Abort Dragging  ~Enter~ Set this position", Key::F1, cmHelp}}},
      {0,
       2,
       {{"~Alt-X~ Exit", Key::AltX, cmQuit},
        {"~F1~ Help", Key::None, cmHelp},
        {"~F2~ Save", Key::F2, cmSaveResults},
        {"~F5~ Zoom", Key::F5, cmZoom},
        {"", Key::CtrlF5, cmResize},
        {"~F9~ Run", Key::F9, cmRun},
        {"~F10~ Menu", Key::F10, cmMenu}}},
      {22,
       42,
       {{"~F1~ Help", Key::F1, cmHelp},
        {"~Esc~ Cancel", Key::Esc, cmCancel},
        {"~Enter~ Ok", Key::None, cmOK},
        {"", Key::CtrlF5, cmResize}}},
      {3, 36, {{"~F1~ Help", Key::F1, cmHelp}, {"~Alt-X~ Exit", Key::AltX, cmQuit}}},
      {99,
       99,
       {{"~Alt-F1~ Previous Help", Key::AltF1, cmPrevHelpTopic},
        {"~Alt-F3~ Close Help Window", Key::AltF3, cmClose},
        {"~F5~ Zoom", Key::F5, cmZoom},
        {"~Ctrl-F5~ Resize/Move", Key::CtrlF5, cmResize}}},
      {100, 100, {{"~Esc~ Cancel", Key::Esc, cmCancel}, {"~F1~ Help", Key::F1, cmHelp}}},
      {hcDetails,
       hcDetails,
       {{"~Esc~ Close", Key::Esc, cmClose},
        {"~F1~ Help", Key::F1, cmHelp},
        {"~↑~ Previous", Key::None, cmPrevEvent},
        {"~↓~ Next", Key::None, cmNextEvent},
        {"~F5~ Zoom", Key::F5, cmZoom},
        {"~F7~ Map", Key::F7, cmMapEvent},
        {"~F8~ Moon", Key::F8, cmMoonViewEvent}}},
  };
}

// The case numbers are the values of the hc constants, written out except for hcDetails, so
// renumbering a constant means changing its case too. For example, 12 is hcSave and 35 is hcSound.
// Contexts 33 and 34 share the hint of hcWriteMode, and 38 and 39 that of hcMethod.
std::string Hint(HelpCtx ctx) {
  switch (ctx) {
    case 3: return "Получение подсказки о работе с Help";
    case 4: return "Получение подсказки о содержании справок";
    case 6: return " Информация о программе";
    case 7: return " Файловые операции";
    case 8: return " Запуск программы на счет";
    case 9: return " Опции ";
    case 10: return " Оконные операции ";
    case 11: return "Получение текущей подсказки";
    case 12: return " Сохранение текущего окна в файле";
    case 13: return " Задать имя файла для сохранения";
    case 14: return " Изменить текущую директорию";
    case 15: return "Изменить размер окна";
    case 16: return "Раскрыть окно";
    case 17: return "Расположить окна \"Черепицей\"";
    case 18: return "Расположить окна \"Каскадом\"";
    case 19: return "Показать следующее окно";
    case 20: return "Показать предидущее окно";
    case 21: return "Закрыть текущее окно";
    case 29: return " Установить место наблюдений";
    case 30: return " Добавить новое место наблюдений";
    case 31: return " Установить параметры обработки звезд";
    case 32:
    case 33:
    case 34: return " Установите режим записи результатов";
    case 35: return " Включчение / выключение звука";
    case 36: return " Выход из программы!";
    case 37:
    case 38:
    case 39: return "Выберите метод расчета";
    case 100: return "Press Esc to cancel calculations";
    case hcDetails: return " Обстоятельства явления";
    default: return {};
  }
}

std::string TimeText(unsigned hour, unsigned minute, unsigned second) {
  // Pads a single digit only: 5 gives "05", 12 stays "12", and 100 would stay "100", as no range
  // is checked.
  auto two = [](unsigned n) {
    std::string s = std::to_string(n);
    return s.size() == 1 ? "0" + s : s;
  };
  return two(hour) + ":" + two(minute) + ":" + two(second);
}

}  // namespace app
