#pragma once
// The screens the main window and the menus open that belong to other parts
// of the program (day sheet, books record, password, master data, ledgers
// and statements, data maintenance). The shell reaches them by name, so it
// does not depend on their libraries while they depend on it (they bring the
// main window and the menus back when they close). The program links each
// screen once at start, before the main window loads:
//
//   shell::LinkScreen<entry::InpSokkoSiwake>(shell::screens::InpSokkoSiwake);
//
// A button whose screen is not linked does nothing.
#include <QString>
#include <functional>

#include "platform/ui/Screen.h"

namespace quilbo::shell {

// Shows the screen modeless (loading it when it is not loaded) and then hides
// or disables the opener; returns the screen's window.
using ScreenOpener = std::function<QWidget*(QWidget* opener, ui::OpenerMode mode)>;

// Links (or, with an empty opener, unlinks) a screen name.
void LinkScreen(const QString& name, ScreenOpener open);

template <class T>
void LinkScreen(const QString& name) {
  LinkScreen(name, [](QWidget* opener, ui::OpenerMode mode) -> QWidget* {
    return ui::Screen::open<T>(opener, mode);
  });
}

bool IsScreenLinked(const QString& name);

// Opens the linked screen from opener; nullptr, with nothing opened and the
// opener left as it is, when no screen is linked under that name.
QWidget* OpenScreen(const QString& name, QWidget* opener, ui::OpenerMode mode = ui::OpenerMode::Hide);

// The names, as CallerForm and the screens' own code spell them.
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
}  // namespace screens

}  // namespace quilbo::shell
