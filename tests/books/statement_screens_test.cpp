// The monthly balance sheet and profit and loss screens driven offscreen:
// the month list, print to a PDF file, preview, keys, help and the way back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "books/screens/prtSonekiKeisan.h"
#include "books/screens/prtTaisyakuTaisyo.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"
#include "fixtures/printed_pdf.h"
#include "fixtures/screens.h"
#include "statement_fixture.h"

using namespace quilbo;
using books::prtSonekiKeisan;
using books::prtTaisyakuTaisyo;
using books::StatementScreen;
using quilbo::testing::PdfText;
using quilbo::testing::VisiblePreviews;

namespace {

// The PDF's lines without white space inside them.
QStringList Lines(const QString& text) {
  // Every white-space character inside a line is removed and blank lines are dropped, so a printed
  // row's columns run together. "101 现金 12,200.00 12,200.00" becomes "101现金12,200.0012,200.00",
  // the form the row checks below compare against.
  QStringList out;
  for (QString l : text.split('\n')) {
    l.remove(QRegularExpression("\\s"));
    if (!l.isEmpty()) out << l;
  }
  return out;
}

}  // namespace

// Each test starts with opening balances of 10,000 on 004 and 155 and four transfer lines. In
// January, 004 is debited against 180 for 5,000 and 275 against 004 for 800. In February, 009 is
// debited against 004 for 2,000. In March, 009 is debited against 314 for 1,234.50.
class StatementScreens : public quilbo::testing::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = "第 1 期";
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试公司"); });
    pdf_ = db_->folder() + "statement.pdf";
    // Printing goes to this file instead of a printer, so printed() can tell whether a print ran.
    report::SetPrintFileForTests(pdf_);
    Opening("004", "10000");
    Opening("155", "10000");
    Line("2024/01/05", "004", "180", "5000");
    Line("2024/01/10", "275", "004", "800");
    Line("2024/02/10", "009", "004", "2000");
    Line("2024/03/15", "009", "314", "1234.5");
    // The menu must be visible before a screen opens, because open() checks that the screen hides
    // it.
    menu_.show();
  }
  void TearDown() override {
    // Any screen or preview a test leaves open is deleted here, before the print file and the set
    // name source are reset.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<StatementScreen*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    report::SetPrintFileForTests(QString());
    ui::SetCurrentSetNameSource({});
    StatementTest::TearDown();
  }

  template <class T>
  T* open() {
    // The menu is given to the screen as the window it returns to; every opened screen must have
    // loaded and hidden it.
    T* s = ui::Screen::open<T>(&menu_);
    EXPECT_TRUE(s->isLoaded());
    EXPECT_FALSE(menu_.isVisible());
    return s;
  }
  bool printed() const { return QFile::exists(pdf_); }

  QWidget menu_;
  QString pdf_;
  ui::MessageRecorder boxes_;
};

