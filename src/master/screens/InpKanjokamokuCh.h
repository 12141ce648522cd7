#pragma once
// The account editor "修改会计科目": one existing account of the working chart
// (code, name, order number, whether it has sub-accounts) and up to nine
// sub-accounts with code, name and opening balance. Nothing is stored while
// it is open; leaving checks the input and stores everything in one
// transaction, marking the opening month's totals stale. A refused check or a
// failed store keeps the editor open.
//
// The chart screen opens it on one account and receives the stored account
// back:
//   ui::Screen::open<InpKanjokamokuCh>(chart, ui::OpenerMode::Hide, kocode,
//                                      [](const ChartAccount& stored) { ... });
#include <QString>
#include <functional>

#include "master/account_model.h"
#include "screen_platform/ui/screen.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace quilbo::ui {
class ByteLimitedEdit;
class NumberBox;
class SheetGrid;
}  // namespace quilbo::ui

namespace quilbo::master {

class InpKanjokamokuCh : public ui::Screen {
  Q_OBJECT
 public:
  using StoredHandler = std::function<void(const ChartAccount&)>;
  // kocode: the account to edit; stored: told the account as stored when
  // leaving has stored it.
  explicit InpKanjokamokuCh(QString kocode, StoredHandler stored = {});

  enum Col { ColCode = 1, ColName = 2, ColAmount = 3, ColHokocode = 4, ColCount = 4 };
  static constexpr int kRows = 9;

  ui::ByteLimitedEdit* txtKamokuCode;
  ui::ByteLimitedEdit* txtKamokuName;
  ui::ByteLimitedEdit* txtNarabijyun;
  ui::NumberBox* txtKisyuZandaka;
  QLabel* lblSiyou;
  QLabel* lblSyoriKbn;
  QLabel* lblBunName;
  QLabel* lblToName;
  QLabel* lblReadMe;
  QCheckBox* chkHojokamoku;
  QPushButton* cmdHojokamoku;
  ui::SheetGrid* spdSS;
  ui::ByteLimitedEdit* txtHK_Code;
  ui::ByteLimitedEdit* txtHK_Name;
  ui::NumberBox* txtHK_Zandaka;
  QPushButton* cmdSyusei;
  QPushButton* cmdDelete;
  QPushButton* cmdTouroku;
  QPushButton* cmdCancel;
  QPushButton* cmdBack;

  const QString& kocode() const { return kocode_; }
  // False for an account whose code lies in the "500"-"800" range: its
  // sub-accounts are neither shown nor replaced.
  bool subAccountsLoaded() const { return subAccountsLoaded_; }

  // Fills the editor from the stored account and its sub-accounts; false
  // when the chart has no such account, or after a failed read, whose box
  // names procedure.
  bool load_kanjo_data(const QString& procedure);
  // True when the editor may store; refusals show their message.
  bool check_input(bool checkCode);
  // Stores everything in one transaction; false (nothing stored, one box
  // shown) after a failure.
  bool update_kanjo_data();
  // true: list mode; false: row-edit mode of the sub-account part.
  void set_list_mode(bool flag);

  void cmdHojokamoku_Click();
  void cmdSyusei_Click();
  void cmdDelete_Click();
  void cmdTouroku_Click();
  void cmdCancel_Click();

 protected:
  bool loadScreen() override;
  bool queryUnload() override;

 private:
  void showSubAccounts(bool shown);
  void editRow(int row);
  std::vector<SubAccount> gridSubAccounts() const;

  QString kocode_;
  StoredHandler stored_;
  QString buncode_, tocode_, hojoset_;
  bool subAccountsLoaded_ = true;
  bool listMode_ = true;
  int editedRow_ = 0;
};

}  // namespace quilbo::master
