/*
 * Checks the fiscal-month list in T_DAY_INPUT, the closing rows in T_TUKISIME and the check month
 * in T_TUKISIMECHECK as SetDayInputData, SetTukisimeData, UpdateTukiSimebi and msum_check_tukisime
 * build and read them. It also checks how ResetCompanyData rebuilds all of them when the current
 * set changes. The fixture's helpers read set 51's rows back as text, and its fixed clock of
 * 2024/05/20 becomes the SYORIDAY of every freshly written closing row. Several cases seed rows of
 * set 52 and of the password rows P1 and P2 to show that only the current set's rows change.
 */
#include <gtest/gtest.h>

#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger_fixture.h"

using namespace quilbo;
using namespace quilbo::ledger;
using quilbo::testing::LedgerTest;

namespace {

// Fills a 27-column books record with only the columns these tests depend on; column 21 takes the
// opening month, so "2009/04/01" gives "2009/04". Set 51 gets "1" in column 15 and "3" in column
// 18, which ResetFollowsTheCurrentSetsRecord shows as the label "第 3 期".
QStringList CompanyRow(const QString& cid, const QString& gkbn, const QString& kisyu, const QString& kimatu,
                       const QString& nendosu) {
  QStringList v;
  for (int i = 0; i < 27; ++i) v << QString();
  v[0] = cid;
  v[1] = QStringLiteral("测试公司");
  v[12] = QStringLiteral("0");
  v[13] = kisyu;
  v[14] = kimatu;
  v[15] = gkbn;
  v[18] = nendosu;
  v[21] = kisyu.left(7);
  v[24] = kimatu;
  v[25] = QStringLiteral("004");
  return RowValues(v);
}

class MonthClosing : public LedgerTest {
 protected:
  QStringList dayInput() { return column("SELECT INYM || ' ' || OUTYM FROM T_DAY_INPUT WHERE CID = '51' ORDER BY INYM"); }
  // Each row as "DATEYM SYORIFLG SYORIFLGH SYORIDAY", e.g. "2009/05 01 2009/06/02" after a Hojo
  // mark.
  QStringList tukisime() {
    return column(
        "SELECT DATEYM || ' ' || SYORIFLG || SYORIFLGH || ' ' || SYORIDAY FROM T_TUKISIME WHERE CID = '51' "
        "ORDER BY DATEYM");
  }
  QString checkMonth(const QString& cid = "51") {
    return conn().scalar("SELECT DATEYM FROM T_TUKISIMECHECK WHERE CID = ?", {cid}).toString();
  }
};

}  // namespace

TEST_F(MonthClosing, FiscalYearsBuildTheirMonthsAndClosingRows) {
  struct Case {
    const char* start;
    const char* end;
    QStringList months;  // expected fiscal months
  };
  const Case cases[] = {
      {"2009/04", "2010/03",
       {"2009/04", "2009/05", "2009/06", "2009/07", "2009/08", "2009/09", "2009/10", "2009/11", "2009/12", "2010/01",
        "2010/02", "2010/03"}},
      {"2009/07", "2009/12", {"2009/07", "2009/08", "2009/09", "2009/10", "2009/11", "2009/12"}},
      // An end month earlier than the start month still yields the start month.
      {"2009/07", "2009/03", {"2009/07"}},
      // A year that starts mid-month (2009/04/15 - 2010/04/14) touches 13 months.
      {"2009/04", "2010/04",
       {"2009/04", "2009/05", "2009/06", "2009/07", "2009/08", "2009/09", "2009/10", "2009/11", "2009/12", "2010/01",
        "2010/02", "2010/03", "2010/04"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + std::string("..") + c.end);
    // Only the month list is cleared between cases, not the closing rows. The exact closing list
    // below therefore also proves that SetTukisimeData drops the months left over from the
    // previous case.
    conn().exec("DELETE FROM T_DAY_INPUT");
    ASSERT_TRUE(SetDayInputData(quilbo::Run().CurrentCID, c.start, c.end));
    ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, c.start, c.end));
    EXPECT_EQ(FiscalMonths(c.start, c.end), c.months);
    QStringList input, closing;
    // The opening-month row 2009/00 comes first in every case, with both flags 0 and the fixture's
    // day.
    closing << QStringLiteral("2009/00 00 2024/05/20");
    for (const QString& m : c.months) {
      // The label drops the month's leading zero: "2009/05" becomes "2009年5月".
      input << m + " " + m.left(4) + "年" + QString::number(m.mid(5).toInt()) + "月";
      closing << m + " 00 2024/05/20";
    }
    EXPECT_EQ(dayInput(), input);
    EXPECT_EQ(tukisime(), closing);
    EXPECT_EQ(checkMonth(), "2009/00");
  }
  EXPECT_TRUE(errors.isEmpty());
  // The last case, the thirteen-month year, is what remains.
  EXPECT_EQ(dayInput().front(), "2009/04 2009年4月");
  EXPECT_EQ(dayInput().back(), "2010/04 2010年4月");
}

