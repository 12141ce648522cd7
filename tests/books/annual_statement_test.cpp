// The annual balance sheet and profit statement on the shipped chart: they
// balance, agree with each other, with the monthly statements and with the
// journal lines; the previous year's column; the transaction; the B4 forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "books/annual_statement.h"
#include "books/monthly_statement.h"
#include "books/screens/prtLirun.h"
#include "books/screens/prtZichan.h"
#include "fixtures/printed_pdf.h"
#include "ledger/monthly_totals.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"
#include "statement_fixture.h"

using namespace quilbo;
using books::AnnualBuild;
using books::AnnualKind;
using books::BuildAnnualStatement;

namespace {
Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }
}  // namespace

class AnnualStatements : public quilbo::testing::StatementTest {
 protected:
  void Company() {
    Opening("004", "10000");
    Opening("009", "5000");
    Opening("070", "8000");
    Opening("081", "1000");  // accumulated depreciation, credit side
    Opening("120", "2000");
    Opening("155", "17000");
    Opening("171", "3000");
    Line("2024/01/05", "004", "180", "5000");
    Line("2024/02/08", "247", "120", "3000");
    Line("2024/03/10", "275", "004", "800");
    Line("2024/04/15", "009", "314", "2000");
    Line("2024/05/20", "196", "004", "400");
    Line("2024/06/05", "049", "259", "1200");
    Line("2024/07/06", "277", "081", "600");  // depreciation
    Line("2024/08/10", "276", "004", "830");
    Line("2024/08/11", "004", "276", "80");
    Line("2024/09/20", "351", "136", "500");
    Line("2024/10/25", "347", "138", "100");
    Line("2024/11/02", "187", "004", "300");
    Line("2024/11/05", "301", "138", "200");
    Line("2024/12/09", "004", "183", "700");
    Line("2024/12/12", "004", "171", "250");  // booked to the opening undistributed profit
    Line("2024/12/15", "355", "159", "150");  // statutory reserve
  }

  books::AmountVector column(const char* table) {
    books::AmountVector v;
    db::Reader r = conn().read(QString("SELECT * FROM %1").arg(table));
    if (r.next())
      for (int i = 0; i < 88; ++i) v << r.money(i);
    return v;
  }
  Money kin(const books::AmountVector& v, int n) { return v.value(n - 1); }

  books::StatementMonth month(int m) {
    return {"2024/01", QString("2024/%1").arg(m, 2, 10, QChar('0')), QString("2024年%1月").arg(m)};
  }
};

