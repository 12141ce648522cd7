// The chart's operations without a screen: the delete of an account (asked
// first, refused while the account is in use, rolled back on a failure), a
// read that fails comes back as a Result naming the screen's procedure, and
// a failed rebuild of the printed list's table leaves it as it was.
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

// The table is renamed so that every read fails, and each lambda passes its own procedure name to
// a different read helper. Each failure must give one text that mentions the missing table and
// ends with that name in parentheses. Two reads share "Form_Load", so the trace label alone does
// not tell those two apart.
TEST_F(ChartModel, AFailedReadNamesTheProcedureItWasAskedFor) {
  const std::pair<const char*, std::function<Result()>> reads[] = {
      {"Form_Load", [] { std::vector<ChartNode> n; return ReadChildNodes("000", n, "Form_Load"); }},
      {"set_sheet_data", [] { std::vector<ChartAccount> a; return ReadNodeAccounts("001", a, "set_sheet_data"); }},
      {"cmdCancel_Click",
       [] { std::optional<AccountRecord> a; return ReadAccountRecord("004", a, "cmdCancel_Click"); }},
      {"check_input", [] { QString other; return OtherAccountWithCode("101", "004", other, "check_input"); }},
      {"Form_Load", [] { std::vector<OpeningAccount> a; return ReadOpeningAccounts(a, "Form_Load"); }},
  };
  // Renaming keeps the rows, so the table can be put back under its own name once the loop ends.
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

// The first fill sets the baseline row count; the second fill runs with inserts into the work
// table broken.
TEST_F(ChartModel, AFailedRebuildOfThePrintedListLeavesItAsItWas) {
  ASSERT_TRUE(FillKanjoPrint("cmdInsatu_Click"));
  const qint64 rows = Count("SELECT COUNT(*) FROM WK_KANJO_PRINT");
  ASSERT_GT(rows, 0);
  BreakTable("WK_KANJO_PRINT", "INSERT");
  const Result r = FillKanjoPrint("cmdInsatu_Click");
  const QStringList texts = ResultTexts(r);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].endsWith("WK_KANJO_PRINT 损坏 (19)(cmdInsatu_Click)")) << texts[0].toStdString();
  // With no transaction left open and the count unchanged, whatever the failed rebuild did to the
  // table has been undone.
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WK_KANJO_PRINT"), rows);
}

// Each case follows one path through the delete; cancelled and deleted are compared with the
// Result's isCancelled() and ok().
struct DeleteCase {
  const char* name;
  bool answer;         // the answer to the question
  const char* prepare; // a statement run before, or nullptr
  const char* box;     // the one box's text ends so; nullptr: no box
  bool cancelled;
  bool deleted;
};

// The cases share one database. The loop's last lines reset the opening balance and drop the
// trigger, and "deleted" comes last because nothing restores the account after it.
TEST_F(ChartModel, DeleteAsksFirstAndChangesNothingUnlessItDeletes) {
  const DeleteCase cases[] = {
      {"declined", false, nullptr, nullptr, true, false},
      {"in use", true, "UPDATE T_KANJO SET KISYUZAN = -5000 WHERE KOCODE = '009'",
       "该科目本年度已有分录或期初余额，不能删除。", false, false},
      {"failed", true,
       "CREATE TRIGGER break_T_KISYUZAN BEFORE UPDATE ON T_KISYUZAN BEGIN SELECT RAISE(ABORT, 'x'); END",
       "(save_data)", false, false},
      {"deleted", true, nullptr, nullptr, false, true},
  };
  const ChartAccount bank{"009", "102", "银行存款", 0, "N", "0"};
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prepare) Exec(c.prepare);
    int asked = 0;
    // The callback stands for the confirmation question. It is counted to show it is asked exactly
    // once in every case, even when the account is in use, and it checks that no transaction is
    // open while it waits.
    const Result r = DeleteChartAccount(kCid, bank, [&] {
      ++asked;
      EXPECT_FALSE(conn().inTransaction());
      return c.answer;
    });
    EXPECT_EQ(asked, 1);
    const QStringList texts = ResultTexts(r);
    if (c.box) {
      ASSERT_EQ(texts.size(), 1);
      EXPECT_TRUE(texts[0].endsWith(QString::fromUtf8(c.box))) << texts[0].toStdString();
    } else {
      EXPECT_TRUE(texts.isEmpty());
    }
    EXPECT_EQ(r.ok(), c.deleted);
    EXPECT_EQ(r.isCancelled(), c.cancelled);
    EXPECT_FALSE(conn().inTransaction());
    // The query joins KMCODE and SIYOU, so an untouched account reads "102Y" and a deleted one
    // reads "N", with a blank code and SIYOU set to N.
    EXPECT_EQ(Text("SELECT KMCODE || SIYOU FROM T_KANJO WHERE KOCODE = '009'"), c.deleted ? "N" : "102Y");
    EXPECT_EQ(OpeningFlags(), c.deleted ? "00" : "11");
    Exec("UPDATE T_KANJO SET KISYUZAN = 0 WHERE KOCODE = '009'");
    Exec("DROP TRIGGER IF EXISTS break_T_KISYUZAN");
  }
}

}  // namespace
