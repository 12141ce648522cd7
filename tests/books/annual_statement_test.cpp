// The annual balance sheet and profit statement on the shipped chart: they
// balance, agree with each other, with the monthly statements and with the
// journal lines; the previous year's column; the transaction.
#include <gtest/gtest.h>

#include "annual_fixture.h"
#include "books/annual_statement.h"
#include "books/monthly_statement.h"
#include "ledger/monthly_totals.h"

using namespace quilbo;
using books::AnnualBuild;
using books::AnnualKind;
using books::BuildAnnualStatement;

namespace {
Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }
}  // namespace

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
    ASSERT_TRUE(ledger::msum_main("51", "2024/01", "2024/12"));
    ASSERT_TRUE(books::set_hyouji_table(kCid, "2024/12"));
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
