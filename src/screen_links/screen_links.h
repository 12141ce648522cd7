#pragma once
// Screens of different parts of the program open one another by name, so no
// part links another part's screens: the main window and the menus open the
// day sheet, the books record, the password screen, master data, ledgers
// and statements and data maintenance; the journal opens the day sheet; the
// day sheet opens the help screen and, when it closes, brings back the main
// window or the ledger menu it was opened from. This small library lies
// below every screen; the program links each screen once at start, before
// the main window loads:
//
//   shell::LinkScreen<entry::InpSokkoSiwake>(shell::screens::InpSokkoSiwake);
//
// and the shell links its own windows (LinkShellScreens). The program checks
// right after linking that no name is left unlinked (UnlinkedScreens); a
// screen opened under a name nobody linked throws, so its button never just
// does nothing.
//
// A screen that opens in more than one way takes its opener's choices as a
// typed value, handed to its constructor when it loads:
//
//   OpenScreen(screens::InpKaisyaJoho, this, ui::OpenerMode::Hide, BooksRecordMode::Edit);
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>
#include <variant>

#include "screen_platform/ui/screen.h"

namespace quilbo::shell {

// The books record screen: a further set is registered (new) or the
// current set's record is kept (edit).
enum class BooksRecordMode { New, Edit };

// The window the day sheet shows when it closes: the main window, the
// ledger menu, or the screen that opened it (the correction list).
enum class DaySheetReturn { MainMenu, LedgerMenu, Opener };
// The day sheet: whether its load first creates the day vouchers missing up
// to today (opened from the main window or the ledger menu), and where it
// returns.
struct DaySheetChoices {
  bool createDayVouchers = false;
  DaySheetReturn returnTo = DaySheetReturn::LedgerMenu;
};

// No choices, or the choices of one of the screens above.
using ScreenChoices = std::variant<std::monostate, BooksRecordMode, DaySheetChoices>;

// Shows the screen modeless (loading it, with the choices, when it is not
// loaded) and then hides or disables the opener; returns the screen's window.
using ScreenOpener = std::function<QWidget*(QWidget* opener, ui::OpenerMode mode, const ScreenChoices& choices)>;

// Links (or, with an empty opener, unlinks) a screen name.
void LinkScreen(const QString& name, ScreenOpener open);

// Links a screen name to an opener that takes no choices.
template <class F>
  requires std::is_invocable_r_v<QWidget*, F, QWidget*, ui::OpenerMode>
void LinkScreen(const QString& name, F open) {
  LinkScreen(name, ScreenOpener([open = std::move(open)](QWidget* opener, ui::OpenerMode mode,
                                                         const ScreenChoices&) -> QWidget* { return open(opener, mode); }));
}

template <class T>
void LinkScreen(const QString& name) {
  LinkScreen(name, ScreenOpener([](QWidget* opener, ui::OpenerMode mode, const ScreenChoices& choices) -> QWidget* {
    return std::visit(
        [&](const auto& c) -> QWidget* {
          using C = std::decay_t<decltype(c)>;
          // A screen that takes no such choices (a stand-in) opens as it is.
          if constexpr (std::is_constructible_v<T, const C&>) return ui::Screen::open<T>(opener, mode, c);
          else return ui::Screen::open<T>(opener, mode);
        },
        choices);
  }));
}

bool IsScreenLinked(const QString& name);
// A name no screen is linked under is a fault of the program's build:
// throws std::logic_error naming it (the application names it in a box), so
// a button to it never just does nothing.
void RequireScreenLinked(const QString& name);

// Opens the linked screen from opener. An unlinked name throws as
// RequireScreenLinked does, with nothing opened and the opener left as it is.
QWidget* OpenScreen(const QString& name, QWidget* opener, ui::OpenerMode mode = ui::OpenerMode::Hide,
                    const ScreenChoices& choices = {});

// The names below that no screen is linked under, in their order.
QStringList UnlinkedScreens();

// The names, as the screens' own code spells them.
namespace screens {
inline const QString InpSokkoSiwake = QStringLiteral("InpSokkoSiwake");          // day sheet
inline const QString InpKaisyaJoho = QStringLiteral("InpKaisyaJoho");            // books record
inline const QString Password = QStringLiteral("Password");                      // password screen
inline const QString InpKisyuZandaka = QStringLiteral("InpKisyuZandaka");        // opening balances
inline const QString prtKanjoKamokuSet = QStringLiteral("prtKanjoKamokuSet");    // chart of accounts
inline const QString InpIkkatuSiwake = QStringLiteral("InpIkkatuSiwake");        // journal patterns
inline const QString InpTekiyouTouroku = QStringLiteral("InpTekiyouTouroku");    // standard descriptions
inline const QString prtSiwakeNikki = QStringLiteral("prtSiwakeNikki");          // journal
inline const QString prtSoukanjoMotocho = QStringLiteral("prtSoukanjoMotocho");  // general ledger
inline const QString prtSoukanjoHojoMotocho = QStringLiteral("prtSoukanjoHojoMotocho");  // sub-ledger
inline const QString prtTaisyakuTaisyo = QStringLiteral("prtTaisyakuTaisyo");    // monthly balance sheet
inline const QString prtSonekiKeisan = QStringLiteral("prtSonekiKeisan");        // monthly profit and loss
inline const QString prtZichan = QStringLiteral("prtZichan");                    // annual balance sheet
inline const QString prtLirun = QStringLiteral("prtLirun");                      // annual profit statement
inline const QString runBackUp = QStringLiteral("runBackUp");                    // backup, restore, compaction
inline const QString runNenjiUpdate = QStringLiteral("runNenjiUpdate");          // year-end
inline const QString runDataout = QStringLiteral("runDataout");                  // month export
inline const QString runDatain = QStringLiteral("runDatain");                    // month import
inline const QString runConverter = QStringLiteral("runConverter");              // edition exchange
// The shell's own windows, for the screens below it.
inline const QString MainMenu = QStringLiteral("MainMenu");                      // main window (shown again)
inline const QString InOutMenu = QStringLiteral("InOutMenu");                    // ledger menu
inline const QString Manyual = QStringLiteral("Manyual");                        // help screen

// Every name above: the program links each of them.
inline const QString* const kAll[] = {
    &InpSokkoSiwake,     &InpKaisyaJoho,     &Password,        &InpKisyuZandaka,        &prtKanjoKamokuSet,
    &InpIkkatuSiwake,    &InpTekiyouTouroku, &prtSiwakeNikki,  &prtSoukanjoMotocho,     &prtSoukanjoHojoMotocho,
    &prtTaisyakuTaisyo,  &prtSonekiKeisan,   &prtZichan,       &prtLirun,               &runBackUp,
    &runNenjiUpdate,     &runDataout,        &runDatain,       &runConverter,           &MainMenu,
    &InOutMenu,          &Manyual};
}  // namespace screens

}  // namespace quilbo::shell
