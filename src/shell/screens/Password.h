#pragma once
// The password screen: sets the program password when none is stored ("设置
// 密码") and changes it when one is ("修改密码"). Opened only from the
// settings menu, which stays visible but disabled while it is open:
//
//   ui::Screen::open<Password>(menu, ui::OpenerMode::Disable);
//
// Every close, by "确定" or the window's close box, checks the current
// password and stores the new one when it and its confirmation agree; a
// refusal stores nothing. The screen always closes and enables the menu.
#include "screen_platform/ui/screen.h"
#include "shell/password_store.h"

class QLabel;
class QPushButton;

namespace quilbo::ui {
class ByteLimitedEdit;
}

namespace quilbo::shell {

class Password : public ui::Screen {
  Q_OBJECT
 public:
  Password();

  PasswordMode mode() const { return mode_; }

  QLabel* lblTital;
  QLabel* lblPassword0;
  QLabel* lblPassword1;
  QLabel* lblPassword2;
  ui::ByteLimitedEdit* txtPassword0;  // the current password
  ui::ByteLimitedEdit* txtPassword1;  // the new password
  ui::ByteLimitedEdit* txtPassword2;  // its confirmation
  QPushButton* cmdOk;

 protected:
  bool loadScreen() override;
  void unloadScreen() override;
  int centreAllowanceTwips() const override { return 440; }

 private:
  PasswordMode mode_ = PasswordMode::Set;
};

}  // namespace quilbo::shell