TEST_F(MonthClosing, TheMonthListIsRebuiltOnlyWhenItsYearChanged) {
  ASSERT_TRUE(SetDayInputData(quilbo::Run().CurrentCID, "2009/04", "2010/03"));
  // A mark on a stored label shows whether the list was rebuilt.
  auto mark = [&] { conn().exec("UPDATE T_DAY_INPUT SET OUTYM = 'kept' WHERE INYM = '2009/05'"); };
  // True while the marked label survives, that is, while the list was left as it was.
  auto kept = [&] { return count("SELECT COUNT(*) FROM T_DAY_INPUT WHERE OUTYM = 'kept'") == 1; };
  mark();
  ASSERT_TRUE(SetDayInputData(quilbo::Run().CurrentCID, "2009/04", "2010/03"));
  EXPECT_TRUE(kept()) << "same year: untouched";
  // An end month of 2009/12 leaves nine months, April to December.
  ASSERT_TRUE(SetDayInputData(quilbo::Run().CurrentCID, "2009/04", "2009/12"));
  EXPECT_FALSE(kept()) << "another end month: rebuilt";
  EXPECT_EQ(dayInput().size(), 9);
  mark();
  // Removing one month forces a rebuild even though the year is the same.
  conn().exec("DELETE FROM T_DAY_INPUT WHERE INYM = '2009/08'");
  ASSERT_TRUE(SetDayInputData(quilbo::Run().CurrentCID, "2009/04", "2009/12"));
  EXPECT_EQ(dayInput().size(), 9) << "a month missing: rebuilt";
  EXPECT_FALSE(kept());
  // A new start year replaces the list, which then opens with April 2010.
  ASSERT_TRUE(SetDayInputData(quilbo::Run().CurrentCID, "2010/04", "2011/03"));
  EXPECT_EQ(dayInput().front(), "2010/04 2010年4月");
}

// The password rows P1 and P2 and set 52's rows are given values that no reset of set 51 would
// write, so any change to them shows.
TEST_F(MonthClosing, ResettingTheClosingRowsTouchesOnlyTheCurrentSet) {
  conn().exec("UPDATE T_TUKISIMECHECK SET DATEYM = 'hash-1' WHERE CID = 'P1'");
  conn().exec("UPDATE T_TUKISIMECHECK SET DATEYM = 'hash-2' WHERE CID = 'P2'");
  conn().exec("INSERT INTO T_TUKISIMECHECK VALUES ('52', '2009/06')");
  conn().exec("INSERT INTO T_TUKISIME VALUES ('52', '2009/06', '1', '1', '2009/07/01')");
  ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, "2009/04", "2010/03"));
  // Every month from the opening row to 2010/03 is marked closed and the check month is moved. The
  // reset below then has something to undo: every flag pair goes back to "00" and the check month
  // back to 2009/00.
  ASSERT_TRUE(UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "1", "2009/00", "2010/03"));
  conn().exec("UPDATE T_TUKISIMECHECK SET DATEYM = '2009/09' WHERE CID = '51'");
  ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, "2009/04", "2010/03"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '51' AND SYORIFLG || SYORIFLGH <> '00'"), 0);
  EXPECT_EQ(checkMonth(), "2009/00");
  EXPECT_EQ(checkMonth("P1"), "hash-1");
  EXPECT_EQ(checkMonth("P2"), "hash-2");
  EXPECT_EQ(checkMonth("52"), "2009/06");
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '52'"), 1);

  // A current id that is no set id never reaches the password rows.
  for (const char* pseudo : {"P1", "P2"}) {
    // With a password row's id as the current id, both calls fail and name themselves, so the
    // error list holds each name twice across the two ids.
    quilbo::Run().CurrentCID = pseudo;
    EXPECT_FALSE(Record(SetTukisimeData(quilbo::Run().CurrentCID, "2009/04", "2010/03")));
    EXPECT_FALSE(Record(SetDayInputData(quilbo::Run().CurrentCID, "2009/04", "2010/03")));
  }
  EXPECT_EQ(checkMonth("P1"), "hash-1");
  EXPECT_EQ(checkMonth("P2"), "hash-2");
  EXPECT_EQ(errors, QStringList({"SetTukisimeData", "SetDayInputData", "SetTukisimeData", "SetDayInputData"}));
}

