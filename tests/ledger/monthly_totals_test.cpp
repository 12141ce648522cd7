#include <gtest/gtest.h>

#include <QRegularExpression>

#include "books_fixture.h"
#include "ledger/monthly_totals.h"

using namespace quilbo;
using namespace quilbo::ledger;
using quilbo::testing::Amounts;
using quilbo::testing::BooksTest;
using quilbo::testing::JournalLine;
using quilbo::testing::M;

namespace {

class Totals : public BooksTest {
 protected:
  bool RunFor(const QString& toYM, bool subLedger = false, const QString& cid = QStringLiteral("51")) {
    return Record(msum_main(cid, kStart, toYM, subLedger ? SubAccountTotals::Complete : SubAccountTotals::Leave));
  }
  // Every row of the tables the engine keeps, as text.
  QStringList state() {
    return column(
        "SELECT 'K' || KANKOCODE || '|' || DATEYM || '|' || KRTOTAL || '|' || KSTOTAL || '|' || KRRUI || '|' || KSRUI "
        "FROM T_TUKIKAN WHERE CID = '51' UNION ALL "
        "SELECT 'H' || KANKOCODE || HOCODE || '|' || DATEYM || '|' || KRTOTAL || '|' || KSTOTAL || '|' || KRRUI || '|' "
        "|| KSRUI FROM T_TUKIHOJO WHERE CID = '51' UNION ALL "
        "SELECT 'S' || DATEYM || SYORIFLG || SYORIFLGH || SYORIDAY FROM T_TUKISIME WHERE CID = '51' UNION ALL "
        "SELECT 'C' || CID || DATEYM FROM T_TUKISIMECHECK ORDER BY 1");
  }
  QString flags(const char* name) {
    return LedgerTest::column(QStringLiteral("SELECT %1 FROM T_TUKISIME WHERE CID = '51' ORDER BY DATEYM").arg(name))
        .join("");
  }
  QString checkMonth() { return conn().scalar("SELECT DATEYM FROM T_TUKISIMECHECK WHERE CID = '51'").toString(); }
  void MarkStale(const QString& ym) {
    ASSERT_TRUE(UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "0", ym, ym));
    ASSERT_TRUE(UpdateTukiSimebi(quilbo::Run().CurrentCID, "Hojo", "0", ym, ym));
  }
};

}  // namespace

TEST_F(Totals, AFullRebuildMatchesTheJournalAtEveryMonth) {
  for (const char* toYM : {"2009/04", "2009/05", "2009/06", "2010/03"}) {
    for (bool subLedger : {false, true}) {
      ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd));
      ASSERT_TRUE(RunFor(toYM, subLedger));
      ExpectTotalsValidAt(toYM, subLedger);
    }
  }
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(notices.isEmpty());
  // Sub-accounts without opening balance or lines still have their opening row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIHOJO WHERE CID = '51' AND DATEYM = '2009/00' "
                  "AND KANKOCODE = '010' AND HOCODE = '03'"),
            1);
}

TEST_F(Totals, AYearThatStartsMidMonthKeepsItsThirteenthMonth) {
  // 2009/04/15 - 2010/04/14: April 2010 is a month of its own.
  end_ = "2010/04";
  ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, kStart, end_));
  AddLine({"2010/04/10", "004", "", "201", "", M("77")});
  ASSERT_TRUE(RunFor("2010/04", true));
  ExpectTotalsValidAt("2010/04", true);
  EXPECT_EQ(flags("SYORIFLG"), QString(14, u'1'));
  EXPECT_EQ(accountRow("004", "2010/04").kr, M("77"));
}

