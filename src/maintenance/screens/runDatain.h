#pragma once
// runDatain "单月数据表恢复": puts back the current set's journal lines of the
// chosen month (or of the whole year) from a month file pair in a folder the
// user picks. Bad pairs are refused with nothing changed.
#include "maintenance/screens/MonthFileScreen.h"

namespace quilbo::maintenance {

class runDatain : public MonthFileScreen {
  Q_OBJECT
 public:
  runDatain();
  QPushButton* cmdStr;

  // The import; the key S does the same.
  void cmdStr_Click();

 protected:
  void startClicked() override { cmdStr_Click(); }
};

}  // namespace quilbo::maintenance