TEST_F(StatementScreens, BalanceSheetPrintsTheLastMonthWhenNoneIsChosen) {
  // With the year ending in March, only January to March are offered in the month list.
  conn().exec("UPDATE WK_COMPANY SET KIMATU = '2024/03/31'");
  prtTaisyakuTaisyo* s = open<prtTaisyakuTaisyo>();
  EXPECT_EQ(s->windowTitle(), "测试公司 — 第 1 期 — 借贷对照表");
  // Months after the year's end are not offered.
  ASSERT_EQ(s->cmbTaisyoNenTuki->count(), 3);
  // No month is selected at first; printing then picks the last one, which is checked right after
  // the print.
  EXPECT_EQ(s->cmbTaisyoNenTuki->currentIndex(), -1);
  EXPECT_FALSE(s->cmdHojoHyoji->isEnabled());

  QTest::keyClick(s, Qt::Key_H);  // names a disabled button: nothing
  QTest::keyClick(s, Qt::Key_P);
  ASSERT_TRUE(printed()) << boxes_.texts().join(", ").toStdString();
  EXPECT_EQ(s->cmbTaisyoNenTuki->currentText(), "2024年3月");
  const QStringList lines = Lines(PdfText(pdf_));
  const QString all = lines.join('\n');
  for (const char* expected : {"借贷对照表", "测试公司", "2024年3月度", "101现金", "【货币资金合计】", "(本年利润)",
                               "未分配利润", "第1页/共2页", "第2页/共2页"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
  // Cash 10,000 + 5,000 - 800 - 2,000; assets and liabilities with equity
  // both 15,434.50 (bank 3,234.50); the year's profit 5,434.50.
  auto row = [&](const QString& start) {
    for (const QString& l : lines)
      if (l.startsWith(start)) return l;
    return QString();
  };
  // Before March the assets are 12,200 cash plus 2,000 bank, which is 14,200. March adds 1,234.50
  // of bank, giving 15,434.50. The profit is 5,000 - 800 = 4,200 before March, plus the 1,234.50
  // credited to 314. Cash did not move in March, so its row shows only two amounts.
  EXPECT_EQ(row("101现金"), "101现金12,200.0012,200.00");
  EXPECT_EQ(row("【资产合计】"), "【资产合计】14,200.001,234.5015,434.50");
  // This side matches the 10,000 opened on 155 plus the year's profit of 5,434.50.
  EXPECT_EQ(row("【负债及所有者权益合计】"), "【负债及所有者权益合计】14,200.001,234.5015,434.50");
  EXPECT_EQ(row("(本年利润)"), "(本年利润)4,200.001,234.505,434.50");
  EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();

  // Preview of a chosen month: a window of its own, the screen stays.
  s->cmbTaisyoNenTuki->setCurrentIndex(0);
  // Index 0 is January, so the preview's heading stored in T_PRINTKOMOKU reads 2024年1月度.
  QTest::keyClick(s, Qt::Key_R);
  EXPECT_EQ(VisiblePreviews(), 1);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(column("SELECT PCODE6 FROM T_PRINTKOMOKU"), QStringList{"2024年1月度"});

  s->cmdQuestion->click();
  ASSERT_EQ(boxes_.seen().size(), 1u);
  EXPECT_EQ(boxes_.seen()[0].icon, ui::Icon::Information);
  EXPECT_EQ(boxes_.seen()[0].text,
            "打印借贷对照表。\n用A4纸打印。\n在下拉框中选择日期，单击“打印预览”就会显示一览表。");

  // Pressing X may delete the screen, so a guarded pointer is read afterwards. The screen may be
  // either deleted or hidden, but the menu must be shown again.
  QPointer<prtTaisyakuTaisyo> alive(s);
  QTest::keyClick(s, Qt::Key_X);
  QApplication::processEvents();
  EXPECT_TRUE(menu_.isVisible());
  const QWidget* left = alive.data();
  EXPECT_TRUE(!left || !left->isVisible());
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StatementScreens, ProfitAndLossPrintsTheChosenMonth) {
  prtSonekiKeisan* s = open<prtSonekiKeisan>();
  EXPECT_EQ(s->windowTitle(), "测试公司 — 第 1 期 — 损益报表");
  EXPECT_EQ(s->lblTitle->text(), "损 益 报 表");
  // The full year is offered here; index 2 is March.
  ASSERT_EQ(s->cmbTaisyoNenTuki->count(), 12);
  s->cmbTaisyoNenTuki->setCurrentIndex(2);
  s->cmdInsatu->click();
  ASSERT_TRUE(printed()) << boxes_.texts().join(", ").toStdString();
  const QStringList lines = Lines(PdfText(pdf_));
  auto row = [&](const QString& start) {
    for (const QString& l : lines)
      if (l.startsWith(start)) return l;
    return QString();
  };
  // Interest income 1,234.50 this month turns the period's expenses into
  // income; the operating profit grows by exactly that.
  EXPECT_EQ(row("501商品销售收入"), "501商品销售收入5,000.005,000.00");
  // The 800 booked on 275 in January, less the 1,234.50 of 314 in March, gives 800 - 1,234.50 =
  // -434.50.
  EXPECT_EQ(row("【期间费用合计】"), "【期间费用合计】800.001,234.50-434.50");
  EXPECT_EQ(row("【营业利润】"), "【营业利润】4,200.001,234.505,434.50");
  EXPECT_EQ(row("【本年利润】"), "【本年利润】4,200.001,234.505,434.50");
  EXPECT_EQ(row("【未分配利润】"), "【未分配利润】4,200.001,234.505,434.50");
  EXPECT_TRUE(lines.join('\n').contains("2024年3月度"));
  EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(", ").toStdString();
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StatementScreens, NothingToPrint) {
  // An empty journal and zero opening balances leave nothing to print on either screen.
  conn().exec("DELETE FROM T_SI_MEISAI");
  conn().exec("UPDATE T_KANJO SET KISYUZAN = 0");
  for (int which = 0; which < 2; ++which) {
    StatementScreen* s = which == 0 ? static_cast<StatementScreen*>(open<prtTaisyakuTaisyo>())
                                    : static_cast<StatementScreen*>(open<prtSonekiKeisan>());
    // Earlier messages are cleared so the check sees only what this click shows.
    boxes_.clear();
    s->cmdInsatu->click();
    EXPECT_EQ(boxes_.texts(), QStringList{"没有符合条件的数据。"});
    EXPECT_FALSE(printed());
    // Processing events lets the closing finish before the next screen opens from the same menu.
    s->close();
    QApplication::processEvents();
  }
}
