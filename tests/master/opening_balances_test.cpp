// The opening balances' operations without a screen: clearing every balance
// (refused while sub-accounts hold balances, asked before, rolled back on a
// failure) and the store on leaving refused while sub-accounts do not add
// up.
#include <gtest/gtest.h>

#include "fixtures/result_texts.h"
#include "master/opening_balances.h"
#include "master_logic_fixture.h"

using namespace quilbo;
using namespace quilbo::master;
using quilbo::testing::ResultTexts;

namespace {

class OpeningBalanceOps : public mastertest::MasterDatabaseTest {
 protected:
  qint64 NonZeroBalances() {
    return Count("SELECT COUNT(*) FROM T_KANJO WHERE KISYUZAN <> 0") +
           Count("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = ? AND KISYUZAN <> 0", {kCid});
  }
};

struct ClearCase {
  const char* name;
  bool subAccounts;      // a bank account with sub-account rows
  bool answer;           // the answer to the question
  const char* broken;    // a table whose updates fail, or nullptr
  int questions;         // how often the question was asked
  const char* box;       // the one box's text ends so; nullptr: no box
  bool cancelled;
  bool cleared;
};

TEST_F(OpeningBalanceOps, ClearingIsCheckedAskedThenDoneInOneTransaction) {
  const ClearCase cases[] = {
      {"blocked by sub-accounts", true, true, nullptr, 0,
       "银行存款的辅助科目期初余额被设定，所以不能被清除。", false, false},
      {"declined", false, false, nullptr, 1, nullptr, true, false},
      {"failed", false, true, "T_KISYUZAN", 1, "T_KISYUZAN 损坏 (19)(cmdClear_Click)", false, false},
      {"cleared", false, true, nullptr, 1, nullptr, false, true},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetOpening("004", "1000");
    SetOpening("155", "1000");
    Exec("DELETE FROM T_HOJOKAMOKU");
    Exec("UPDATE T_KANJO SET HOJOSET = ? WHERE KOCODE = '009'", {c.subAccounts ? "Y" : "N"});
    if (c.subAccounts) AddSubAccount("009", "01", "工行", "0");
    if (c.broken) BreakTable(c.broken);
    int asked = 0;
    const Result r = ClearOpeningBalances(kCid, [&] {
      ++asked;
      EXPECT_FALSE(conn().inTransaction());
      return c.answer;
    });
    if (c.broken) RepairTable(c.broken);
    EXPECT_EQ(asked, c.questions);
    const QStringList texts = ResultTexts(r);
    if (c.box) {
      ASSERT_EQ(texts.size(), 1);
      EXPECT_TRUE(texts[0].endsWith(QString::fromUtf8(c.box))) << texts[0].toStdString();
    } else {
      EXPECT_TRUE(texts.isEmpty());
    }
    EXPECT_EQ(r.ok(), c.cleared);
    EXPECT_EQ(r.isCancelled(), c.cancelled);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(NonZeroBalances(), c.cleared ? 0 : 4);
  }
}

TEST_F(OpeningBalanceOps, LeavingIsRefusedWhileSubAccountsDoNotAddUp) {
  SetOpening("009", "1000");
  AddSubAccount("009", "01", "工行", "400");
  const Result r = StoreOnLeaving(kCid, true, "2024/01/01", mastertest::M("6.5"));
  EXPECT_TRUE(r.isRefused());
  EXPECT_EQ(ResultTexts(r), QStringList({"银行存款的期初余额和辅助科目的期初余额不一致。\r\n\r\n辅助科目的期初余额总计为 400"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = ? AND RATE <> 0", {kCid}), 0);
  EXPECT_EQ(OpeningFlags(), "11");
}

}  // namespace
