// The monthly balance sheet and profit and loss report as work tables, on
// the shipped chart: both statements agree with each other, with the
// journal lines and with themselves, month by month.
#include <gtest/gtest.h>

#include "books/annual_statement.h"
#include "books/monthly_statement.h"
#include "books/statement_lines.h"
#include "statement_fixture.h"

using namespace quilbo;
using books::BuildMonthlyStatement;
using books::StatementBuild;
using books::StatementKind;
using books::StatementMonth;

namespace {

Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

StatementMonth Month(int m) {
  StatementMonth s;
  s.firstYM = "2024/01";
  s.ym = QString("2024/%1").arg(m, 2, 10, QChar('0'));
  s.monthLabel = QString("2024年%1月").arg(m);
  return s;
}

}  // namespace

class MonthlyStatements : public quilbo::testing::StatementTest {
 protected:
  // A company with opening balances: sales, purchases, interest income
  // larger than the period's expenses (January), a month without postings
  // (February), closing inventories, an expense with debit 830 and credit 80,
  // a distribution and a tax (March), a sales return, income tax, closing
  // work in progress, service income and a booking to the opening
  // undistributed profit (April).
  void Company() {
    Opening("004", "10000");
    Opening("009", "5000");
    Opening("155", "12000");
    Opening("171", "3000");
    Line("2024/01/05", "004", "180", "5000");
    Line("2024/01/08", "247", "120", "3000");
    Line("2024/01/10", "275", "004", "800");
    Line("2024/01/15", "009", "314", "2000");
    Line("2024/01/20", "196", "004", "400");
    Line("2024/01/21", "270", "004", "60");
    Line("2024/01/22", "004", "270", "60");
    Line("2024/03/05", "049", "259", "1200");
    Line("2024/03/06", "046", "199", "150");
    Line("2024/03/10", "276", "004", "830");
    Line("2024/03/11", "004", "276", "80");
    Line("2024/03/20", "351", "136", "500");
    Line("2024/03/25", "347", "138", "100");
    Line("2024/04/02", "187", "004", "300");
    Line("2024/04/05", "301", "138", "200");
    Line("2024/04/08", "051", "244", "100");
    Line("2024/04/09", "004", "183", "700");
    Line("2024/04/12", "004", "171", "250");  // booked to the opening undistributed profit
  }
  // A household without any opening balance.
  void Household() {
    Line("2024/01/03", "004", "191", "3000");
    Line("2024/01/09", "274", "004", "500");
    Line("2024/02/14", "275", "004", "1000");
    Line("2024/04/01", "009", "004", "1000");
  }

  bool creditSide(const QString& code) {
    return conn().scalar("SELECT TAIKBN FROM T_KANJO WHERE KOCODE = ?", {code}).toString() != "0";
  }

  // Every line of both tables: balance = brought forward + month figure on
  // the line's own side.
  void expectLinesAddUp(const char* what) {
    for (const char* table : {"T_TOTAL_MEISAI", "T_TOTAL1"}) {
      db::Reader r = conn().read(QString("SELECT KOCODE, MAEKURI, KRTOTAL, KSTOTAL, ZAN FROM %1").arg(table));
      while (r.next()) {
        const Money change = creditSide(r.text(0)) ? r.money(3) - r.money(2) : r.money(2) - r.money(3);
        EXPECT_EQ(r.money(4), r.money(1) + change) << what << " " << table << " " << r.text(0).toStdString();
      }
    }
  }

  // Every account line (named, not a computed one) equals the account's
  // balances recomputed from the journal lines.
  void expectAccountLinesMatchJournal(const StatementMonth& m, const char* what) {
    db::Reader r = conn().read(
        "SELECT t.KOCODE, t.MAEKURI, t.ZAN FROM T_TOTAL_MEISAI t JOIN T_KANJO k ON k.KOCODE = t.KOCODE "
        "WHERE t.KMNAME <> '' AND k.SYORIKBN = '0' AND t.KOCODE NOT IN ('202', '258')");
    int n = 0;
    while (r.next()) {
      ++n;
      EXPECT_EQ(r.money(1), plainBalance(r.text(0), m.ym, true)) << what << " " << r.text(0).toStdString();
      EXPECT_EQ(r.money(2), plainBalance(r.text(0), m.ym)) << what << " " << r.text(0).toStdString();
    }
    EXPECT_GT(n, 0) << what;
  }

