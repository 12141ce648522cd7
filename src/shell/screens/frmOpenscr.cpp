/*
 * Shows the start-up splash. The constructor builds a fixed-size window centred on its screen, and
 * step updates the bar and the status line as start-up proceeds. closeByProgram is the only way
 * the window accepts a close, apart from the end of the session.
 */
#include "shell/screens/frmOpenscr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "screen_platform/ui/screen.h"
#include "screen_platform/ui/screen_parts.h"

namespace quilbo::shell {

frmOpenscr::frmOpenscr(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmOpenscr"));
  setWindowTitle(QStringLiteral("Quilbo"));
  auto* title = new QLabel(QStringLiteral("Quilbo"));
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont big = title->font();
  big.setPointSizeF(24);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  auto* wait = new QLabel(QStringLiteral("现在正在启动中，请稍等。"));
  wait->setObjectName(QStringLiteral("lblWait"));
  wait->setAlignment(Qt::AlignCenter);
  Progress = new QProgressBar;
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setRange(0, 100);
  Progress->setValue(0);
  Status = new QLabel;
  Status->setObjectName(QStringLiteral("Status"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(wait);
  layout->addWidget(Progress);
  layout->addWidget(Status);
  setFixedSize(420, 200);
  // Centred once at construction, on the screen the window belongs to; with no screen it keeps its
  // default position.
  if (QScreen* s = screen())
    move(ui::CentredPosition(size(), s->geometry()));
}

void frmOpenscr::step(int progress, const QString& status) {
  Progress->setValue(progress);
  Status->setFont(QFont(QStringLiteral("宋体"), 9));
  Status->setText(status);
  ui::Repaint(this);
}

void frmOpenscr::closeByProgram() {
  // Set before close() so that closeEvent accepts this one request.
  closing_ = true;
  close();
}

void frmOpenscr::closeEvent(QCloseEvent* event) {
  // The user's close box and system menu are refused; the program's close
  // and the end of the desktop session go through.
  if (closing_ || qApp->isSavingSession()) event->accept();
  else event->ignore();
}

}  // namespace quilbo::shell
