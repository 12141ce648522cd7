#pragma once
// The printer choice "选择打印机": lists the machine's printers and makes the
// chosen one the application's current printer, which every report printout
// then uses, for the rest of the run (the choice is not stored). It leaves
// its opener (the ledger menu) visible but disabled and enables it again
// when it closes, however it is closed; an empty printer list closes it at
// once.
#include "screen_platform/ui/screen.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quilbo::shell {

class SetUsePrinter : public ui::Screen {
  Q_OBJECT
 public:
  SetUsePrinter();

  QComboBox* cmbPrinterList;
  QPushButton* cmdSetPrinter;
  QPushButton* cmdCancel;
  QLabel* Label3;

  // Fills the list with the installed printers' names in the system's order
  // and selects the first; with no printer says so and returns false.
  bool FillPrinterList();
  void cmdSetPrinter_Click();

 protected:
  bool loadScreen() override;
};

}  // namespace quilbo::shell