  // Builds both statements for every month from January to May and checks
  // that they balance and agree.
  void checkEveryMonth() {
    for (int month = 1; month <= 5; ++month) {
      const StatementMonth m = Month(month);
      const std::string bs = "balance sheet " + m.ym.toStdString();
      const std::string pl = "profit and loss " + m.ym.toStdString();
      ASSERT_EQ(Monthly(StatementKind::BalanceSheet, m), StatementBuild::Built) << bs;
      const auto assets = line("T_TOTAL1", "113"), total = line("T_TOTAL1", "176");
      ASSERT_TRUE(assets.found && total.found) << bs;
      EXPECT_EQ(assets.zan, total.zan) << bs;
      EXPECT_EQ(assets.maekuri, total.maekuri) << bs;
      EXPECT_EQ(assets.kr - assets.ks, total.ks - total.kr) << bs;
      for (const char* code : {"174", "175"}) EXPECT_TRUE(line("T_TOTAL1", code).found) << bs << " " << code;
      expectLinesAddUp(bs.c_str());
      expectAccountLinesMatchJournal(m, bs.c_str());
      const auto bsProfit = line("T_TOTAL_MEISAI", "348"), bsUndistributed = line("T_TOTAL_MEISAI", "353");
      EXPECT_EQ(bsProfit.zan, plainProfit(m.ym)) << bs;
      EXPECT_EQ(bsProfit.maekuri, plainProfit(m.ym, true)) << bs;
      EXPECT_EQ(count("SELECT COUNT(*) FROM T_TOTAL_MEISAI WHERE KOCODE = '171'"), 0) << bs;
      EXPECT_EQ(column("SELECT KOCODE || ' ' || KAIPAGE || ' ' || PCODE1 || ' ' || PCODE2 || ' ' || KMNAME "
                       "FROM T_TOTAL_MEISAI WHERE KOCODE IN ('348', '353') ORDER BY KOCODE"),
                (QStringList{"348 2 1480 2172 (本年利润)", "353 2 1480 2171 未分配利润"}))
          << bs;
      EXPECT_EQ(column("SELECT PCODE6 FROM T_PRINTKOMOKU"), QStringList{m.monthLabel + "度"}) << bs;

      ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, m), StatementBuild::Built) << pl;
      expectLinesAddUp(pl.c_str());
      expectAccountLinesMatchJournal(m, pl.c_str());
      const auto profit = line("T_TOTAL1", "348"), undistributed = line("T_TOTAL1", "353");
      EXPECT_EQ(profit.zan, plainProfit(m.ym)) << pl;
      EXPECT_EQ(profit.maekuri, plainProfit(m.ym, true)) << pl;
      EXPECT_EQ(profit.zan, bsProfit.zan) << pl;
      EXPECT_EQ(undistributed.zan, bsUndistributed.zan) << pl;
      EXPECT_EQ(undistributed.maekuri, bsUndistributed.maekuri) << pl;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
  }
};

TEST_F(MonthlyStatements, CompanyStatementsBalanceAndAgreeEveryMonth) {
  Company();
  checkEveryMonth();
}

TEST_F(MonthlyStatements, HouseholdWithoutOpeningBalancesBalancesEveryMonth) {
  Household();
  checkEveryMonth();
}

// A non-operating income (under 321) reaches the ordinary profit 330 and so
// the year's profit; the last distribution account 356 has its detail line
// and lowers the undistributed profit as the balance sheet does.
TEST_F(MonthlyStatements, NonOperatingIncomeAndTheLastDistributionReachTheResult) {
  Household();
  Line("2024/02/20", "004", "316", "400");
  Line("2024/03/15", "356", "004", "150");
  checkEveryMonth();
  ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, Month(3)), StatementBuild::Built);
  EXPECT_EQ(line("T_TOTAL1", "321").zan, M("400"));
  EXPECT_EQ(line("T_TOTAL1", "330").zan, line("T_TOTAL1", "311").zan + M("400"));
  EXPECT_EQ(line("T_TOTAL_MEISAI", "356").zan, M("150"));
}