TEST_F(Totals, SummaryRowsLieAtTheOpeningMonthTheMonthBeforeAndTheRequestedMonth) {
  ASSERT_TRUE(RunFor("2009/04"));
  EXPECT_EQ(column("SELECT DISTINCT DATEYM FROM T_TUKIKAN WHERE KANKOCODE = '113' ORDER BY 1"),
            QStringList({"2009/00", "2009/04"}));
  ASSERT_TRUE(RunFor("2009/06"));
  EXPECT_EQ(column("SELECT DISTINCT DATEYM FROM T_TUKIKAN WHERE KANKOCODE = '113' ORDER BY 1"),
            QStringList({"2009/00", "2009/05", "2009/06"}));
  // The row before the requested month holds April and May together.
  Money d, c;
  for (const QString& p : descendantsOf("113"))
    for (const char* m : {"2009/04", "2009/05"}) {
      auto [pd, pc] = linesOf(p, m);
      d += pd;
      c += pc;
    }
  EXPECT_EQ(accountRow("113", "2009/05").kr, d);
  EXPECT_EQ(accountRow("113", "2009/05").ks, c);
}

TEST_F(Totals, UndistributedProfitStartsFromTheOpeningBalanceSheet) {
  // Assets 1000 against liabilities and equity 800, of which 171 holds 50.
  conn().exec("UPDATE T_KANJO SET KISYUZAN = 0");
  SetOpening("004", "1000");
  SetOpening("120", "750");
  SetOpening("171", "50");
  conn().exec("DELETE FROM T_SI_MEISAI");
  conn().exec("DELETE FROM T_HOJOKAMOKU");
  ASSERT_TRUE(RunFor("2009/04"));
  EXPECT_EQ(accountRow("353", "2009/00"), (Amounts{Money(), M("250"), Money(), M("250")}));
  EXPECT_EQ(accountRow("171", "2009/00"), (Amounts{Money(), M("50"), Money(), M("50")}));
  // No movement: 348 keeps a row of zeros, 353 carries its opening forward.
  EXPECT_EQ(accountRow("348", "2009/04"), Amounts{});
  EXPECT_EQ(accountRow("353", "2009/04"), (Amounts{Money(), Money(), Money(), M("250")}));
}

TEST_F(Totals, FlagsAndCheckMonthAdvanceAndSubAccountsCompleteForTheSubLedgerOnly) {
  ASSERT_TRUE(RunFor("2009/05"));
  EXPECT_EQ(flags("SYORIFLG"), "1110000000000");
  EXPECT_EQ(flags("SYORIFLGH"), "0000000000000");
  EXPECT_EQ(checkMonth(), "2009/05");
  // Sub-account cumulative totals at the requested month are not completed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIHOJO WHERE DATEYM = '2009/05' AND (KRRUI <> 0 OR KSRUI <> 0)"), 0);
  const QStringList accountsBefore = column("SELECT KANKOCODE || DATEYM || KRRUI || KSRUI FROM T_TUKIKAN ORDER BY 1");

  // The sub-ledger for the same month completes only those.
  ASSERT_TRUE(RunFor("2009/05", true));
  EXPECT_EQ(flags("SYORIFLGH"), "1110000000000");
  EXPECT_EQ(column("SELECT KANKOCODE || DATEYM || KRRUI || KSRUI FROM T_TUKIKAN ORDER BY 1"), accountsBefore);
  ExpectTotalsValidAt("2009/05", true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIHOJO WHERE DATEYM = '2009/05' AND KANKOCODE = '010' AND HOCODE = '03'"),
            1)
      << "every pair has a row at the requested month, even one with nothing on it";

  // Another month rebuilds everything up to it.
  ASSERT_TRUE(RunFor("2009/06"));
  EXPECT_EQ(flags("SYORIFLG"), "1111000000000");
  EXPECT_EQ(flags("SYORIFLGH"), "0000000000000");
  EXPECT_EQ(checkMonth(), "2009/06");
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Totals, ASecondRunChangesNothing) {
  ASSERT_TRUE(RunFor("2009/06", true));
  const QStringList first = state();
  Clock::setToday(QDate(2024, 6, 1));  // a rewritten flag would show the new day
  ASSERT_TRUE(RunFor("2009/06", true));
  EXPECT_EQ(state(), first);
  // A full rebuild from scratch arrives at the same totals.
  ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd));
  ASSERT_TRUE(RunFor("2009/06", true));
  auto totals = [](const QStringList& s) { return s.filter(QRegularExpression("^[KH]")); };
  EXPECT_EQ(totals(state()), totals(first));
}

