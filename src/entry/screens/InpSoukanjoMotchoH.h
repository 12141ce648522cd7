#pragma once
// The correction list "总账数据显示": the lines of the ledger that the
// general-ledger screen (T_SKANMT_OUT) or the sub-ledger screen
// (T_SKANSUBMT_OUT, caption "辅助账打印预览") has just built for one account,
// read-only; the chosen line's day voucher opens in the day sheet for
// correction.
//
// The ledger screen's account view opens it and hides itself; it hands over
// which ledger it built and the texts of its first account list and its two
// month lists for the labels:
//
//   ui::Screen::open<entry::InpSoukanjoMotchoH>(ledger, ui::OpenerMode::Hide,
//       entry::LedgerChoices{account, firstMonth, lastMonth, LedgerKind::Sub});
//
// (the program installs exactly that as the ledger screens' opener, where it
// links the screens.) Opening a line sets MinDenCode = MaxDenCode = the
// line's DENCODE, shows the day sheet and hides the list; closing the day
// sheet shows the list again. Closing the list shows the ledger screen.
//
// The list is built once, at load: it shows the ledger as it was built,
// also after a correction (the ledger is built again from its screen).
#include <QString>

#include "entry/correction_lines.h"
#include "screen_platform/ui/screen.h"

class QLabel;
class QPushButton;

namespace quilbo::ui {
class SheetGrid;
}

namespace quilbo::entry {

// The choices of the ledger screen as its lists show them.
struct LedgerChoices {
  QString account;     // cmbTaisyoKamoku1, "KMCODE KANNAME"
  QString firstMonth;  // cmbTaisyoNenTuki1, 'yyyy年m月'
  QString lastMonth;   // cmbTaisyoNenTuki2
  LedgerKind kind = LedgerKind::General;  // the ledger the screen built
};

class InpSoukanjoMotchoH : public ui::Screen {
  Q_OBJECT
 public:
  explicit InpSoukanjoMotchoH(LedgerChoices choices = {});

  QLabel* lbltitle;
  QLabel* lblKoumoku;
  QLabel* lblKikan;
  ui::SheetGrid* spdSS;
  QPushButton* cmdSyusei;    // "确定(E)"
  QPushButton* cmdBack;      // "返回上一页(X)"
  QPushButton* cmdQuestion;  // "帮助"

  // Opens the day sheet on the voucher of the grid's active row.
  void cmdsyusei_Click();
  void cmdBack_Click() { close(); }
  void cmdQuestion_Click();

  static constexpr int kMinRows = 18;
  // The grid's columns; column 0 is the row header, hidden.
  enum Col {
    ColHeader = 0,
    ColDay = 1,         // "日    期": DENDAY
    ColVoucherNo = 2,   // "编 号": DENNO
    ColAccount = 3,     // "科 目/辅 助": the account (or sub-account and counter-account)
    ColTekiyo = 4,      // "摘       要"
    ColDebit = 5,       // "借      方"
    ColCredit = 6,      // "贷    方"
    ColSubAccount = 7,  // the sub-account of the line, hidden; the sub-ledger's label shows it
    ColCount = 7
  };

  LedgerKind kind() const { return kind_; }

 protected:
  bool loadScreen() override;

 private:
  void onRowChanged(int row);

  LedgerChoices choices_;
  LedgerKind kind_ = LedgerKind::General;
};

}  // namespace quilbo::entry
