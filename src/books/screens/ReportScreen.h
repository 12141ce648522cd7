#pragma once
// What the statement screens share: preview, print and back buttons and the
// help button in one row, the keys (R preview, P print, X back without Shift;
// any other letter does nothing) and the help box.
#include <QString>

#include "screen_platform/ui/screen.h"

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quilbo::books {

class ReportScreen : public ui::Screen {
  Q_OBJECT
 public:
  QPushButton* cmdHyouji;  // "打印预览(R)"
  QPushButton* cmdInsatu;  // "打印(P)"
  QPushButton* cmdBack;    // "返回上一页(X)"
  QToolButton* cmdQuestion;

  void cmdHyouji_Click() { print_data(0); }
  void cmdInsatu_Click() { print_data(1); }
  void cmdBack_Click() { close(); }
  void cmdQuestion_Click();

  // Builds the screen's statement and previews (0) or prints (1) it.
  virtual void print_data(int mode) = 0;

 protected:
  struct Buttons {
    QString name;        // "prtTaisyakuTaisyo"
    QString title;       // the screen title of the caption
    QString previewTip;  // "借贷对照表打印预览。"
    QString printTip;
    QString help;        // the help box's lines
  };
  explicit ReportScreen(Buttons buttons);

  bool loadScreen() override;
  bool screenKey(QKeyEvent* event) override;

  QVBoxLayout* top_ = nullptr;      // the screen's own controls go above the buttons
  QHBoxLayout* buttons_ = nullptr;  // the row of buttons

 private:
  Buttons design_;
};

}  // namespace quilbo::books