TEST_F(MonthlyStatements, TotalsLinesMissingFromTheMonthAreInsertedAsTheSheetNamesThem) {
  Household();
  ASSERT_EQ(Monthly(StatementKind::BalanceSheet, Month(2)), StatementBuild::Built);
  EXPECT_EQ(column("SELECT KOCODE || ' ' || KMNAME || ' ' || KAIPAGE || ' ' || PCODE1 || ' ' || PCODE2 FROM T_TOTAL1 "
                   "WHERE KOCODE IN ('174', '175', '176') ORDER BY KOCODE"),
            (QStringList{"174 【未分配利润合计】 2 1480 9999", "175 【所有者权益合计】 2 1485 9999",
                         "176 【负债及所有者权益合计】 2 1490 9999"}));
  // 3,000 income less 1,500 expenses, all of it in cash.
  EXPECT_EQ(line("T_TOTAL1", "176").zan, M("1500"));
  EXPECT_EQ(line("T_TOTAL1", "113").zan, M("1500"));
}

TEST_F(MonthlyStatements, ResultLinesOfTheProfitAndLossReport) {
  Company();
  struct Case {
    int month;
    const char* code;
    const char *maekuri, *kr, *ks, *zan;
  };
  const Case cases[] = {
      // Interest income 2000 above the expenses 800: 311 = 261 + 1200.
      {1, "310", "0", "860", "2060", "-1200"},
      {1, "311", "0", "0", "2800", "2800"},
      // No postings in February: nothing moves.
      {2, "311", "2800", "0", "0", "2800"},
      {2, "260", "3400", "0", "0", "3400"},
      // March: closing inventory 1200 and raw material 150 lower the cost of
      // sales; the expense with debit 830 and credit 80 costs 750.
      {3, "260", "3400", "0", "1350", "2050"},
      {3, "311", "2800", "0", "600", "3400"},
      {3, "348", "2800", "0", "500", "3300"},
      {3, "353", "5800", "0", "0", "5800"},
      // April: closing work in progress 100, a return of 300, service income 700.
      {4, "192", "5000", "0", "400", "5400"},
      {4, "260", "2050", "0", "100", "1950"},
      {4, "261", "2950", "0", "500", "3450"},
      {4, "311", "3400", "0", "300", "3700"},
      {4, "348", "3300", "0", "300", "3600"},
      {4, "353", "5800", "0", "550", "6350"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " in month " + std::to_string(c.month));
    ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, Month(c.month)), StatementBuild::Built);
    const auto l = line("T_TOTAL1", c.code);
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.maekuri, M(c.maekuri));
    EXPECT_EQ(l.kr, M(c.kr));
    EXPECT_EQ(l.ks, M(c.ks));
    EXPECT_EQ(l.zan, M(c.zan));
  }
  // The balance sheet's profit line shows the year's profit; its totals
  // carry the profit after the distribution.
  ASSERT_EQ(Monthly(StatementKind::BalanceSheet, Month(4)), StatementBuild::Built);
  EXPECT_EQ(line("T_TOTAL_MEISAI", "348").zan, M("3600"));
  EXPECT_EQ(line("T_TOTAL1", "174").zan, M("6350"));
  EXPECT_EQ(line("T_TOTAL_MEISAI", "353").zan, M("6350"));
}