TEST_F(AnnualStatements, BothColumnsBalanceAndAgreeWithTheMonthlyStatements) {
  Company();
  ASSERT_EQ(Annual(AnnualKind::BalanceSheet), AnnualBuild::Built);
  const auto opening = column("P_KESANSYO_S"), end = column("P_KESANSYO_E");
  ASSERT_EQ(opening.size(), 88);
  ASSERT_EQ(end.size(), 88);
  EXPECT_EQ(kin(opening, 44), M("22000"));  // 10,000 + 5,000 + 8,000 - 1,000
  EXPECT_EQ(kin(opening, 88), kin(opening, 44));
  EXPECT_EQ(kin(end, 88), kin(end, 44));
  EXPECT_EQ(kin(opening, 84), M("3000"));
  EXPECT_EQ(kin(end, 27), M("6400"));  // 8,000 less depreciation 1,600

  // The year-end column is the monthly balance sheet of the last month.
  ASSERT_EQ(Monthly(books::StatementKind::BalanceSheet, month(12)), books::StatementBuild::Built);
  EXPECT_EQ(kin(end, 44), line("T_TOTAL1", "113").zan);
  EXPECT_EQ(kin(end, 88), line("T_TOTAL1", "176").zan);
  EXPECT_EQ(kin(end, 84), line("T_TOTAL_MEISAI", "353").zan);

  // The profit: the journal lines', the monthly reports' month by month, and
  // the undistributed profit of both annual statements.
  Money months;
  for (int m = 1; m <= 12; ++m) {
    ASSERT_EQ(Monthly(books::StatementKind::ProfitAndLoss, month(m)),
              books::StatementBuild::Built);
    const auto profit = line("T_TOTAL1", "348");
    months += profit.zan - profit.maekuri;
  }
  ASSERT_EQ(Annual(AnnualKind::ProfitStatement), AnnualBuild::Built);
  const auto year = column("P_KESANSYO_E");
  EXPECT_EQ(kin(year, 43), plainProfit("2024/12"));
  EXPECT_EQ(kin(year, 43), months);
  EXPECT_EQ(kin(year, 43), M("2750"));
  EXPECT_EQ(kin(year, 44), M("3250"));
  EXPECT_EQ(kin(year, 63), kin(end, 84));
  EXPECT_EQ(kin(year, 63), M("5350"));  // 2,750 + 3,250 - 500 - 150
  EXPECT_EQ(kin(year, 64), Money());
  EXPECT_EQ(kin(year, 18), M("-2000"));  // interest income reduces the financial expenses
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(AnnualStatements, PreviousYearColumnIsTheVectorOfTheYearJustBefore) {
  Company();
  struct Case {
    const char* what;
    QStringList stored;  // DATEYMD of each stored row, its KIN1 = 100 x its place
    const char* kin1;
  };
  const Case cases[] = {
      {"none stored", {}, "0"},
      {"the year before", {"2023/12/31"}, "100"},
      {"another year only", {"2022/12/31"}, "0"},
      {"another year stored as well", {"2022/12/31", "2023/12/31", "2021/12/31"}, "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conn().exec("DELETE FROM P_KESANSYO");
    for (int i = 0; i < c.stored.size(); ++i)
      conn().exec("INSERT INTO P_KESANSYO (CID, KIN1, KIN63, DATEYMD) VALUES ('51', ?, ?, ?)",
                  {db::Bind(Money::fromUnits(100 * (i + 1))), db::Bind(Money::fromUnits(7)), c.stored[i]});
    ASSERT_EQ(Annual(AnnualKind::ProfitStatement), AnnualBuild::Built);
    EXPECT_EQ(count("SELECT COUNT(*) FROM P_KESANSYO_S"), 1);
    EXPECT_EQ(kin(column("P_KESANSYO_S"), 1), M(c.kin1));
  }
}

TEST_F(AnnualStatements, ProfitVectorInsideTheCallersTransactionRollsBackWithIt) {
  Company();
  ASSERT_EQ(Annual(AnnualKind::BalanceSheet), AnnualBuild::Built);
  const auto before = column("P_KESANSYO_E");
  {
    db::Transaction t;
    ASSERT_TRUE(ledger::msum_main("2024/01", "2024/12"));
    ASSERT_TRUE(books::set_hyouji_table("2024/12"));
    EXPECT_EQ(kin(column("P_KESANSYO_E"), 43), M("2750"));
    t.rollback();
  }
  EXPECT_EQ(column("P_KESANSYO_E"), before);
  // A failure inside the build keeps the previous columns.
  conn().exec("CREATE TRIGGER refuse BEFORE INSERT ON P_KESANSYO_E BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(Annual(AnnualKind::ProfitStatement), AnnualBuild::Failed);
  EXPECT_EQ(column("P_KESANSYO_E"), before);
  EXPECT_EQ(errors.size(), 1);
  conn().exec("DROP TRIGGER refuse");
}

TEST_F(AnnualStatements, LossYearShowsTheShortfall) {
  Line("2024/03/10", "275", "004", "800");
  ASSERT_EQ(Annual(AnnualKind::ProfitStatement), AnnualBuild::Built);
  const auto year = column("P_KESANSYO_E");
  EXPECT_EQ(kin(year, 63), M("-800"));
  EXPECT_EQ(kin(year, 64), M("800"));
  // Without opening balances the sheet's opening column is all zeros; the
  // loss stands as a negative undistributed profit and the sheet balances.
  ASSERT_EQ(Annual(AnnualKind::BalanceSheet), AnnualBuild::Built);
  EXPECT_EQ(column("P_KESANSYO_S"), books::AmountVector(88, Money()));
  const auto end = column("P_KESANSYO_E");
  EXPECT_EQ(kin(end, 44), M("-800"));
  EXPECT_EQ(kin(end, 84), M("-800"));
  EXPECT_EQ(kin(end, 88), M("-800"));
}

class AnnualScreens : public AnnualStatements {
 protected:
  void SetUp() override {
    AnnualStatements::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = "第 1 期";
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试公司"); });
    pdf_ = db_->folder() + "annual.pdf";
    report::SetPrintFileForTests(pdf_);
    Company();
    menu_.show();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<books::AnnualScreen*>(w) || qobject_cast<report::ReportPreview*>(w)) delete w;
    report::SetPrintFileForTests(QString());
    ui::SetCurrentSetNameSource({});
    AnnualStatements::TearDown();
  }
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
  conn().exec("INSERT INTO P_KESANSYO (CID, KIN1, KIN43, DATEYMD) VALUES ('51', 12345000, 4560000, '2023/12/31')");
  auto* s = ui::Screen::open<books::prtLirun>(&menu_);
  EXPECT_EQ(s->windowTitle(), "测试公司 — 第 1 期 — 利润及利润分配表");
  QTest::keyClick(s, Qt::Key_P);
  ASSERT_TRUE(QFile::exists(pdf_)) << boxes_.texts().join(", ").toStdString();
  EXPECT_TRUE(printedPageSize().startsWith("709 x 1001")) << printedPageSize().toStdString();
  EXPECT_EQ(printedLine("一、产品销售收入"), "一、产品销售收入15,700.001,234.50");
  EXPECT_EQ(printedLine("五、净利润"), "五、净利润432,750.00456.00");
  EXPECT_EQ(printedLine("八、未分配利润"), "八、未分配利润635,350.00");
  QTest::keyClick(s, Qt::Key_R);
  int previews = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<report::ReportPreview*>(w) && w->isVisible()) ++previews;
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(errors.isEmpty());
}
