#pragma once
// The settings menu "基础设置": the set-up screens of the current set.
#include "shell/screens/MenuScreen.h"

namespace quilbo::shell {

class SyokiSetMenu : public MenuScreen {
  Q_OBJECT
 public:
  SyokiSetMenu();

  QPushButton* cmdKaisyaJoho;
  QPushButton* cmdKisyuZandaka;
  QPushButton* cmdKanjyoKamoku;
  QPushButton* cmdSiwake;
  QPushButton* cmdTekiyou;
  QPushButton* cmdPassword;

  void cmdKaisyaJoho_Click();
  void cmdPassword_Click();

 protected:
  QString readMeText() const override;
};

// Makes the settings menu visible, loading it when it is not loaded (the
// books record screen's return in edit mode).
SyokiSetMenu* ShowSyokiSetMenu();

}  // namespace quilbo::shell
