// The annual balance sheet and profit statement screens: their B4 forms
// printed and previewed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "annual_fixture.h"
#include "books/screens/prtLirun.h"
#include "books/screens/prtZichan.h"
#include "fixtures/printed_pdf.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;

// Fixture for the annual screens: the statements' company is booked, a shown menu window parents
// the screens, printing goes to a PDF in the database folder, and message boxes are recorded.
class AnnualScreens : public AnnualStatements {
 protected:
  void SetUp() override {
    AnnualStatements::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = "第 1 期";
    // Screen titles are built from this name and PeriodLabel, as in "测试公司 — 第 1 期 — 资产负债表".
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试公司"); });
    pdf_ = db_->folder() + "annual.pdf";
    report::SetPrintFileForTests(pdf_);
    Company();
    menu_.show();
  }
  void TearDown() override {
    // Screens and previews are top-level windows; deleting them here keeps them out of the next
    // test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<books::AnnualScreen*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    report::SetPrintFileForTests(QString());
    ui::SetCurrentSetNameSource({});
    AnnualStatements::TearDown();
  }
  // Reads the "Page size:" line of pdfinfo (ten characters, hence mid(10)); returns empty when no
  // such line is printed.
  QString printedPageSize() {
    QProcess p;
    p.start("pdfinfo", {pdf_});
    p.waitForFinished(-1);
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
      if (l.startsWith("Page size:")) return l.mid(10).trimmed();
    return {};
  }
  // The printed line that starts with the text (blanks removed).
  QString printedLine(const QString& start) {
    for (QString l : quilbo::testing::PdfText(pdf_).split('\n')) {
      // All whitespace is removed, so the expected texts run the number and amounts together.
      l.remove(QRegularExpression("\\s"));
      if (l.contains(start)) return l;
    }
    return {};
  }
  QWidget menu_;
  QString pdf_;
  ui::MessageRecorder boxes_;
};

TEST_F(AnnualScreens, BalanceSheetFormOnB4) {
  auto* s = ui::Screen::open<books::prtZichan>(&menu_);
  EXPECT_EQ(s->windowTitle(), "测试公司 — 第 1 期 — 资产负债表");
  EXPECT_EQ(s->lblReadMe->text(), "年终申报用资产负债表。\n\n按财会年企01表编制，可直接使用本表进行年终申报。");
  QTest::keyClick(s, Qt::Key_P);
  ASSERT_TRUE(QFile::exists(pdf_)) << boxes_.texts().join(", ").toStdString();
  // 709 x 1001 is the B4 sheet measured in points.
  EXPECT_TRUE(printedPageSize().startsWith("709 x 1001")) << printedPageSize().toStdString();
  EXPECT_EQ(quilbo::testing::PdfPages(pdf_), 1);
  // Line, number, opening and year-end amounts, and the other panel's line
  // beside it.
  EXPECT_TRUE(printedLine("货币资金").startsWith("货币资金115,000.0020,700.00短期借款45"))
      << printedLine("货币资金").toStdString();
  EXPECT_TRUE(printedLine("资产总计").contains("资产总计4422,000.00")) << printedLine("资产总计").toStdString();
  EXPECT_TRUE(printedLine("负债及所有者权益总计").endsWith("负债及所有者权益总计8822,000.00" +
                                                    kin(column("P_KESANSYO_E"), 88).format(2, true)))
      << printedLine("负债及所有者权益总计").toStdString();
  EXPECT_TRUE(printedLine("年企01表").contains("年企01表"));
  s->cmdQuestion->click();
  EXPECT_EQ(boxes_.texts(), QStringList{"打印资产负债表。\n用B4纸打印。\n单击“打印预览”就会显示一览表。"});
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AnnualScreens, ProfitStatementFormOnB4) {
  // A stored row dated 2023/12/31 supplies the previous-year column: stored 12345000 prints as
  // 1,234.50 and 4560000 as 456.00.
  conn().exec("INSERT INTO P_KESANSYO (CID, KIN1, KIN43, DATEYMD) VALUES ('51', 12345000, 4560000, '2023/12/31')");
  auto* s = ui::Screen::open<books::prtLirun>(&menu_);
  EXPECT_EQ(s->windowTitle(), "测试公司 — 第 1 期 — 利润及利润分配表");
  QTest::keyClick(s, Qt::Key_P);
  ASSERT_TRUE(QFile::exists(pdf_)) << boxes_.texts().join(", ").toStdString();
  EXPECT_TRUE(printedPageSize().startsWith("709 x 1001")) << printedPageSize().toStdString();
  EXPECT_EQ(printedLine("一、产品销售收入"), "一、产品销售收入15,700.001,234.50");
  EXPECT_EQ(printedLine("五、净利润"), "五、净利润432,750.00456.00");
  // The stored row has no KIN63, so only this year's 5,350.00 follows line number 63.
  EXPECT_EQ(printedLine("八、未分配利润"), "八、未分配利润635,350.00");
  QTest::keyClick(s, Qt::Key_R);
  int previews = 0;
  // Only visible previews are counted, so exactly one must appear after R.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<report::ReportPreview*>(w) && w->isVisible()) ++previews;
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(errors.isEmpty());
}
