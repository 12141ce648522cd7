/*
 * Builds the shared frame of the month export and import screens and gives them their load,
 * month-choice and working-message steps. The constructor lays out the heading, notice, month row,
 * hidden message label and the two buttons, and wires start to the subclass's startClicked and
 * back to close. Each load refills cmbTuki with no entry chosen. chosenMonth turns the current
 * entry into a MonthChoice, and showWorking shows or hides lblMessage around the subclass's file
 * work.
 */
#include "maintenance/screens/MonthFileScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/run_state.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

// name is a const char*, so it is read as Latin-1; the other Design strings go straight to the
// widgets.
MonthFileScreen::MonthFileScreen(const Design& design) {
  setObjectName(QString::fromLatin1(design.name));
  setTitle(design.title);
  setScreenKeys(ui::ScreenKey::All);

  auto* heading = ui::MakeHeading(design.title, "lblTitle");
  auto* notice = new QLabel(design.notice, this);
  notice->setWordWrap(true);

  cmbTuki = new QComboBox(this);
  cmbTuki->setObjectName(QStringLiteral("cmbTuki"));
  // Not editable, so the chosen text is always one of the loaded labels or nothing.
  cmbTuki->setEditable(false);
  cmbTuki->setMinimumWidth(170);
  auto* monthRow = new QHBoxLayout;
  monthRow->addWidget(new QLabel(QStringLiteral("选择年月"), this));
  monthRow->addWidget(cmbTuki);
  monthRow->addStretch();

  lblMessage = new QLabel(design.message, this);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setStyleSheet(QStringLiteral("color: red;"));
  lblMessage->setVisible(false);

  start_ = ui::MakeButton(design.startName, design.startCaption, design.startTip, QSize(130, 34));
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), QSize(130, 34));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(cmdBack);

  auto* top = new QVBoxLayout(this);
  top->addWidget(heading);
  top->addWidget(notice);
  top->addLayout(monthRow);
  top->addWidget(lblMessage);
  top->addStretch();
  top->addLayout(buttons);

  connect(start_, &QPushButton::clicked, this, [this] { startClicked(); });
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
  // The size is fixed at the layout's size hint, but never smaller than 480×220.
  setFixedSize(sizeHint().expandedTo(QSize(480, 220)));
}

bool MonthFileScreen::loadScreen() {
  refreshCaption();
  // Cleared first, so a second load does not add the labels after those of the last showing.
  cmbTuki->clear();
  QStringList labels;
  // A failed read leaves the screen open without entries.
  ui::ShowResult(ReadMonthLabels(Run().CurrentCID, labels, QStringLiteral("FormInit")));
  cmbTuki->addItems(labels);
  cmbTuki->setCurrentIndex(-1);
  return true;
}

std::optional<MonthChoice> MonthFileScreen::chosenMonth() {
  // With no entry chosen, ChooseMonth gets an empty label.
  const QString label = cmbTuki->currentIndex() < 0 ? QString() : cmbTuki->currentText();
  std::optional<MonthChoice> m = ChooseMonth(label);
  if (!m) {
    ui::ShowMessage(QStringLiteral("月份“%1”不是有效的年月，不能用作文件名。").arg(label));
    // After a refusal the focus goes to the back button.
    cmdBack->setFocus();
  }
  return m;
}

void MonthFileScreen::showWorking(bool working) {
  lblMessage->setVisible(working);
  ui::Repaint(this);
}

}  // namespace quilbo::maintenance
