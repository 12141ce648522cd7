#pragma once
// Links every screen to the name its menu button opens. The shell does not
// depend on the screens of the other subsystems; the program (and the
// end-to-end tests) connect them here, once, before the main window loads.
#include "books/prtSoukanjoHojoMotocho.h"
#include "books/prtLirun.h"
#include "books/prtSonekiKeisan.h"
#include "books/prtSoukanjoMotocho.h"
#include "books/prtTaisyakuTaisyo.h"
#include "books/prtZichan.h"
#include "entry/InpSokkoSiwake.h"
#include "entry/correction_list_link.h"
#include "maintenance/runBackUp.h"
#include "maintenance/runConverter.h"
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
  shell::LinkScreen<books::prtTaisyakuTaisyo>(shell::screens::prtTaisyakuTaisyo);
  shell::LinkScreen<books::prtSonekiKeisan>(shell::screens::prtSonekiKeisan);
  shell::LinkScreen<books::prtZichan>(shell::screens::prtZichan);
  shell::LinkScreen<books::prtLirun>(shell::screens::prtLirun);
  // The ledgers' account view opens the correction list.
  entry::InstallCorrectionListOpener();
  shell::LinkScreen<shell::InpKaisyaJoho>(shell::screens::InpKaisyaJoho);
  shell::LinkScreen<shell::Password>(shell::screens::Password);
  shell::LinkScreen<master::InpKisyuZandaka>(shell::screens::InpKisyuZandaka);
  shell::LinkScreen<master::prtKanjoKamokuSet>(shell::screens::prtKanjoKamokuSet);
  shell::LinkScreen<master::InpIkkatuSiwake>(shell::screens::InpIkkatuSiwake);
  shell::LinkScreen<master::InpTekiyouTouroku>(shell::screens::InpTekiyouTouroku);
  shell::LinkScreen<maintenance::runBackUp>(shell::screens::runBackUp);
  shell::LinkScreen<maintenance::runConverter>(shell::screens::runConverter);
}

}  // namespace quilbo
