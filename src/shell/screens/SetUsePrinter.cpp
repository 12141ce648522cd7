/*
 * Lets the user pick a printer. Load fills the combo box and refuses the load when the system
 * lists none. "适 用" hands the chosen name to report::SetCurrentPrinter, reports success or failure
 * and closes, while "取 消" closes without a change.
 */
#include "shell/screens/SetUsePrinter.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screen_platform/report/printers.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::shell {

SetUsePrinter::SetUsePrinter() {
  setObjectName(QStringLiteral("SetUsePrinter"));
  // Its own caption, without the set name and the period label.
  setWindowTitle(QStringLiteral("选择打印机"));

  auto* frame = new QGroupBox;
  frame->setObjectName(QStringLiteral("Frame1"));
  Label3 = new QLabel(QStringLiteral("选择打印机"));
  Label3->setObjectName(QStringLiteral("Label3"));
  cmbPrinterList = new QComboBox;
  cmbPrinterList->setObjectName(QStringLiteral("cmbPrinterList"));
  cmbPrinterList->setMinimumWidth(300);
  auto* inFrame = new QVBoxLayout(frame);
  inFrame->addWidget(Label3);
  inFrame->addWidget(cmbPrinterList);

  cmdSetPrinter = new QPushButton(QStringLiteral("适 用"));
  cmdSetPrinter->setObjectName(QStringLiteral("cmdSetPrinter"));
  cmdSetPrinter->setToolTip(QStringLiteral("把选择的打印机设为通常使用的打印机。"));
  cmdCancel = new QPushButton(QStringLiteral("取 消"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setToolTip(QStringLiteral("不改变打印机设置，关闭窗口。"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSetPrinter);
  buttons->addWidget(cmdCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  resize(420, 170);

  connect(cmdSetPrinter, &QPushButton::clicked, this, &SetUsePrinter::cmdSetPrinter_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

bool SetUsePrinter::loadScreen() { return FillPrinterList(); }

bool SetUsePrinter::FillPrinterList() {
  // Cleared first, so a repeated fill does not append the names a second time.
  cmbPrinterList->clear();
  // Whole names as the system gives them: a comma or a long name stays part
  // of the name it belongs to.
  const QStringList names = report::PrinterNames();
  if (names.isEmpty()) {
    ui::ShowMessage(QStringLiteral("未发现打印机驱动程序。"), ui::Icon::None);
    // Returning false makes the load fail after the message has been shown.
    return false;
  }
  cmbPrinterList->addItems(names);
  // The first name is preselected, so "适 用" always has a name to apply once the list is filled.
  cmbPrinterList->setCurrentIndex(0);
  return true;
}

void SetUsePrinter::cmdSetPrinter_Click() {
  const QString chosen = cmbPrinterList->currentText();
  // The untrimmed name goes to SetCurrentPrinter; only the message trims it, so " Office " is
  // shown as [ Office ].
  if (report::SetCurrentPrinter(chosen)) {
    ui::ShowMessage(QStringLiteral("通常使用的打印机设置为[ ") + chosen.trimmed() + QStringLiteral(" ]。"));
  } else {
    ui::ShowMessage(QStringLiteral("通常使用的打印机设置失败！"));
  }
  // Closes after either message, so a failed choice cannot be retried from this window.
  close();
}

}  // namespace quilbo::shell
