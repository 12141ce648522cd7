#pragma once
// The data-processing menu "数据处理": backup and restore of a set, the
// year-end, the single-month export and import, the edition exchange.
//
// Its load stores the designed title in DataMenuTitle. The data-processing
// screens, after changing the period label, rebuild the hidden menu's
// caption from it; as the menu is their opener they can do so with
//   opener()->setWindowTitle(ui::ScreenCaption(Run().DataMenuTitle));
#include "shell/screens/MenuScreen.h"

namespace quilbo::shell {

class SaveUpdateMenu : public MenuScreen {
  Q_OBJECT
 public:
  SaveUpdateMenu();

  QPushButton* cmdBackUp;
  QPushButton* cmdNenjiUpdate;
  QPushButton* cmdOutData;
  QPushButton* cmdInData;
  QPushButton* cmdConverter;

 protected:
  bool loadScreen() override;
  QString readMeText() const override;
};

}  // namespace quilbo::shell
