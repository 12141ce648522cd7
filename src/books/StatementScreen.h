#pragma once
// What the monthly balance sheet prtTaisyakuTaisyo and the monthly profit
// and loss report prtSonekiKeisan share: the month list (the fiscal months
// up to the year's end, nothing chosen), preview and print of the chosen
// month (the last month when none is chosen), the keys R, P and X, and the
// help box. The statement itself is built by BuildMonthlyStatement.
#include <QString>

#include "books/monthly_statement.h"
#include "platform/ui/Screen.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace quilbo::books {

class StatementScreen : public ui::Screen {
  Q_OBJECT
 public:
  // Month labels 'yyyy年m月' (item data: the month key 'yyyy/mm').
  QComboBox* cmbTaisyoNenTuki;
  QPushButton* cmdHyouji;     // "打印预览(R)"
  QPushButton* cmdInsatu;     // "打印(P)"
  QPushButton* cmdBack;       // "返回上一页(X)"
  QToolButton* cmdQuestion;
  QLabel* lblTitle;

  void cmdHyouji_Click() { print_data(0); }
  void cmdInsatu_Click() { print_data(1); }
  void cmdBack_Click() { close(); }
  void cmdQuestion_Click();

  // Builds the statement of the chosen month and previews (0) or prints (1)
  // it.
  void print_data(int mode);

 protected:
  struct Design {
    StatementKind kind;
    QString name;          // "prtTaisyakuTaisyo"
    QString titleLabel;    // "借贷对照表" as the title label shows it
    QString monthLabel;    // "对象年月"
    QString monthHint;     // "指定对象年月。"
    QString previewTip, printTip;
    QString help;          // the help box's three lines
    bool totalsBox;        // a failed totals refresh shows "月次总计出现异常。"
  };
  explicit StatementScreen(Design design);

  bool loadScreen() override;
  bool screenKey(QKeyEvent* event) override;

 protected:
  QHBoxLayout* buttons_ = nullptr;  // the row of buttons, for a screen's own

 private:
  Design design_;
};

}  // namespace quilbo::books
