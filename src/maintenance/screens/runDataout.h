#pragma once
// runDataout "单月数据表备份": writes the current set's journal lines of the
// chosen month (or of the whole year) that were not exported before, with
// the books record, as the month file pair into a folder the user picks, and
// marks those lines exported.
#include "maintenance/screens/MonthFileScreen.h"

namespace quilbo::maintenance {

class runDataout : public MonthFileScreen {
  Q_OBJECT
 public:
  runDataout();
  QPushButton* cmdStart;

  // The export; the key S does the same.
  void cmdStart_Click();

 protected:
  void startClicked() override { cmdStart_Click(); }
};

}  // namespace quilbo::maintenance
