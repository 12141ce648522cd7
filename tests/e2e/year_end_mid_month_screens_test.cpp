// A year that ends in the middle of a month (2024/03/16 to 2025/03/15,
// entry open to 2025/06/15 as for a set just registered): a day after the
// end but still in its month is not saved until the year-end has carried
// the books into the next year, so no statement of a year counts a day
// outside it and the year-end is not held up; a year of thirteen months
// without such days keeps both of its Marches.
#include "books/annual_statement.h"
#include "e2e_fixture.h"
#include "ledger/month_closing.h"
#include "maintenance/year_end.h"

using namespace quilbo;
using quilbo::testing::EndToEnd;

namespace {

const maintenance::FiscalYear kYear{QStringLiteral("2024/03/16"), QStringLiteral("2025/03/15")};

class MidMonthYearEnd : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    Clock::setToday(QDate(2025, 3, 20));
    Prepare(QStringLiteral("UPDATE T_COMP_MAIN SET KISYU = '2024/03/16', KIMATU = '2025/03/15', "
                           "SIINLDAY = '2025/06/15', KISYUM = '2024/03', PKISYU = '2024年03月16日', "
                           "PKIMATU = '2025年03月15日' WHERE CID = '02'"));
  }

  void StartTheYear() {
    StartOnRetailSet();
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, kYear.startYM(), kYear.endYM()));
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, kYear.startYM(), kYear.endYM()));
  }

  // Shows the day typed into the date box.
  static void GoTo(entry::InpSokkoSiwake* day, const QString& date) {
    test::Focus(*day->txtSyoriNen);
    day->txtSyoriNen->setDateText(date);
    day->spdSS2->setFocus();
    test::Settle();
    ASSERT_EQ(day->shownVoucher().denday, date);
  }

  // A receipt typed into the shown day's first receipts row, then "确 定";
  // the boxes it brought.
  QString SaveReceipt(entry::InpSokkoSiwake* day, const QString& amount) {
    TypeInto(day->spdSS1, 1, 2, amount);
    boxes.clear();
    Click(day->cmdTouroku);
    return Boxes();
  }

  // The annual balance sheet's total assets and total of the other side.
  QStringList BalanceSheetTotals() {
    books::AnnualBuild built = books::AnnualBuild::Failed;
    EXPECT_TRUE(books::BuildAnnualStatement(quilbo::Run().CurrentCID, books::AnnualKind::BalanceSheet, built).ok());
    EXPECT_EQ(built, books::AnnualBuild::Built);
    db::Reader r = t.connection().read(QStringLiteral("SELECT KIN44, KIN88 FROM P_KESANSYO_E"));
    if (!r.next()) return {};
    return {r.money(0).format(2, true), r.money(1).format(2, true)};
  }
};

}  // namespace

TEST_F(MidMonthYearEnd, ADayAfterTheEndInItsMonthWaitsForTheYearEnd) {
  StartTheYear();
  entry::InpSokkoSiwake* day = OpenDaySheet();
  ASSERT_NE(day, nullptr);
  // The sheet opens on today, five days after the year's end.
  EXPECT_EQ(day->shownVoucher().denday, QStringLiteral("2025/03/20"));
  EXPECT_EQ(SaveReceipt(day, "50"),
            QStringLiteral("2025/03/20 在本年度结束日 2025/03/15 之后，与结束日同在一个月。\r\n"
                           "这一天的凭证会同时计入两个年度，现在不能保存。\r\n"
                           "请在年底结转之后再输入这一天的数据。"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '02' AND SIDAY = '2025/03/20'"), 0);
  GoTo(day, QStringLiteral("2025/03/10"));
  EXPECT_EQ(SaveReceipt(day, "100"), QStringLiteral("数据保存成功。"));
  Click(day->cmdBack);

  // The year counts its own days alone, and its year-end runs.
  EXPECT_EQ(BalanceSheetTotals(), (QStringList{"1,100.00", "1,100.00"})) << Boxes().toStdString();
  EXPECT_TRUE(maintenance::DaysAfterYearEnd(quilbo::Run().CurrentCID, kYear).isEmpty());
  ASSERT_TRUE(static_cast<bool>(maintenance::CarryForward(quilbo::Run().CurrentCID, kYear, Money())));

  // In the new year the day is its own and is saved.
  day = OpenDaySheet();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->shownVoucher().denday, QStringLiteral("2025/03/20"));
  EXPECT_EQ(SaveReceipt(day, "50"), QStringLiteral("数据保存成功。"));
  Click(day->cmdBack);
  EXPECT_EQ(BalanceSheetTotals(), (QStringList{"1,150.00", "1,150.00"})) << Boxes().toStdString();
}

// The months after the end's month belong to the next year alone: their
// days are saved before the year-end as ever; only the rest of the end's
// month waits.
TEST_F(MidMonthYearEnd, DaysOfTheMonthsAfterTheEndsMonthAreSavedBeforeTheYearEnd) {
  Clock::setToday(QDate(2025, 4, 2));
  StartTheYear();
  entry::InpSokkoSiwake* day = OpenDaySheet();
  ASSERT_NE(day, nullptr);
  GoTo(day, QStringLiteral("2025/04/01"));
  EXPECT_EQ(SaveReceipt(day, "40"), QStringLiteral("数据保存成功。"));
  GoTo(day, QStringLiteral("2025/03/31"));
  EXPECT_TRUE(SaveReceipt(day, "60").startsWith(QStringLiteral("2025/03/31 在本年度结束日 2025/03/15 之后")))
      << Boxes().toStdString();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '02' AND SIDAY = '2025/04/01'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '02' AND SIDAY = '2025/03/31'"), 0);
}

TEST_F(MidMonthYearEnd, AThirteenMonthYearWithoutSuchDaysCountsBothItsMarches) {
  StartTheYear();
  entry::InpSokkoSiwake* day = OpenDaySheet();
  ASSERT_NE(day, nullptr);
  GoTo(day, QStringLiteral("2024/03/20"));
  EXPECT_EQ(SaveReceipt(day, "30"), QStringLiteral("数据保存成功。"));
  GoTo(day, QStringLiteral("2025/03/15"));
  EXPECT_EQ(SaveReceipt(day, "100"), QStringLiteral("数据保存成功。"));
  Click(day->cmdBack);
  EXPECT_EQ(BalanceSheetTotals(), (QStringList{"1,130.00", "1,130.00"})) << Boxes().toStdString();
  EXPECT_TRUE(maintenance::DaysAfterYearEnd(quilbo::Run().CurrentCID, kYear).isEmpty());
}
