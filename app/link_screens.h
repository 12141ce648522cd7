#pragma once
// Links every screen to the name its menu button opens. The shell does not
// depend on the screens of the other subsystems, nor they on one another or
// on the shell; the program (and the end-to-end tests) connect them here,
// once, before the main window loads.
#include "books/screens/prtSiwakeNikki.h"
#include "books/screens/prtSoukanjoHojoMotocho.h"
#include "books/screens/prtLirun.h"
#include "books/screens/prtSonekiKeisan.h"
#include "books/screens/prtSoukanjoMotocho.h"
#include "books/screens/prtTaisyakuTaisyo.h"
#include "books/screens/prtZichan.h"
#include "books/screens/LedgerScreen.h"
#include "entry/screens/InpSokkoSiwake.h"
#include "entry/screens/InpSoukanjoMotchoH.h"
#include "maintenance/screens/runBackUp.h"
#include "maintenance/screens/runConverter.h"
#include "maintenance/screens/runDatain.h"
#include "maintenance/screens/runDataout.h"
#include "maintenance/screens/runNenjiUpdate.h"
#include "maintenance/year_end.h"
#include "master/screens/InpIkkatuSiwake.h"
#include "master/screens/InpKisyuZandaka.h"
#include "master/screens/InpTekiyouTouroku.h"
#include "master/screens/prtKanjoKamokuSet.h"
#include "shell/screens/InpKaisyaJoho.h"
#include "shell/screens/Password.h"
#include "screen_links/screen_links.h"
#include "shell/screens/shell_links.h"

namespace quilbo {

inline void LinkAllScreens() {
  // The main window, the ledger menu and the help screen, for the day sheet.
  shell::LinkShellScreens();
  shell::LinkScreen<entry::InpSokkoSiwake>(shell::screens::InpSokkoSiwake);
  shell::LinkScreen<books::prtSiwakeNikki>(shell::screens::prtSiwakeNikki);
  shell::LinkScreen<books::prtSoukanjoMotocho>(shell::screens::prtSoukanjoMotocho);
  shell::LinkScreen<books::prtSoukanjoHojoMotocho>(shell::screens::prtSoukanjoHojoMotocho);
  shell::LinkScreen<books::prtTaisyakuTaisyo>(shell::screens::prtTaisyakuTaisyo);
  shell::LinkScreen<books::prtSonekiKeisan>(shell::screens::prtSonekiKeisan);
  shell::LinkScreen<books::prtZichan>(shell::screens::prtZichan);
  shell::LinkScreen<books::prtLirun>(shell::screens::prtLirun);
  // The ledgers' account view opens the correction list with the choices
  // of its lists.
  books::SetCorrectionListOpener([](books::LedgerScreen* ledger, const books::AccountViewChoices& c) {
    ui::Screen::open<entry::InpSoukanjoMotchoH>(ledger, ui::OpenerMode::Hide,
                                               entry::LedgerChoices{c.account, c.firstMonth, c.lastMonth,
                                                                    c.subLedger ? entry::LedgerKind::Sub
                                                                                : entry::LedgerKind::General});
  });
  shell::LinkScreen<shell::InpKaisyaJoho>(shell::screens::InpKaisyaJoho);
  shell::LinkScreen<shell::Password>(shell::screens::Password);
  shell::LinkScreen<master::InpKisyuZandaka>(shell::screens::InpKisyuZandaka);
  shell::LinkScreen<master::prtKanjoKamokuSet>(shell::screens::prtKanjoKamokuSet);
  shell::LinkScreen<master::InpIkkatuSiwake>(shell::screens::InpIkkatuSiwake);
  shell::LinkScreen<master::InpTekiyouTouroku>(shell::screens::InpTekiyouTouroku);
  shell::LinkScreen<maintenance::runBackUp>(shell::screens::runBackUp);
  shell::LinkScreen<maintenance::runConverter>(shell::screens::runConverter);
  shell::LinkScreen<maintenance::runDataout>(shell::screens::runDataout);
  shell::LinkScreen<maintenance::runDatain>(shell::screens::runDatain);
  shell::LinkScreen<maintenance::runNenjiUpdate>(shell::screens::runNenjiUpdate);
}

}  // namespace quilbo
