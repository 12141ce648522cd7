// The chart's reads and the printed list's table without a screen: a read
// that fails comes back as a Result naming the screen's procedure, and a
// failed rebuild of the list's table leaves it as it was.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/result_texts.h"
#include "master/account_model.h"
#include "master/chart_model.h"
#include "master/opening_balances.h"
#include "master_logic_fixture.h"

using namespace quilbo;
using namespace quilbo::master;
using quilbo::testing::ResultTexts;

namespace {

using ChartModel = mastertest::MasterDatabaseTest;

TEST_F(ChartModel, AFailedReadNamesTheProcedureItWasAskedFor) {
  const std::pair<const char*, std::function<Result()>> reads[] = {
      {"Form_Load", [] { std::vector<ChartNode> n; return ReadChildNodes("000", n, "Form_Load"); }},
      {"set_sheet_data", [] { std::vector<ChartAccount> a; return ReadNodeAccounts("001", a, "set_sheet_data"); }},
      {"cmdCancel_Click",
       [] { std::optional<AccountRecord> a; return ReadAccountRecord("004", a, "cmdCancel_Click"); }},
      {"check_input", [] { QString other; return OtherAccountWithCode("101", "004", other, "check_input"); }},
      {"Form_Load", [] { std::vector<OpeningAccount> a; return ReadOpeningAccounts(a, "Form_Load"); }},
  };
  Exec("ALTER TABLE T_KANJO RENAME TO T_KANJO_AWAY");
  for (const auto& [procedure, read] : reads) {
    SCOPED_TRACE(procedure);
    const QStringList texts = ResultTexts(read());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("T_KANJO")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("(%1)").arg(procedure))) << texts[0].toStdString();
  }
  Exec("ALTER TABLE T_KANJO_AWAY RENAME TO T_KANJO");
}

TEST_F(ChartModel, AFailedRebuildOfThePrintedListLeavesItAsItWas) {
  ASSERT_TRUE(FillKanjoPrint("cmdInsatu_Click"));
  const qint64 rows = Count("SELECT COUNT(*) FROM WK_KANJO_PRINT");
  ASSERT_GT(rows, 0);
  BreakTable("WK_KANJO_PRINT", "INSERT");
  const Result r = FillKanjoPrint("cmdInsatu_Click");
  const QStringList texts = ResultTexts(r);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].endsWith("WK_KANJO_PRINT 损坏 (19)(cmdInsatu_Click)")) << texts[0].toStdString();
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WK_KANJO_PRINT"), rows);
}

}  // namespace
