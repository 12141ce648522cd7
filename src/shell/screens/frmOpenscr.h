#pragma once
// The splash window of the start-up: the product title, a fixed line, the
// progress bar Progress (0 to 100) and the status line Status. The user
// cannot close it; the program hides it when the sets are loaded and closes
// it when the program ends.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace quilbo::shell {

class frmOpenscr : public QWidget {
  Q_OBJECT
 public:
  explicit frmOpenscr(QWidget* parent = nullptr);

  // Progress and status text, then a repaint so the splash shows them while
  // start-up goes on.
  void step(int progress, const QString& status);
  // The program's own close (at the end of the run); every other close
  // request but the session's end is refused.
  void closeByProgram();

  QProgressBar* Progress;
  QLabel* Status;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool closing_ = false;
};

}  // namespace quilbo::shell
