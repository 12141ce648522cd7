#pragma once
// The books fixture's year (2009/04 - 2010/03 of set 51) ready for its
// year-end: its books record, opening balance rows, vouchers for every line,
// two vouchers of the next year and an annual vector of the year before.
#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include "fixtures/result_texts.h"
#include "ledger/books_fixture.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "maintenance/year_end.h"
#include "maintenance/year_end_internal.h"
#include "platform/core/run_state.h"

namespace quilbo::testing {

inline const maintenance::FiscalYear kClosed{"2009/04/01", "2010/03/31"};
inline const QString kSetName = QStringLiteral("年底测试");

// The closed year's books record of set 51, stored and copied to its work
// table, and an opening balance row for every account.
inline void StoreClosedYearsBooksRecord(db::Connection& c) {
  QStringList books;
  for (int i = 0; i < 27; ++i) books << QString();
  books[0] = "51";
  books[1] = kSetName;
  books[13] = kClosed.startDate;
  books[14] = kClosed.endDate;
  books[15] = "1";
  books[18] = "1";
  books[21] = "2009/04";
  books[24] = kClosed.endDate;
  ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(books), "T_COMP_MAIN"));
  ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(books), "WK_COMPANY"));
  c.exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KISYUZAN, SIYOU, RATE) "
         "SELECT '51', KOCODE, KMCODE, KISYUZAN, SIYOU, 7 FROM T_KANJO");
}

// The books fixture's year (2009/04 - 2010/03 of set 51) with its books
// record, opening balance rows, vouchers for every line, two vouchers of the
// next year and an annual vector of the year before.
class YearEnd : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    StoreClosedYearsBooksRecord(conn());
    // The next year's days, entered before the year-end.
    AddLine({"2010/04/02", "004", "", "201", "", M("55")});
    AddLine({"2010/04/03", "250", "", "004", "", M("5")});
    conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN) "
                "SELECT DISTINCT CID, DENCODE, DENCODE, SIDAY, '1' FROM T_SI_MEISAI");
    conn().exec("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM) VALUES ('51', '004', '2010/03'), ('51', '004', '2010/04')");
    conn().exec("INSERT INTO P_KESANSYO (CID, KIN1, DATEYMD) VALUES ('51', 999, '2009/03/31')");
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, kStart, kEnd));
  }
  // Closing balance of an account (or pair) at the closed year's end,
  // recomputed from the fixture's own lines.
  Money closing(const QString& code, const QString& sub = {}) const {
    auto [d, c] = cumulativeOf(code, kEnd, sub);
    return QString(chartRow(code).side) == "0" ? d - c : c - d;
  }

  // Every row of every table of ours, as text, table by table.
  QMap<QString, QStringList> Dump() { return DumpAllTables(conn()); }
  // The tables that differ from an earlier dump, with their row counts.
  QStringList Changed(const QMap<QString, QStringList>& before) {
    QStringList out;
    const auto now = Dump();
    for (auto it = now.begin(); it != now.end(); ++it)
      if (before.value(it.key()) != it.value())
        out << QStringLiteral("%1 %2->%3").arg(it.key()).arg(before.value(it.key()).size()).arg(it.value().size());
    return out;
  }
  QStringList SetRowsOf(const QString& table, const QString& order) {
    const schema::Table& t = schema::Require(table);
    QStringList cols = t.columnNames();
    return column(QStringLiteral("SELECT %1 FROM %2 WHERE CID = '51' ORDER BY %3")
                      .arg(cols.join(" || '|' || "), table, order));
  }
  Money opening(const QString& code) {
    return Money::fromRaw(conn().scalar("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?", {code}).toLongLong());
  }
  Money subOpening(const QString& owner, const QString& sub) {
    return Money::fromRaw(conn()
                              .scalar("SELECT KISYUZAN FROM T_HOJOKAMOKU WHERE CID = '51' AND KANKOCODE = ? AND HOKOCODE = ?",
                                      {owner, sub})
                              .toLongLong());
  }
  // The switch as the screen runs it: the current year into the Temp folder
  // first.
  bool SwitchIn() {
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Temp;
    r.appFolder = quilbo::Run().AppFolder;
    r.setName = kSetName;
    r.rows = maintenance::BackupRows::CurrentYear;
    r.showNotice = false;
    return Shown(maintenance::DataBackUp(quilbo::Run().CurrentCID, r)) &&
           Shown(maintenance::SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID));
  }
  // Where the switch keeps the current year.
  static QString CurrentYearCopy() { return maintenance::CurrentYearFolder(quilbo::Run().AppFolder, "51"); }
  void Inject(const QString& when, const QString& table) {
    conn().exec(QStringLiteral("CREATE TRIGGER injected %1 ON %2 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                    .arg(when, table));
  }

  // Notes the boxes a result carries in boxes, in the order its screen
  // shows them; true when it succeeded.
  bool Shown(const Result& r) {
    boxes << ResultTexts(r);
    return r.ok();
  }

  QStringList boxes;
};

}  // namespace quilbo::testing