TEST_F(MonthlyStatements, LinesRemovedAndMovedBeforePrinting) {
  Company();
  ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, Month(4)), StatementBuild::Built);
  struct Case {
    const char* code;
    const char* detail;   // KAIPAGE/PCODE1 of the named detail line, or "" when none
    const char* summary;  // the same for T_TOTAL1
  };
  const Case cases[] = {
      {"196", "", ""},          // manufacturing account
      {"199", "", ""},
      {"202", "", ""},          // computed, used and removed
      {"204", "", ""},
      {"241", "", ""},
      {"244", "", ""},
      {"245", "", "1/1830"},    // computed from 241 to 244, printed
      {"258", "", ""},
      {"259", "1/1835", ""},
      {"270", "", ""},          // a named line with four zero amounts
      {"171", "3/1975", ""},    // moved to page 3
      {"351", "3/1980", ""},
      {"353", "", "3/1990"},
      {"180", "1/1810", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const QString q = "SELECT KAIPAGE || '/' || PCODE1 FROM %1 WHERE KOCODE = ? AND KMNAME <> ''";
    EXPECT_EQ(column(q.arg("T_TOTAL_MEISAI"), {c.code}).join(","), QString(c.detail));
    EXPECT_EQ(column(q.arg("T_TOTAL1"), {c.code}).join(","), QString(c.summary));
  }
  // Spacer lines stay, blank and zero.
  EXPECT_EQ(column("SELECT KOCODE FROM T_TOTAL_MEISAI WHERE KMNAME = '' ORDER BY KOCODE"),
            (QStringList{"178", "192", "193", "245", "260", "261", "310", "311", "312", "321", "329", "330", "341",
                         "345", "346", "348", "353"}));
  EXPECT_EQ(column("SELECT KMNAME FROM T_TOTAL1 WHERE KOCODE IN ('310', '348') ORDER BY KOCODE"),
            (QStringList{"【期间费用合计】", "【本年利润】"}));
}

TEST_F(MonthlyStatements, NettingOfTheResultLines) {
  struct Case {
    const char* code;
    const char *kr, *ks;
    const char *nettedKr, *nettedKs;
  };
  const Case cases[] = {
      {"192", "30", "100", "0", "70"},    {"245", "-120", "20", "100", "0"}, {"260", "50", "50", "0", "0"},
      {"261", "-30", "-100", "0", "70"},  {"353", "0", "-5", "0", "5"},      {"348", "7", "0", "7", "0"},
      {"310", "30", "100", "30", "100"},  // not a result line: left as it is
  };
  for (const Case& c : cases)
    ASSERT_TRUE(ledger::WriteTotalMeisaiTable(
        ledger::RowValues({"51", c.code, "", "", "", "", "", "x", "1", c.kr, c.ks, "2"}), "T_TOTAL1"));
  ASSERT_TRUE(books::update_data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto l = line("T_TOTAL1", c.code);
    EXPECT_EQ(l.kr, M(c.nettedKr));
    EXPECT_EQ(l.ks, M(c.nettedKs));
    EXPECT_EQ(l.maekuri, M("1"));
    EXPECT_EQ(l.zan, M("2"));
  }
}

// A fiscal year from April to March: the months of the second calendar year
// find the opening balance of 171 under the year's own opening month, so
// only the year's booking to 171 moves 353 and the sheet still balances.
class AprilYearStatements : public quilbo::testing::StatementTest {
 protected:
  AprilYearStatements() {
    firstDay_ = "2023/04/01";
    lastDay_ = "2024/03/31";
  }
};

