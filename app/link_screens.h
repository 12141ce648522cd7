#pragma once
// Links every screen to the name its menu button opens. The shell does not
// depend on the screens of the other subsystems; the program (and the
// end-to-end tests) connect them here, once, before the main window loads.
#include "books/prtSoukanjoHojoMotocho.h"
#include "books/prtSoukanjoMotocho.h"
#include "entry/InpSokkoSiwake.h"
#include "entry/correction_list_link.h"
#include "maintenance/runBackUp.h"
#include "maintenance/runNenjiUpdate.h"
#include "master/InpIkkatuSiwake.h"
#include "master/InpKisyuZandaka.h"
#include "master/InpTekiyouTouroku.h"
#include "master/prtKanjoKamokuSet.h"
#include "shell/InpKaisyaJoho.h"
#include "shell/Password.h"
#include "shell/screen_links.h"

namespace quilbo {

inline void LinkAllScreens() {
  shell::LinkScreen<entry::InpSokkoSiwake>(shell::screens::InpSokkoSiwake);
  shell::LinkScreen<books::prtSoukanjoMotocho>(shell::screens::prtSoukanjoMotocho);
  shell::LinkScreen<books::prtSoukanjoHojoMotocho>(shell::screens::prtSoukanjoHojoMotocho);
  // The ledgers' account view opens the correction list.
  entry::InstallCorrectionListOpener();
  shell::LinkScreen<shell::InpKaisyaJoho>(shell::screens::InpKaisyaJoho);
  shell::LinkScreen<shell::Password>(shell::screens::Password);
  shell::LinkScreen<master::InpKisyuZandaka>(shell::screens::InpKisyuZandaka);
  shell::LinkScreen<master::prtKanjoKamokuSet>(shell::screens::prtKanjoKamokuSet);
  shell::LinkScreen<master::InpIkkatuSiwake>(shell::screens::InpIkkatuSiwake);
  shell::LinkScreen<master::InpTekiyouTouroku>(shell::screens::InpTekiyouTouroku);
  shell::LinkScreen<maintenance::runBackUp>(shell::screens::runBackUp);
  shell::LinkScreen<maintenance::runNenjiUpdate>(shell::screens::runNenjiUpdate);
}

}  // namespace quilbo
