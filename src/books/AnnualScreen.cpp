/*
 * Builds the screen shared by the annual statements: a centred heading, the notice label and a row
 * of preview, print, back and help buttons, each wired to its handler. loadScreen fixes the size,
 * records the screen's name in Run().CallerForm and shows the notice. print_data builds the
 * statement of design_.kind, then opens its report from Ruzuzi.mdb in the application folder,
 * previewing with mode 0 or printing with mode 1.
 */
#include "books/AnnualScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/run_state.h"
#include "platform/report/print_access_report.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ScreenParts.h"
#include "platform/ui/messages.h"

namespace quilbo::books {

AnnualScreen::AnnualScreen(Design design) : design_(std::move(design)) {
  setObjectName(design_.name);
  setTitle(StatementTitle(design_.kind));
  setScreenKeys(ui::ScreenKey::All);

  auto* heading = ui::MakeHeading(StatementTitle(design_.kind), "lblTitle");
  heading->setAlignment(Qt::AlignCenter);
  lblReadMe = new QLabel(this);
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);

  cmdHyouji = ui::MakeButton("cmdHyouji", QStringLiteral("打印预览(R)"), design_.previewTip, QSize(0, 0));
  cmdInsatu = ui::MakeButton("cmdInsatu", QStringLiteral("打印(P)"), design_.printTip, QSize(0, 0));
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), QSize(0, 0));
  cmdQuestion = new QToolButton(this);
  cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
  cmdQuestion->setToolTip(QStringLiteral("帮助"));
  cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdHyouji);
  buttons->addWidget(cmdInsatu);
  buttons->addWidget(cmdBack);
  buttons->addWidget(cmdQuestion);
  auto* top = new QVBoxLayout(this);
  top->addWidget(heading);
  top->addWidget(lblReadMe);
  top->addLayout(buttons);

  connect(cmdHyouji, &QPushButton::clicked, this, [this] { cmdHyouji_Click(); });
  connect(cmdInsatu, &QPushButton::clicked, this, [this] { cmdInsatu_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdQuestion, &QToolButton::clicked, this, [this] { cmdQuestion_Click(); });
}

bool AnnualScreen::loadScreen() {
  // The size is fixed: at least 460 by 200, and larger only where the layout's size hint needs it.
  setFixedSize(sizeHint().expandedTo(QSize(460, 200)));
  // msum_main reads it: a statement keeps the sub-account totals as they are.
  Run().CallerForm = design_.name;
  lblReadMe->setText(design_.readMe);
  return true;
}

bool AnnualScreen::screenKey(QKeyEvent* event) {
  // Keypad is masked off so that a keypad flag alone still counts as no modifier; Shift, Ctrl or
  // Alt let the letter pass through.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z && mods == Qt::NoModifier) {
    if (key == Qt::Key_R) cmdHyouji->click();
    else if (key == Qt::Key_P) cmdInsatu->click();
    else if (key == Qt::Key_X) cmdBack->click();
    // Every unmodified letter is consumed here, even one without a button, so none reaches the
    // base screen.
    return true;
  }
  return false;
}

void AnnualScreen::cmdQuestion_Click() { ui::ShowMessage(design_.help, ui::Icon::Information); }

void AnnualScreen::print_data(int mode) {
  ui::BusyCursor busy;
  switch (BuildAnnualStatement(design_.kind)) {
    case AnnualBuild::Built:
      break;
    case AnnualBuild::TotalsFailed:
      // The busy cursor is restored before the message box so the box is not shown under it.
      busy.restore();
      ui::ShowMessage(QStringLiteral("月次总计出现异常。"), ui::Icon::None);
      return;
    case AnnualBuild::Failed:
      // Failed shows no message here and prints nothing.
      return;
  }
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), ReportName(design_.kind), mode);
}

}  // namespace quilbo::books