TEST_F(AprilYearStatements, TheSecondCalendarYearBalancesWithAnOpeningUndistributedProfit) {
  Opening("004", "10000");
  Opening("171", "3000");
  conn().exec("UPDATE T_KANJO SET KISYUZAN = 7000 * 10000 WHERE KOCODE = '155'");
  Line("2023/05/10", "004", "180", "5000");
  Line("2023/06/12", "004", "171", "250");
  Line("2024/01/15", "275", "004", "800");
  for (const char* ym : {"2023/12", "2024/01", "2024/03"}) {
    StatementMonth m;
    m.firstYM = "2023/04";
    m.ym = ym;
    m.monthLabel = QString(ym);
    ASSERT_EQ(Monthly(StatementKind::BalanceSheet, m), StatementBuild::Built) << ym;
    const auto assets = line("T_TOTAL1", "113"), total = line("T_TOTAL1", "176");
    ASSERT_TRUE(assets.found && total.found) << ym;
    EXPECT_EQ(assets.zan, total.zan) << ym;
    EXPECT_EQ(assets.maekuri, total.maekuri) << ym;
    const Money undistributed = line("T_TOTAL_MEISAI", "353").zan;
    ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, m), StatementBuild::Built) << ym;
    EXPECT_EQ(line("T_TOTAL1", "353").zan, undistributed) << ym;
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(MonthlyStatements, AnEmptyMonthPrintsNothingAndKeepsThePreviousStatement) {
  Company();
  ASSERT_EQ(Monthly(StatementKind::BalanceSheet, Month(4)), StatementBuild::Built);
  const qint64 before = count("SELECT COUNT(*) FROM T_TOTAL_MEISAI");
  // No journal line at all and no opening balance: no account has totals.
  conn().exec("DELETE FROM T_SI_MEISAI");
  conn().exec("UPDATE T_KANJO SET KISYUZAN = 0");
  ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/01", "2024/12"));
  for (const StatementKind kind : {StatementKind::BalanceSheet, StatementKind::ProfitAndLoss}) {
    EXPECT_EQ(Monthly(kind, Month(4)), StatementBuild::NoData);
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_TOTAL_MEISAI"), before);
    EXPECT_EQ(column("SELECT PCODE6 FROM T_PRINTKOMOKU"), QStringList{"2024年4月度"});
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MonthlyStatements, AFailureInsideTheBuildRollsEverythingBack) {
  Company();
  ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, Month(3)), StatementBuild::Built);
  const QStringList before = column("SELECT KOCODE || ZAN FROM T_TOTAL1 ORDER BY rowid");
  // A trigger makes a step of the line engine fail half way through the build.
  conn().exec("CREATE TRIGGER fail_netting BEFORE UPDATE OF KRTOTAL ON T_TOTAL1 WHEN NEW.KOCODE = '311' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(Monthly(StatementKind::ProfitAndLoss, Month(4)), StatementBuild::Failed);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(column("SELECT KOCODE || ZAN FROM T_TOTAL1 ORDER BY rowid"), before);
  EXPECT_EQ(column("SELECT PCODE6 FROM T_PRINTKOMOKU"), QStringList{"2024年3月度"});
  conn().exec("DROP TRIGGER fail_netting");
}

