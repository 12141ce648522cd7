#pragma once
// The journal-book screen "日记账": the user picks a first and a last day
// voucher by its day; the screen builds T_SIALL_OUT and its header (see
// journal_book.h) and hands the report "R_SIWAKE_NIKKI" to preview or print.
// "修改(E)" opens the day sheet on the same run of vouchers; the day sheet
// then goes back to the ledger menu and this screen stays loaded and hidden
// until the menu shows it again.
//
// The lists are read again every time the screen is shown, so a screen that
// waited hidden while the set was switched or days were added never offers
// the vouchers it read before; a choice whose voucher is still there stays
// chosen.
#include <QString>

#include "books/journal_book.h"
#include "screen_platform/ui/screen.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quilbo::books {

class prtSiwakeNikki : public ui::Screen {
  Q_OBJECT
 public:
  prtSiwakeNikki();

  // One entry per day voucher of the set in day order: text the day
  // 'yyyy/mm/dd', item data the voucher number as a whole number.
  QComboBox* cmbTaisyoHizuke1;  // first voucher
  QComboBox* cmbTaisyoHizuke2;  // last voucher
  QPushButton* cmdHyouji;       // "打印预览(R)"
  QPushButton* cmdInsatu;       // "打印(P)"
  QPushButton* cmdSyusei;       // "修改(E)"
  QPushButton* cmdQuestion;     // "帮助"
  QPushButton* cmdBack;         // "返回上一页(X)"
  QLabel* lblGuide;

  void cmdHyouji_Click() { PrintShiwakeDen(0); }
  void cmdInsatu_Click() { PrintShiwakeDen(1); }
  void cmdSyusei_Click();
  void cmdQuestion_Click();
  void cmdBack_Click() { close(); }

  // Gives an empty list its default (first voucher, last voucher), refuses
  // a range whose first voucher comes after its last, whose vouchers are
  // gone or that holds no journal line; true when the range may be used.
  // Its reads are asked again while another program holds the file
  // (cancelMeaning: what 取消 does).
  bool InputCheck(const QString& cancelMeaning);
  // The range of the chosen entries (valid after InputCheck).
  JournalRange chosenRange() const;
  // Builds the book and previews (0) or prints (1) it.
  void PrintShiwakeDen(int mode);

 protected:
  bool loadScreen() override;
  void showEvent(QShowEvent* event) override;

 private:
  // Reads the set's vouchers into both lists, keeping each list's choice
  // when its voucher is still listed; a failed read changes neither list
  // and its box names procedure.
  Result fillLists(const QString& procedure);
  // fillLists for a screen shown again; a failure is reported and leaves
  // the lists empty.
  void refillLists(const QString& procedure);

  bool freshlyLoaded_ = false;
};

}  // namespace quilbo::books
