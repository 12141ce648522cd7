#pragma once
// The common frame of the month export and month import screens: the title
// line, the notice, the month list cmbTuki ("选择年月"; no entry chosen means
// the whole year), the start button, the back button "返回上一页(X)" and the
// hidden message label shown while the files are written or read.
//
// Opened by the data-processing menu, which hides itself; closing the screen
// shows the menu again. Enter and Esc move the focus, S presses the start
// button and X leaves.
#include <QString>
#include <optional>

#include "maintenance/month_files.h"
#include "screen_platform/ui/screen.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quilbo::maintenance {

class MonthFileScreen : public ui::Screen {
  Q_OBJECT
 public:
  QComboBox* cmbTuki;
  QPushButton* cmdBack;
  QLabel* lblMessage;

 protected:
  struct Design {
    const char* name;        // the screen's name
    QString title;           // "单月数据表备份"
    QString notice;          // the line above the month list
    const char* startName;   // "cmdStart"
    QString startCaption;    // "开始备份(S)"
    QString startTip;
    QString message;         // lblMessage
  };
  explicit MonthFileScreen(const Design& design);

  QPushButton* startButton() const { return start_; }

  // The month chosen in cmbTuki. A list entry that is not a month label is
  // refused with a message (it would become part of a file name); nullopt
  // then.
  std::optional<MonthChoice> chosenMonth();
  // The message label while files are written or read (the caller holds the
  // hourglass).
  void showWorking(bool working);

  virtual void startClicked() = 0;

  // FormInit: the set's month labels, none chosen.
  bool loadScreen() override;

 private:
  QPushButton* start_;
};

}  // namespace quilbo::maintenance