TEST_F(MonthlyStatements, EngineStepsOnTheirOwn) {
  // Step 15 of the program has no plus set and subtracts 347 with its sign.
  auto put = [&](const char* table, const char* code, const char* maekuri, const char* zan) {
    ASSERT_TRUE(ledger::WriteTotalMeisaiTable(
        ledger::RowValues({"51", code, "", "", "", "", "", "x", maekuri, "0", "0", zan}), table));
  };
  put("T_TOTAL1", "348", "100", "400");
  put("T_TOTAL_MEISAI", "347", "10", "-50");
  const books::LineStep step15 = books::LineProgram().at(14);
  ASSERT_EQ(step15.target, "348");
  ASSERT_TRUE(books::ksum_sonekikesansyo(kCid, step15));
  auto l = line("T_TOTAL1", "348");
  EXPECT_EQ(l.maekuri, M("90"));
  EXPECT_EQ(l.zan, M("450"));
  EXPECT_EQ(l.ks, M("360"));
  EXPECT_EQ(l.kr, M("0"));
  // A closing inventory usually holds a credit (a negative balance on its
  // own side) and lowers the cost; a missing target is inserted from the
  // chart with its name.
  put("T_TOTAL_MEISAI", "258", "300", "500");
  put("T_TOTAL_MEISAI", "259", "-100", "-200");
  ASSERT_TRUE(books::ksum_sonekikesansyo(kCid, books::LineProgram().at(8)));
  l = line("T_TOTAL1", "260");
  EXPECT_EQ(l.maekuri, M("200"));
  EXPECT_EQ(l.zan, M("300"));
  EXPECT_EQ(l.kr, M("100"));
  EXPECT_EQ(column("SELECT KMNAME || ' ' || PCODE1 FROM T_TOTAL1 WHERE KOCODE = '260'"), QStringList{"销售成本 1840"});
  // A debit balance raises it.
  conn().exec("UPDATE T_TOTAL_MEISAI SET MAEKURI = ?, ZAN = ? WHERE KOCODE = '259'", {db::Bind(M("100")), db::Bind(M("200"))});
  ASSERT_TRUE(books::ksum_sonekikesansyo(kCid, books::LineProgram().at(8)));
  l = line("T_TOTAL1", "260");
  EXPECT_EQ(l.maekuri, M("400"));
  EXPECT_EQ(l.zan, M("700"));
  EXPECT_EQ(l.kr, M("300"));
  // A target the chart does not hold writes nothing.
  books::LineStep stray = step15;
  stray.target = "998";
  EXPECT_TRUE(books::ksum_sonekikesansyo(kCid, stray));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TOTAL1 WHERE KOCODE = '998'"), 0);
  // Any other report name runs the cost steps only.
  conn().exec("DELETE FROM T_TOTAL1");
  ASSERT_TRUE(books::ksum_main(kCid, "其他"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TOTAL1 WHERE KOCODE = '260'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TOTAL1 WHERE KOCODE = '261'"), 0);
  EXPECT_TRUE(errors.isEmpty());
}

// The day sheet accepts a debit to a closing-inventory or returns account as
// readily as a credit. Such a debit raises the cost like any other: the
// report's profit is the journal's, the sheet's and the annual statement's,
// whichever side was booked.
TEST_F(MonthlyStatements, ADebitToAClosingInventoryOrReturnRaisesTheCost) {
  Line("2024/01/10", "004", "180", "1000");
  Line("2024/01/11", "199", "004", "100");
  ASSERT_EQ(Monthly(StatementKind::BalanceSheet, Month(1)), StatementBuild::Built);
  EXPECT_EQ(line("T_TOTAL_MEISAI", "348").zan, M("900"));
  ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, Month(1)), StatementBuild::Built);
  EXPECT_EQ(line("T_TOTAL1", "245").zan, M("100"));
  EXPECT_EQ(line("T_TOTAL1", "260").zan, M("100"));
  EXPECT_EQ(line("T_TOTAL1", "261").zan, M("900"));
  EXPECT_EQ(line("T_TOTAL1", "348").zan, M("900"));
  EXPECT_EQ(line("T_TOTAL1", "353").zan, M("900"));

  // Every other minus line, debited in a month of its own and credited in
  // the next: each month's profit is the journal's.
  const char* minus[] = {"203", "244", "254", "255", "259"};
  for (int i = 0; i < 5; ++i) {
    Line(QString("2024/%1/05").arg(2 * i + 2, 2, 10, QChar('0')), minus[i], "004", "30");
    Line(QString("2024/%1/05").arg(2 * i + 3, 2, 10, QChar('0')), "004", minus[i], "70");
  }
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    const StatementMonth m = Month(month);
    ASSERT_EQ(Monthly(StatementKind::BalanceSheet, m), StatementBuild::Built);
    const auto sheet = line("T_TOTAL_MEISAI", "348");
    ASSERT_EQ(Monthly(StatementKind::ProfitAndLoss, m), StatementBuild::Built);
    const auto report = line("T_TOTAL1", "348");
    EXPECT_EQ(report.zan, plainProfit(m.ym));
    EXPECT_EQ(report.maekuri, plainProfit(m.ym, true));
    EXPECT_EQ(report.zan, sheet.zan);
  }
  ASSERT_EQ(Annual(books::AnnualKind::ProfitStatement), books::AnnualBuild::Built);
  EXPECT_EQ(Money::fromRaw(conn().scalar("SELECT KIN43 FROM P_KESANSYO_E").toLongLong()), plainProfit("2024/12"));
  EXPECT_EQ(plainProfit("2024/12"), M("1100"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}