TEST_F(Totals, EditsAndRunsInAnyOrderGiveTheTotalsOfAFreshRebuild) {
  ASSERT_TRUE(RunFor("2009/05"));
  AddLine({"2009/04/20", "050", "", "010", "03", M("640")});
  MarkStale("2009/04");
  ASSERT_TRUE(RunFor("2009/06"));
  ExpectTotalsValidAt("2009/06", false);
  RemoveLine("00005");  // 251/01 against cash in May
  MarkStale("2009/05");
  SetOpening("004", "1200");
  SetOpening("160", "2600");
  MarkStale("2009/00");
  ASSERT_TRUE(RunFor("2009/05", true));
  ExpectTotalsValidAt("2009/05", true);
  AddLine({"2009/06/02", "201", "", "004", "", M("30")});
  AddLine({"2010/03/31", "004", "", "201", "", M("9.99")});
  MarkStale("2009/06");
  MarkStale("2010/03");
  ASSERT_TRUE(RunFor("2009/06", true));
  ExpectTotalsValidAt("2009/06", true);

  // The month totals, and every row at the opening and the requested month,
  // equal those of a rebuild from nothing. Rows that only repeat a
  // cumulative total at an earlier requested month may differ in number.
  auto meaning = [&] {
    QStringList out;
    for (const char* table : {"T_TUKIKAN", "T_TUKIHOJO"})
      for (const auto& [key, a] : rows(table)) {
        const auto& [k, h, m] = key;
        if (m > "2009/06" || a.isZero()) continue;
        const bool full = m == kOpen || m == "2009/06" || !isPosting(k);
        if (!full && a.kr.isZero() && a.ks.isZero()) continue;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(table, k, h, m, a.kr.toPlainString(), a.ks.toPlainString(),
                        full ? a.krRui.toPlainString() + " " + a.ksRui.toPlainString() : QString());
      }
    return out;
  };
  const QStringList afterEdits = meaning();
  conn().exec("DELETE FROM T_TUKIKAN");
  conn().exec("DELETE FROM T_TUKIHOJO");
  ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd));
  ASSERT_TRUE(RunFor("2009/06", true));
  EXPECT_EQ(afterEdits, meaning());
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Totals, AFailedRunLeavesEverythingAsItWasAndTheNextRunRepairs) {
  struct Injection {
    const char* trigger;
    const char* box;     // standard error box expected, or empty
    bool notice;         // the plain notice of msum_main expected
  };
  const Injection cases[] = {
      {"BEFORE INSERT ON T_TUKIHOJO WHEN NEW.DATEYM = '2009/04'", "msum_to_tukihojo", false},
      {"BEFORE INSERT ON T_TUKIKAN WHEN NEW.KANKOCODE = '348'", "msum_misyobunrieki", false},
      {"BEFORE UPDATE ON T_TUKISIMECHECK", "", true},
      {"BEFORE UPDATE OF SYORIFLG ON T_TUKISIME", "UpdateTukiSimebi", false},
  };
  ASSERT_TRUE(RunFor("2009/05"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    AddLine({"2009/04/28", "004", "", "201", "", M("12.5")});
    MarkStale("2009/04");
    const QStringList before = state();
    errors.clear();
    notices.clear();
    conn().exec(QStringLiteral("CREATE TRIGGER injected %1 BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(c.trigger));
    EXPECT_FALSE(RunFor("2009/06"));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(errors, QString(c.box).isEmpty() ? QStringList() : QStringList({c.box}));
    EXPECT_EQ(notices, c.notice ? QStringList({"月次总计出现异常。"}) : QStringList());
    conn().exec("DROP TRIGGER injected");
    ASSERT_TRUE(RunFor("2009/06"));
    ExpectTotalsValidAt("2009/06", false);
  }
}

TEST_F(Totals, InsideTheCallersTransactionAFailureKeepsTheCallersOwnWork) {
  db::Transaction t;
  conn().exec("UPDATE T_KANJO SET KANNAME = 'kept' WHERE KOCODE = '004'");
  conn().exec("CREATE TRIGGER injected BEFORE INSERT ON T_TUKIKAN WHEN NEW.KANKOCODE = '348' "
              "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_FALSE(RunFor("2009/05"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIKAN"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_KANJO WHERE KANNAME = 'kept'"), 1);
  conn().exec("DROP TRIGGER injected");
  EXPECT_TRUE(RunFor("2009/05"));
  t.commit();
  ExpectTotalsValidAt("2009/05", false);
}

TEST_F(Totals, CleanUpDropsOnlyRowsWithoutAnyAmount) {
  ASSERT_TRUE(RunFor("2009/06"));
  // A debit-side account with a negative opening balance and a May debit:
  // its May amounts add up to 0 (500, 0, -500, 0) but are real.
  EXPECT_EQ(accountRow("030", "2009/05"), (Amounts{M("500"), Money(), M("-500"), Money()}));
  // All-zero rows after the opening month: only 152, 348 and 353 keep theirs.
  for (const char* code : {"152", "050", "201"})
    conn().exec("INSERT OR REPLACE INTO T_TUKIKAN VALUES ('51', ?, '2009/05', 0, 0, 0, 0)", {QString(code)});
  conn().exec("INSERT OR IGNORE INTO T_TUKIKAN VALUES ('51', '050', '2009/00', 0, 0, 0, 0)");
  MarkStale("2009/06");
  ASSERT_TRUE(RunFor("2009/06"));
  EXPECT_EQ(column("SELECT KANKOCODE FROM T_TUKIKAN WHERE DATEYM = '2009/05' AND KRTOTAL = 0 AND KSTOTAL = 0 "
                   "AND KRRUI = 0 AND KSRUI = 0 ORDER BY 1"),
            QStringList({"152"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIKAN WHERE KANKOCODE = '050' AND DATEYM = '2009/00'"), 1);
}

TEST_F(Totals, RollUpWritesSummaryRowsOnlyWhenAPostingAccountHasTotals) {
  conn().exec("DELETE FROM T_TUKIKAN");
  ASSERT_TRUE(msum_syukei("51", "2009/04", "2009/04"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIKAN"), 0);
  conn().exec("INSERT INTO T_TUKIKAN VALUES ('51', '004', '2009/04', 70000, 20000, 0, 0)");
  ASSERT_TRUE(msum_syukei("51", "2009/04", "2009/04"));
  // 100 from its posting account, 110 and 113 through the summary chain;
  // 176 exists with zeros because its summary children were added on.
  EXPECT_EQ(column("SELECT KANKOCODE || ':' || KRTOTAL || ':' || KSTOTAL || ':' || KRRUI FROM T_TUKIKAN "
                   "WHERE KANKOCODE <> '004' ORDER BY 1"),
            QStringList({"100:70000:20000:0", "110:70000:20000:0", "113:70000:20000:0", "176:0:0:0"}));
}

TEST_F(Totals, NothingStaleForTheCheckMonthChangesNothing) {
  ASSERT_TRUE(RunFor("2009/05"));
  const QStringList before = state();
  conn().exec("UPDATE T_SI_MEISAI SET KRKIN = 1, KSKIN = 1");  // unnoticed without a stale month
  EXPECT_TRUE(RunFor("2009/05"));
  EXPECT_EQ(state(), before);
  // A set id that is none (the password rows) is refused before any change.
  EXPECT_FALSE(RunFor("2009/05", false, "P1"));
  EXPECT_EQ(notices, QStringList({"月次总计出现异常。"}));
  EXPECT_EQ(state(), before);
}
