#pragma once
// What the annual profit statement prtLirun and the annual balance sheet
// prtZichan share: no choices (every run reports the current fiscal year),
// a notice, preview and print, the keys R, P and X, and the help box. The
// statement itself is built by BuildAnnualStatement.
#include <QString>

#include "books/annual_statement.h"
#include "platform/ui/Screen.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace quilbo::books {

class AnnualScreen : public ui::Screen {
  Q_OBJECT
 public:
  QPushButton* cmdHyouji;  // "打印预览(R)"
  QPushButton* cmdInsatu;  // "打印(P)"
  QPushButton* cmdBack;    // "返回上一页(X)"
  QToolButton* cmdQuestion;
  QLabel* lblReadMe;

  void cmdHyouji_Click() { print_data(0); }
  void cmdInsatu_Click() { print_data(1); }
  void cmdBack_Click() { close(); }
  void cmdQuestion_Click();

  // Builds the statement of the current fiscal year and previews (0) or
  // prints (1) it.
  void print_data(int mode);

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
  bool screenKey(QKeyEvent* event) override;

 private:
  Design design_;
};

}  // namespace quilbo::books
