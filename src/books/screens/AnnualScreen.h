#pragma once
// What the annual profit statement prtLirun and the annual balance sheet
// prtZichan share: no choices (every run reports the current fiscal year),
// a notice, and preview and print. The statement itself is built by
// BuildAnnualStatement.
#include <QString>

#include "books/screens/ReportScreen.h"
#include "books/annual_statement.h"

class QLabel;

namespace quilbo::books {

class AnnualScreen : public ReportScreen {
  Q_OBJECT
 public:
  QLabel* lblReadMe;

  void print_data(int mode) override;

 protected:
  struct Design {
    AnnualKind kind;
    QString name;        // "prtLirun"
    QString previewTip;  // "利润及利润分配表打印预览。"
    QString printTip;
    QString readMe;      // the notice
    QString help;        // the help box's three lines
  };
  explicit AnnualScreen(Design design);

  bool loadScreen() override;

 private:
  Design design_;
};

}  // namespace quilbo::books
