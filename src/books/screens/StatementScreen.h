#pragma once
// What the monthly balance sheet prtTaisyakuTaisyo and the monthly profit
// and loss report prtSonekiKeisan share: the month list (the fiscal months
// up to the year's end, nothing chosen) and preview and print of the chosen
// month (the last month when none is chosen). The statement itself is built
// by BuildMonthlyStatement.
#include <QString>

#include "books/screens/ReportScreen.h"
#include "books/monthly_statement.h"

class QComboBox;
class QLabel;

namespace quilbo::books {

class StatementScreen : public ReportScreen {
  Q_OBJECT
 public:
  // Month labels 'yyyy年m月' (item data: the month key 'yyyy/mm').
  QComboBox* cmbTaisyoNenTuki;
  QLabel* lblTitle;

  void print_data(int mode) override;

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

 private:
  Design design_;
};

}  // namespace quilbo::books
