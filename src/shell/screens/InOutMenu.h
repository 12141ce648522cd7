#pragma once
// The ledger menu "账簿管理": the day sheet, the journal, the ledgers, the
// four statements and the printer choice.
#include "shell/screens/MenuScreen.h"

namespace quilbo::shell {

class InOutMenu : public MenuScreen {
  Q_OBJECT
 public:
  InOutMenu();

  QPushButton* cmdInpSokko;
  QPushButton* cmdSiwakeNikki;
  QPushButton* cmdSoukanjo;
  QPushButton* cmdHojo;
  QPushButton* cmdTaisyakuTaisyo;
  QPushButton* cmdSonekiKeisan;
  QPushButton* cmdZichan;
  QPushButton* cmdLirun;
  QPushButton* Command1;

  void cmdInpSokko_Click();
  void Command1_Click();

 protected:
  QString readMeText() const override;
};

// Makes the ledger menu visible, loading it when it is not loaded (the
// day sheet's return when its opener chose the ledger menu).
InOutMenu* ShowInOutMenu();

}  // namespace quilbo::shell