TEST_F(MonthClosing, AMonthRowThatCannotBeWrittenFailsTheWholeList) {
  // The database refuses one month part-way through the year.
  conn().exec(
      "CREATE TRIGGER refuse_tukisime BEFORE INSERT ON T_TUKISIME WHEN NEW.DATEYM = '2009/08' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  conn().exec(
      "CREATE TRIGGER refuse_day_input BEFORE INSERT ON T_DAY_INPUT WHEN NEW.INYM = '2009/08' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(Record(SetTukisimeData(quilbo::Run().CurrentCID, "2009/04", "2010/03")));
  EXPECT_FALSE(Record(SetDayInputData(quilbo::Run().CurrentCID, "2009/04", "2010/03")));
  // Each box names the row writer that failed rather than the outer call.
  EXPECT_EQ(errors, QStringList({"WriteTukisimeTable", "WriteDayInputTable"}));
}

TEST_F(MonthClosing, MarkingMonthsChangesOneFlagOfTheRangeOnly) {
  // The closing rows are written on 2009/04/01 and marked on 2009/06/02, so SYORIDAY shows which
  // rows a mark touched.
  Clock::setToday(QDate(2009, 4, 1));
  ASSERT_TRUE(SetTukisimeData(quilbo::Run().CurrentCID, "2009/04", "2010/03"));
  Clock::setToday(QDate(2009, 6, 2));
  // Hojo sets the second flag and Kanjo the first. Only rows inside the range change, flags and
  // day alike.
  ASSERT_TRUE(UpdateTukiSimebi(quilbo::Run().CurrentCID, "Hojo", "1", "2009/05", "2009/05"));
  ASSERT_TRUE(UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "1", "2009/06", "2009/07"));
  // A range past the year matches no row and still succeeds.
  ASSERT_TRUE(
      UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "1", "2011/01", "2011/02"));  // no such months: success
  const QStringList rows = tukisime();
  EXPECT_EQ(rows[0], "2009/00 00 2009/04/01");
  EXPECT_EQ(rows[1], "2009/04 00 2009/04/01");
  EXPECT_EQ(rows[2], "2009/05 01 2009/06/02");
  EXPECT_EQ(rows[3], "2009/06 10 2009/06/02");
  EXPECT_EQ(rows[4], "2009/07 10 2009/06/02");
  EXPECT_EQ(rows[5], "2009/08 00 2009/04/01");
}

