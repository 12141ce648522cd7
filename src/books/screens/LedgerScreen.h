#pragma once
// What the general-ledger screen prtSoukanjoMotocho and the sub-ledger
// screen prtSoukanjoHojoMotocho share: the month and account lists, their
// range check, the account view that opens the correction list, the keys
// (D account view, P print, R preview, X back; Enter and Esc move between
// the lists) and the help boxes. Each screen builds and prints its own
// report in print_data.
#include <QString>
#include <functional>

#include "books/ledger_book.h"
#include "screen_platform/ui/screen.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace quilbo::books {

class LedgerScreen;

// Opens the correction list InpSoukanjoMotchoH after an account view has
// built the ledger of one account: the list shows itself (not modal) and
// hides the ledger screen, which it shows again when it closes. The list
// shows the ledger the screen built: the general ledger (T_SKANMT_OUT) or
// the sub-ledger (T_SKANSUBMT_OUT); its labels take the texts of the
// screen's lists as handed in. The program installs the opener at start and
// checks that it did; an account view without one is a fault of the build
// and throws std::logic_error before it builds anything.
struct AccountViewChoices {
  QString account;     // cmbTaisyoKamoku1, "KMCODE KANNAME"
  QString firstMonth;  // cmbTaisyoNenTuki1, 'yyyy年m月'
  QString lastMonth;   // cmbTaisyoNenTuki2
  bool subLedger = false;  // the sub-ledger screen built the sub-ledger
};
using CorrectionListOpener = std::function<void(LedgerScreen* ledger, const AccountViewChoices& choices)>;
void SetCorrectionListOpener(CorrectionListOpener opener);
bool IsCorrectionListLinked();

class LedgerScreen : public ui::Screen {
  Q_OBJECT
 public:
  // The lists hold month labels 'yyyy年m月' (item data: the month key
  // 'yyyy/mm') and accounts "KMCODE KANNAME" (item data: the KMCODE text).
  QComboBox* cmbTaisyoNenTuki1;
  QComboBox* cmbTaisyoNenTuki2;
  QComboBox* cmbTaisyoKamoku1;
  QComboBox* cmbTaisyoKamoku2;
  QPushButton* cmdHyouji;     // "打印预览(R)"
  QPushButton* cmdInsatu;     // "打印(P)"
  QPushButton* cmdDataHyoji;  // account view, enabled after the first report
  QPushButton* cmdBack;       // "返回上一页(X)"
  QToolButton* cmdQuestion;
  QToolButton* Command1;
  QLabel* lblGuide;

  // The screen's name, as the screen links spell it.
  const QString& screenName() const { return name_; }

  // Gives an empty list its default (first month, last month, first
  // account, last account), makes the last account the first one in the
  // account view, and refuses a range whose first month or account comes
  // after its last. False without a message when a list has no entry.
  bool LedgerRangeCheck();
  // The choices as the builds take them (valid after LedgerRangeCheck).
  LedgerRange chosenRange() const;

  void cmdHyouji_Click() { print_data(0); }
  void cmdInsatu_Click() { print_data(1); }
  // The account view: the ledger of the first chosen account, then the
  // correction list.
  void cmdDataHyoji_Click();
  void cmdBack_Click() { close(); }
  void cmdQuestion_Click();
  void Command1_Click();

  // Builds the screen's report and previews (0) or prints (1) it.
  virtual void print_data(int mode) = 0;

 protected:
  struct Design {
    QString name;               // "prtSoukanjoMotocho"
    QString title;              // "总账"
    QString previewTip, printTip;
    QString viewCaption, viewTip;
    QString guide;
    QString accountOrderError;  // the account-order refusal
    QString questionText;       // the information box of cmdQuestion
    QString command1Text;       // the exclamation box of Command1
  };
  // The sub-ledger asks the totals for its sub-account totals as well.
  explicit LedgerScreen(Design design, ledger::SubAccountTotals subAccounts = ledger::SubAccountTotals::Leave);

  bool loadScreen() override;
  bool screenKey(QKeyEvent* event) override;

  // PrintSokanjo on this screen's choices: true when the general ledger was
  // built. It is built again while another program holds the file and the
  // user answers 重试 (cancelMeaning: what 取消 does).
  bool PrintSokanjo(const QString& cancelMeaning);

  bool SingleAccountMode = false;
  bool LedgerLoaded = false;

 private:
  QString name_;
  Design design_;
  ledger::SubAccountTotals subAccounts_;
};

}  // namespace quilbo::books
