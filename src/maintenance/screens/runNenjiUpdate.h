#pragma once
// runNenjiUpdate "年底结转": the year-end carry-forward of the current set,
// the switch to its previous year and back, and the clearing of the loaded
// year's vouchers. Opened from the data-processing menu, which it hides:
//
//   shell::LinkScreen<maintenance::runNenjiUpdate>(shell::screens::runNenjiUpdate);
//
// The return to the current year also runs without the screen, at exit:
//
//   maintenance::reset_now_year_data(kisyu.left(7), kimatu.left(7), kimatu);
#include <QString>

#include "screen_platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace quilbo::ui {
class NumberBox;
}

namespace quilbo::maintenance {

class runNenjiUpdate : public ui::Screen {
  Q_OBJECT
 public:
  runNenjiUpdate();

  void cmdJikkou_Click();
  void cmdPerYear_Click();
  void cmdNowYear_Click();
  void cmdSyokika_Click();
  // Reads the screen's dates from WK_COMPANY (the period label and the
  // captions follow the books record by themselves).
  void form_init();
  // The working label shown while the work runs, and hidden.
  void showProgress();
  void endProgress();

  QString StartDate, EndDate;

  QPushButton* cmdJikkou;
  QPushButton* cmdPerYear;
  QPushButton* cmdNowYear;
  QPushButton* cmdSyokika;
  QPushButton* cmdBack;
  ui::NumberBox* numRate;
  QLabel* Label4;
  QLabel* lblKisyubi;
  QLabel* lblReadMe;
  QLabel* lblMessage;

 protected:
  bool loadScreen() override;

 private:
  void setButtonsByYear();
};

// Puts the current year back while the previous year is switched in (the
// year-end screen's button and the program's exit): shows "数据恢复成功！"
// or its error box (another program holding the file, the question to try
// again); NowYearLoaded tells the year the database holds afterwards.
void reset_now_year_data(const QString& startYM, const QString& endYM, const QString& endDate);

// The Temp folder of the current set, where the switch keeps the current year.
QString CurrentYearTempFolder();

}  // namespace quilbo::maintenance
