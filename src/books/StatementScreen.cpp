/*
 * Builds the screen shared by the monthly statements: a heading, a month list and a row of
 * preview, print, back and help buttons. loadScreen fills the list from the set's T_DAY_INPUT rows
 * in INYM order, stops after the year end read from WK_COMPANY, and leaves nothing chosen.
 * print_data passes the first and chosen month keys to BuildMonthlyStatement. On success it opens
 * the report of design_.kind from Ruzuzi.mdb in the application folder, in preview (0) or print
 * (1) mode.
 */
#include "books/StatementScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/report/print_access_report.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ScreenParts.h"
#include "platform/ui/messages.h"

namespace quilbo::books {

StatementScreen::StatementScreen(Design design) : design_(std::move(design)) {
  setObjectName(design_.name);
  setTitle(StatementTitle(design_.kind));
  // Enter and Esc move between the controls; R, P and X press their buttons.
  setScreenKeys(ui::ScreenKey::All);

  // The heading text comes from design_.titleLabel, so it can differ from the window title set
  // from StatementTitle.
  lblTitle = ui::MakeHeading(design_.titleLabel, "lblTitle");
  lblTitle->setAlignment(Qt::AlignCenter);

  cmbTaisyoNenTuki = new QComboBox(this);
  cmbTaisyoNenTuki->setObjectName(QStringLiteral("cmbTaisyoNenTuki"));
  cmbTaisyoNenTuki->setEditable(false);
  cmbTaisyoNenTuki->setMinimumWidth(170);
  cmbTaisyoNenTuki->setToolTip(design_.monthHint);

  cmdHyouji = ui::MakeButton("cmdHyouji", QStringLiteral("打印预览(R)"), design_.previewTip, QSize(0, 0));
  cmdInsatu = ui::MakeButton("cmdInsatu", QStringLiteral("打印(P)"), design_.printTip, QSize(0, 0));
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), QSize(0, 0));
  cmdQuestion = new QToolButton(this);
  cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
  cmdQuestion->setToolTip(QStringLiteral("帮助"));
  cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));

  auto* month = new QHBoxLayout;
  month->addStretch();
  month->addWidget(new QLabel(design_.monthLabel, this));
  month->addWidget(cmbTaisyoNenTuki);
  month->addStretch();

  // Kept in a member, unlike the month row, so a derived screen can add its own widgets to the
  // same row.
  buttons_ = new QHBoxLayout;
  buttons_->addWidget(cmdHyouji);
  buttons_->addWidget(cmdInsatu);
  buttons_->addWidget(cmdBack);
  buttons_->addWidget(cmdQuestion);

  auto* top = new QVBoxLayout(this);
  top->addWidget(lblTitle);
  top->addLayout(month);
  top->addLayout(buttons_);

  connect(cmdHyouji, &QPushButton::clicked, this, [this] { cmdHyouji_Click(); });
  connect(cmdInsatu, &QPushButton::clicked, this, [this] { cmdInsatu_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdQuestion, &QToolButton::clicked, this, [this] { cmdQuestion_Click(); });
}

bool StatementScreen::loadScreen() {
  setFixedSize(sizeHint().expandedTo(QSize(460, 180)));
  // msum_main reads it: a statement keeps the sub-account totals as they are.
  Run().CallerForm = design_.name;
  db::Connection& c = db::DbConnection();
  const QString kimatu = c.scalar(QStringLiteral("SELECT KIMATU FROM WK_COMPANY")).toString();
  // Cleared first so loading the screen again does not list the months twice.
  cmbTaisyoNenTuki->clear();
  db::Reader r = c.read(QStringLiteral("SELECT INYM, OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"),
                        {Run().CurrentCID});
  while (r.next()) {
    const QString inym = r.text(0);
    // The month of KIMATU itself is listed ('yyyy/mm' sorts before its days).
    if (inym > kimatu) break;
    const QString label = r.text(1);
    // The label shown is OUTYM; the item data is the month key parsed from it, or INYM when the
    // label does not parse.
    cmbTaisyoNenTuki->addItem(label, dates::MonthFromLabel(label).value_or(inym));
  }
  // Index -1 leaves the text blank, which is what print_data tests before falling back.
  cmbTaisyoNenTuki->setCurrentIndex(-1);
  return true;
}

bool StatementScreen::screenKey(QKeyEvent* event) {
  // Only R, P and X (without Shift) act; any other letter does nothing, even
  // one a button names.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z && mods == Qt::NoModifier) {
    if (key == Qt::Key_R) cmdHyouji->click();
    else if (key == Qt::Key_P) cmdInsatu->click();
    else if (key == Qt::Key_X) cmdBack->click();
    return true;
  }
  return false;
}

void StatementScreen::cmdQuestion_Click() { ui::ShowMessage(design_.help, ui::Icon::Information); }

void StatementScreen::print_data(int mode) {
  // A set without fiscal months has nothing to print.
  if (cmbTaisyoNenTuki->count() == 0) return;
  ui::BusyCursor busy;
  // A blank or whitespace-only text, as after loadScreen, selects the last listed month, the
  // latest fiscal month not after the year end.
  if (text::TrimBlanks(cmbTaisyoNenTuki->currentText()).isEmpty())
    cmbTaisyoNenTuki->setCurrentIndex(cmbTaisyoNenTuki->count() - 1);
  StatementMonth month;
  // firstYM is always the first listed month, whichever month is chosen.
  month.firstYM = cmbTaisyoNenTuki->itemData(0).toString();
  month.ym = cmbTaisyoNenTuki->currentData().toString();
  month.monthLabel = cmbTaisyoNenTuki->currentText();
  switch (BuildMonthlyStatement(design_.kind, month)) {
    case StatementBuild::Built:
      break;
    case StatementBuild::NoData:
      busy.restore();
      ui::ShowMessage(QStringLiteral("没有符合条件的数据。"));
      return;
    // Only designs with totalsBox set report a failed totals build; the others return silently.
    case StatementBuild::TotalsFailed:
      busy.restore();
      if (design_.totalsBox) ui::ShowMessage(QStringLiteral("月次总计出现异常。"), ui::Icon::None);
      return;
    case StatementBuild::Failed:
      return;
  }
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), ReportName(design_.kind), mode);
}

}  // namespace quilbo::books
