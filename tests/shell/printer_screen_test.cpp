/*
 * Tests the printer-choice dialog opened by the ledger menu's Command1 button. The fixture's SetUp
 * sets a period, opens the ledger menu from the main window and keeps it, and each test supplies
 * the printer list through SetPrinterListForTests. While the dialog is open the ledger menu stays
 * visible but disabled, and after apply, cancel, close or an empty list it is enabled again once
 * events settle.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "shell/screens/InOutMenu.h"
#include "shell/screens/SetUsePrinter.h"
#include "shell_fixture.h"

using namespace quilbo;
using quilbo::testing::Settle;
using shell::InOutMenu;
using shell::SetUsePrinter;

namespace {

// Tests the printer-choice dialog through the ledger menu that the fixture opens.
class PrinterChoice : public quilbo::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    t.connection().exec(QStringLiteral("UPDATE WK_COMPANY SET KISYU = '2024/01/01'"));
    QTest::mouseClick(menu->controlsForTests().cmdInOutsyori, Qt::LeftButton);
    ledger = ui::Screen::find<InOutMenu>();
    ASSERT_NE(ledger, nullptr);
  }

  // Returns null when the dialog did not stay open, for example when no printer is listed.
  SetUsePrinter* OpenDialog() {
    QTest::mouseClick(ledger->Command1, Qt::LeftButton);
    return ui::Screen::find<SetUsePrinter>();
  }

  static QStringList Entries(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }

  InOutMenu* ledger = nullptr;
};

// This name is longer than 64 bytes, so the checks show that it reaches both the confirmation and
// the current printer without being cut short.
const QString kLong = QStringLiteral("Department-Printer-With-A-Very-Long-Queue-Name-Beyond-Sixty-Four-Bytes-Of-Text");

TEST_F(PrinterChoice, ListsThePrintersAndMakesTheChosenOneCurrent) {
  const QStringList printers = {QStringLiteral("PDF"), QStringLiteral("HP LaserJet, 2nd floor"), kLong,
                                QStringLiteral(" Lab ")};
  struct Case {
    int index;
    QString shown;  // the name in the confirmation
  };
  // For entry 3 the confirmation shows "Lab", trimmed, while the printer made current is the
  // listed " Lab " with its spaces.
  const Case cases[] = {{0, QStringLiteral("PDF")},
                        {1, QStringLiteral("HP LaserJet, 2nd floor")},
                        {2, kLong},
                        {3, QStringLiteral("Lab")}};
  report::SetPrinterListForTests(printers);
  for (const Case& c : cases) {
    SetUsePrinter* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("选择打印机"));
    // The menu stays in sight but takes no input.
    EXPECT_TRUE(ledger->isVisible());
    EXPECT_FALSE(ledger->isEnabled());
    EXPECT_EQ(Entries(d->cmbPrinterList), printers);
    // The dialog always opens on the first entry, even after an earlier run made another printer
    // current.
    EXPECT_EQ(d->cmbPrinterList->currentIndex(), 0);

    d->cmbPrinterList->setCurrentIndex(c.index);
    boxes.clear();
    QTest::mouseClick(d->cmdSetPrinter, Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("通常使用的打印机设置为[ ") + c.shown + QStringLiteral(" ]。"));
    EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
    EXPECT_EQ(report::CurrentPrinterName(), printers[c.index]);
    // The dialog closes after the confirmation, but only once posted events have run.
    Settle();
    EXPECT_EQ(ui::Screen::find<SetUsePrinter>(), nullptr);
    EXPECT_TRUE(ledger->isEnabled());
  }
}

TEST_F(PrinterChoice, CancelCloseAndAVanishedPrinterLeaveTheChoiceAsItWas) {
  report::SetPrinterListForTests(QStringList{QStringLiteral("PDF"), QStringLiteral("Office")});
  // "Office" is made current first, so the test can show that cancelling, closing or a failed
  // apply leaves it unchanged.
  ASSERT_TRUE(report::SetCurrentPrinter(QStringLiteral("Office")));
  for (int way = 0; way < 2; ++way) {
    SetUsePrinter* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    // Way 0 presses Cancel and way 1 uses the close box.
    if (way == 0) QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    else d->close();
    Settle();
    EXPECT_EQ(ui::Screen::find<SetUsePrinter>(), nullptr);
    EXPECT_TRUE(ledger->isEnabled());
    EXPECT_EQ(report::CurrentPrinterName(), QStringLiteral("Office"));
  }
  EXPECT_TRUE(boxes.seen().empty());

  // The listed printer is gone by the time it is applied.
  SetUsePrinter* d = OpenDialog();
  ASSERT_NE(d, nullptr);
  // The list changes while the dialog is open, so the selected first entry, "PDF", no longer
  // exists when it is applied.
  report::SetPrinterListForTests(QStringList{QStringLiteral("Office")});
  QTest::mouseClick(d->cmdSetPrinter, Qt::LeftButton);
  // A failed apply shows a single failure box, and the dialog still closes afterwards.
  EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("通常使用的打印机设置失败！")}));
  EXPECT_EQ(report::CurrentPrinterName(), QStringLiteral("Office"));
  Settle();
  EXPECT_EQ(ui::Screen::find<SetUsePrinter>(), nullptr);
  EXPECT_TRUE(ledger->isEnabled());
}

TEST_F(PrinterChoice, NoPrinterSaysSoAndGivesTheMenuBack) {
  report::SetPrinterListForTests(QStringList{});
  // The return value is not kept because, with no printer, the dialog reports this in a box and
  // closes.
  OpenDialog();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("未发现打印机驱动程序。"));
  // This box has no icon, unlike the confirmation and failure boxes.
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::None);
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  Settle();
  EXPECT_EQ(ui::Screen::find<SetUsePrinter>(), nullptr);
  EXPECT_TRUE(ledger->isVisible());
  EXPECT_TRUE(ledger->isEnabled());
  // No printer becomes current when none is listed.
  EXPECT_TRUE(report::CurrentPrinterName().isEmpty());
}

}  // namespace