// Each flag string gives one character per key, in order. For example, "10101" leaves 2009/04 and
// 2009/06 at 0, so those two are listed with a result of 1; 2009/07 lies past toYM 2009/06 and
// does not count. With nothing stale, a check month other than toYM lists every month up to toYM,
// while a check month equal to toYM gives 0 and nothing. The sub-ledger cases read SYORIFLGH
// instead of SYORIFLG.
TEST_F(MonthClosing, CheckListsTheMonthsToRebuild) {
  struct Case {
    const char* name;
    const char* check;        // check month
    const char* flags;        // SYORIFLG of 2009/00, 04, 05, 06, 07 ("-" = no rows at all)
    const char* flagsH;       // SYORIFLGH likewise
    const char* caller;
    int result;
    QStringList months;       // months[1..] up to the first empty entry
  };
  const QString sub = QStringLiteral("prtSoukanjoHojoMotocho");
  const Case cases[] = {
      {"stale months up to toYM", "2009/06", "10101", "11111", "", 1, {"2009/04", "2009/06"}},
      {"stale opening month first", "2009/06", "01110", "11111", "", 1, {"2009/00"}},
      {"none stale, another check month", "2009/05", "11111", "11111", "", 1,
       {"2009/00", "2009/04", "2009/05", "2009/06"}},
      {"none stale, same check month", "2009/06", "11110", "00000", "", 0, {}},
      {"sub-ledger marker", "2009/06", "11111", "11101", "prtSoukanjoHojoMotocho", 0, {"没有处理"}},
      {"sub-ledger, nothing left", "2009/06", "11111", "11110", "prtSoukanjoHojoMotocho", 0, {}},
      {"no rows", "2009/00", "-", "-", "", 1, {}},
  };
  const QStringList keys = {"2009/00", "2009/04", "2009/05", "2009/06", "2009/07"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    conn().exec("DELETE FROM T_TUKISIME");
    conn().exec("DELETE FROM T_TUKISIMECHECK WHERE CID = '51'");
    conn().exec("INSERT INTO T_TUKISIMECHECK VALUES ('51', ?)", {QString(c.check)});
    // "-" leaves T_TUKISIME empty for the no-rows case.
    if (QString(c.flags) != "-") {
      for (int i = 0; i < keys.size(); ++i)
        conn().exec("INSERT INTO T_TUKISIME VALUES ('51', ?, ?, ?, '2009/07/01')",
                    {keys[i], QString(c.flags[i]), QString(c.flagsH[i])});
    }
    QStringList months;
    const auto subTotals = QString(c.caller) == "prtSoukanjoHojoMotocho" ? SubAccountTotals::Complete : SubAccountTotals::Leave;
    // Seeded with -1 so that a value the call never writes shows up.
    int due = -1;
    ASSERT_TRUE(Record(msum_check_tukisime(quilbo::Run().CurrentCID, "2009/04", "2009/06", months, due, subTotals)));
    EXPECT_EQ(due, c.result);
    // Entry 0 stays empty; the listed months start at index 1 and end at the first empty entry.
    ASSERT_GE(months.size(), 14);
    QStringList listed;
    for (int i = 1; i < months.size() && !months[i].isEmpty(); ++i) listed << months[i];
    EXPECT_EQ(listed, c.months);
    EXPECT_TRUE(months[0].isEmpty());
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MonthClosing, ASwitchOfTheSetEmptiesTheLedgerPrintLines) {
  // The print lines carry no set id; the ledger-line list reads them.
  ASSERT_TRUE(WriteCompanyTable(CompanyRow("51", "1", "2009/04/01", "2010/03/31", "3"), "T_COMP_MAIN"));
  ASSERT_TRUE(WriteCompanyTable(CompanyRow("52", "0", "2009/01/01", "2009/12/31", "1"), "T_COMP_MAIN"));
  // The first reset makes 51 the current set before the print lines are filled, so the next reset
  // repeats the same set.
  ASSERT_TRUE(ResetCompanyData(quilbo::Run().CurrentCID));
  auto fill = [&] {
    conn().exec("INSERT INTO T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO) VALUES ('004', '09.05.01', '12', '001')");
    conn().exec(
        "INSERT INTO T_SKANSUBMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO) VALUES ('00901', '09.05.01', '12', '001')");
  };
  // The print-line rows of both tables together.
  auto lines = [&] { return count("SELECT (SELECT COUNT(*) FROM T_SKANMT_OUT) + (SELECT COUNT(*) FROM T_SKANSUBMT_OUT)"); };
  fill();
  // The same set again (a changed books record): the last build stays.
  ASSERT_TRUE(ResetCompanyData(quilbo::Run().CurrentCID));
  EXPECT_EQ(lines(), 2);
  quilbo::Run().CurrentCID = "52";
  // Switching to set 52 empties both tables.
  ASSERT_TRUE(ResetCompanyData(quilbo::Run().CurrentCID));
  EXPECT_EQ(lines(), 0);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MonthClosing, ResetFollowsTheCurrentSetsRecord) {
  ASSERT_TRUE(WriteCompanyTable(CompanyRow("51", "1", "2009/04/01", "2010/03/31", "3"), "T_COMP_MAIN"));
  ASSERT_TRUE(WriteCompanyTable(CompanyRow("52", "0", "2009/01/01", "2009/12/31", "1"), "T_COMP_MAIN"));
  // The label is the run state's, taken from the copy after the commit.
  auto label = [] {
    TakeRunStateFromBooks();
    return quilbo::Run().PeriodLabel;
  };
  // The reset itself leaves PeriodLabel empty; the label appears only when TakeRunStateFromBooks
  // copies it in.
  ASSERT_TRUE(ResetCompanyData(quilbo::Run().CurrentCID));
  EXPECT_TRUE(quilbo::Run().PeriodLabel.isEmpty());
  EXPECT_EQ(label(), "第 3 期");
  // WK_COMPANY holds only the current set's record. Twelve months and thirteen closing rows, the
  // opening row included, are built from its year.
  EXPECT_EQ(column("SELECT CID FROM WK_COMPANY"), QStringList({"51"}));
  EXPECT_EQ(dayInput().size(), 12);
  EXPECT_EQ(tukisime().size(), 13);

  quilbo::Run().CurrentCID = "52";
  ASSERT_TRUE(ResetCompanyData(quilbo::Run().CurrentCID));
  // Set 52's record, with "0" in column 15, is labelled by the year of its opening date.
  EXPECT_EQ(label(), "2009年度");
  EXPECT_EQ(column("SELECT CID || KISYU FROM WK_COMPANY"), QStringList({"522009/01/01"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_DAY_INPUT WHERE CID = '52'"), 12);
  EXPECT_EQ(conn().scalar("SELECT DATEYM FROM T_TUKISIMECHECK WHERE CID = '52'").toString(), "2009/00");

  // A set without a record: nothing but the emptied copy changes, and the
  // label taken from it is empty.
  quilbo::Run().CurrentCID = "53";
  // Set 53 has no record, yet the reset still succeeds. It empties WK_COMPANY and writes no
  // closing rows, and PeriodLabel keeps set 52's label until it is taken again.
  ASSERT_TRUE(ResetCompanyData(quilbo::Run().CurrentCID));
  EXPECT_EQ(quilbo::Run().PeriodLabel, "2009年度");
  EXPECT_EQ(label(), "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM WK_COMPANY"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '53'"), 0);
  EXPECT_TRUE(errors.isEmpty());
}
