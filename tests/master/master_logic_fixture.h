/*
 * Gives each test a new test database and a run state for set "02". Today is fixed at 2024-05-20,
 * and the company period is set to 2024/01/01–2024/12/31 and copied into WK_COMPANY. The working
 * chart T_KANJO and the set's T_KISYUZAN are rebuilt from MT_KANJO, and month-closing rows are
 * built for 2024/01–2024/12 with every flag at '1'. Tests then seed balances and sub-accounts
 * through the helpers, read results with the query helpers, and make a table's statements fail
 * with a trigger. TearDown clears the fixed date and drops the database.
 */
#pragma once
// A fresh database whose current set "02" has its period set (2024) and its
// working chart built from the shipped master chart, with the month-closing
// rows in place; no widget (the screen tests add theirs in master_fixture.h).
#include <gtest/gtest.h>

#include <memory>

#include "fixtures/test_database.h"
#include "ledger/month_closing.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/money.h"

namespace quilbo::mastertest {

// Dereferences the parse result without a check, so it is only for literals that parse; amounts
// are held as raw integers ten thousand times the value, e.g. M("5") is stored as 50000.
inline Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

class MasterDatabaseTest : public ::testing::Test {
 protected:
  static constexpr const char* kCid = "02";

  void SetUp() override {
    // The run state is reset before anything else, so values set by an earlier test (such as a
    // CurrentCID of "03") do not carry over.
    quilbo::Run() = RunState{};
    Clock::setToday(QDate(2024, 5, 20));
    // The database is made before AppFolder is set, because AppFolder takes its folder.
    db_ = std::make_unique<testing::TestDatabase>();
    quilbo::Run().CurrentCID = kCid;
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().PeriodLabel = QStringLiteral("第 1 期");
    quilbo::Run().NowYearLoaded = true;
    db::Connection& c = conn();
    c.exec("UPDATE T_COMP_MAIN SET KISYU = '2024/01/01', KIMATU = '2024/12/31', KISYUM = '2024/01', "
           "PKISYU = '2024年01月01日', PKIMATU = '2024年12月31日', SIINLDAY = '2025/03/31' WHERE CID = ?",
           {kCid});
    c.exec("DELETE FROM WK_COMPANY");
    c.exec("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?", {kCid});
    // One column list serves both the INSERT and the SELECT, so T_KANJO receives MT_KANJO column
    // for column.
    const QString cols = "KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, BUMONSET, "
                         "HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, "
                         "TYUBUN, SYOBUN, JUN, KISYUMKBN";
    c.exec("DELETE FROM T_KANJO");
    c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(cols));
    c.exec("DELETE FROM T_KISYUZAN WHERE CID = ?", {kCid});
    // Every account of the set's copy starts with RATE 0; the tests count rows with RATE <> 0 to
    // see whether a leave stored a rate.
    c.exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, "
           "KISYUMKBN, RATE) SELECT ?, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, KISYUMKBN, 0 "
           "FROM MT_KANJO",
           {kCid});
    // A fatal failure here ends SetUp; derived fixtures check HasFatalFailure before adding their
    // own rows.
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/01", "2024/12"));
    // Every month's totals current, so a change marking one stale shows.
    c.exec("UPDATE T_TUKISIME SET SYORIFLG = '1', SYORIFLGH = '1'");
  }

  void TearDown() override {
    Clock::setToday(QDate());
    db_.reset();
  }

  db::Connection& conn() { return db::DbConnection(); }
  void Exec(const QString& sql, const QVariantList& params = {}) { conn().exec(sql, params); }
  QVariant Scalar(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params); }
  QString Text(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toString(); }
  qint64 Count(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toLongLong(); }
  Money Amount(const QString& sql, const QVariantList& params = {}) {
    // The column is read as the raw integer, e.g. 50000 comes back as 5.
    return Money::fromRaw(Scalar(sql, params).toLongLong());
  }
  // Returns the first column of every row as text, in the query's order; no rows give an empty
  // list.
  QStringList Column(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    db::Reader r = conn().read(sql, params);
    while (r.next()) out << r.text(0);
    return out;
  }
  // The opening balance of an account in the working chart and in the set's copy.
  void SetOpening(const QString& kocode, const char* amount) {
    // Both tables get the same amount, which is what the screen test's Stored check expects.
    Exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {db::Bind(M(amount)), kocode});
    Exec("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?", {db::Bind(M(amount)), kCid, kocode});
  }
  void AddSubAccount(const QString& owner, const QString& hokocode, const QString& name, const char* amount) {
    // HOCODE joins the owner's code and the sub code, e.g. "009" and "01" give "00901".
    Exec("INSERT INTO T_HOJOKAMOKU (CID, KANKOCODE, HOKOCODE, HOCODE, HONAME, KISYUZAN) VALUES (?, ?, ?, ?, ?, ?)",
         {kCid, owner, hokocode, owner + hokocode, name, db::Bind(M(amount))});
  }
  // Makes every later statement of that kind on the table fail.
  void BreakTable(const QString& table, const QString& statement = "UPDATE") {
    // The trigger's name is built from the table, so one table can have only one break at a time,
    // and RepairTable must follow before breaking it again. RAISE(ABORT) makes the statement fail
    // with "<table> 损坏", which reaches result texts, e.g. "T_KISYUZAN 损坏 (19)(cmdClear_Click)".
    Exec(QStringLiteral("CREATE TRIGGER break_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, '%1 损坏'); END")
             .arg(table, statement));
  }
  void RepairTable(const QString& table) { Exec(QStringLiteral("DROP TRIGGER break_%1").arg(table)); }
  // The opening month's flags: account totals, sub-account totals.
  QString OpeningFlags() {
    // DATEYM '2024/00' is the opening month's row; "11" means both totals are current and "00"
    // means both are marked stale.
    return Text("SELECT SYORIFLG || SYORIFLGH FROM T_TUKISIME WHERE CID = ? AND DATEYM = '2024/00'", {kCid});
  }

  std::unique_ptr<testing::TestDatabase> db_;
};

}  // namespace quilbo::mastertest
