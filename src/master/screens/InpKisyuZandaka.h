#pragma once
// The opening-balances screen "期初余额": the opening balance of every
// balance-sheet posting account of the current set, saved cell by cell as it
// is typed, with the debit total, the credit total and their difference, the
// clearing of all balances and, for a set that keeps exchange rates, the
// rate of the opening day. Leaving is refused until debit and credit agree,
// a needed rate is present and sub-account balances agree with their
// accounts; after edits it carries the opening cash balance into the day
// vouchers and marks the opening month stale.
//
// Opened from the settings menu:
//   ui::Screen::open<master::InpKisyuZandaka>(menu);
// it hides the menu and shows it again when it unloads.
#include <QString>

#include "platform/text/money.h"
#include "screen_platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace quilbo::ui {
class NumberBox;
class SheetGrid;
}  // namespace quilbo::ui

namespace quilbo::master {

class InpKisyuZandaka : public ui::Screen {
  Q_OBJECT
 public:
  InpKisyuZandaka();

  enum Col { ColCode = 1, ColName = 2, ColSide = 3, ColAmount = 4, ColKocode = 5, ColTaikbn = 6, ColCount = 6 };
  static constexpr int kMinRows = 20;

  ui::SheetGrid* spdSS;
  ui::NumberBox* txtKarikei;
  ui::NumberBox* txtKasikei;
  ui::NumberBox* txtTaisyakuSai;
  ui::NumberBox* numRate;
  QPushButton* cmdClear;
  QPushButton* cmdBack;
  QLabel* lblReadMe;

  // Saves the balance of the changed row.
  void spdSS_Change(int row, int col);
  void cmdClear_Click();
  // The leaving checks and the store; true when the screen may close.
  bool unload_form();

  bool edited() const { return edited_; }
  bool rateShown() const { return rateShown_; }
  const QString& kisyu() const { return kisyu_; }

 protected:
  bool loadScreen() override;
  bool queryUnload() override;

 private:
  // Reads both totals and shows them with the difference; false (the boxes
  // unchanged) when a total could not be read.
  bool showTotals();

  QString kisyu_;
  bool edited_ = false;
  bool rateShown_ = false;
};

}  // namespace quilbo::master
