#include "books/monthly_statement.h"

#include <QStringList>
#include <QVariantList>

#include "books/statement_lines.h"
#include "ledger/monthly_totals.h"
#include "ledger/row_writers.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

namespace quilbo::books {


namespace {

db::Connection& Db() { return db::DbConnection(); }

// How set_data_to_query1 names the lines it writes with summary kind "1".
enum class Decoration {
  Plain,                 // posting accounts
  BracketsBut348And353,  // balance sheet: "【name】", the profit lines plain
  Parentheses,           // balance sheet, a range starting at 348: "(name)"
  Brackets,              // profit and loss: "【name】" on every summary line
};

QString NameExpression(Decoration d) {
  const QString name = QStringLiteral("trim(COALESCE(k.KANNAME, ''))");
  switch (d) {
    case Decoration::Plain: return name;
    case Decoration::Parentheses: return QStringLiteral("'(' || %1 || ')'").arg(name);
    case Decoration::Brackets: return QStringLiteral("'【' || %1 || '】'").arg(name);
    case Decoration::BracketsBut348And353:
      return QStringLiteral("CASE WHEN t.KANKOCODE IN ('348', '353') THEN %1 ELSE '【' || %1 || '】' END").arg(name);
  }
  return name;
}

// set_data_to_query1: the month's lines of the accounts in the code range
// with that summary kind, from their monthly totals, in code order. Returns
// the number of lines written.
int set_data_to_query1(const QString& cid, LineTable table, const QString& first, const QString& last,
                       const QString& kind, Decoration decoration, const QString& ym) {
  try {
    return Db().exec(
        QStringLiteral(
            "INSERT INTO %1 (CID, KOCODE, KMCODE, PCODE1, PCODE2, PCODE3, KAIPAGE, KMNAME, MAEKURI, KRTOTAL, "
            "KSTOTAL, ZAN) "
            "SELECT ?, t.KANKOCODE, trim(COALESCE(k.KMCODE, '')), trim(COALESCE(k.PCODE1, '')), "
            "trim(COALESCE(k.PCODE2, '')), trim(COALESCE(k.PCODE3, '')), trim(COALESCE(k.KAIPAGE, '')), %2, "
            "CASE WHEN k.TAIKBN = '0' THEN (t.KRRUI - t.KRTOTAL) - (t.KSRUI - t.KSTOTAL) "
            "ELSE (t.KSRUI - t.KSTOTAL) - (t.KRRUI - t.KRTOTAL) END, t.KRTOTAL, t.KSTOTAL, "
            "CASE WHEN k.TAIKBN = '0' THEN t.KRRUI - t.KSRUI ELSE t.KSRUI - t.KRRUI END "
            "FROM T_TUKIKAN t JOIN T_KANJO k ON k.KOCODE = t.KANKOCODE "
            "WHERE t.CID = ? AND t.DATEYM = ? AND t.KANKOCODE BETWEEN ? AND ? AND k.SYORIKBN = ? "
            "ORDER BY t.KANKOCODE")
            .arg(TableName(table), NameExpression(decoration)),
        {cid, cid, ym, first, last, kind});
  } catch (const Failure& e) {
    throw e.arisingIn(QStringLiteral("set_data_to_query1"));
  }
}

// set_data_to_query2: a blank line at the position of each listed code the
// chart holds.
void set_data_to_query2(const QString& cid, const QStringList& codes) {
  try {
    QStringList marks;
    QVariantList params{cid};
    for (const QString& code : codes) {
      marks << QStringLiteral("?");
      params << code;
    }
    Db().exec(QStringLiteral("INSERT INTO T_TOTAL_MEISAI (CID, KOCODE, KMCODE, PCODE1, PCODE2, PCODE3, KAIPAGE, "
                             "KMNAME, MAEKURI, KRTOTAL, KSTOTAL, ZAN) "
                             "SELECT ?, KOCODE, '', trim(COALESCE(PCODE1, '')), trim(COALESCE(PCODE2, '')), "
                             "trim(COALESCE(PCODE3, '')), trim(COALESCE(KAIPAGE, '')), '', 0, 0, 0, 0 "
                             "FROM T_KANJO WHERE KOCODE IN (%1) ORDER BY KOCODE")
                  .arg(marks.join(u", ")),
              params);
  } catch (const Failure& e) {
    throw e.arisingIn(QStringLiteral("set_data_to_query2"));
  }
}

void Engine(const QString& cid, const QString& reportName) {
  if (Result r = ksum_main(cid, reportName); !r) throw Failure::reported(std::move(r));
}

void Header(const QString& monthLabel) {
  QStringList values;
  for (int i = 0; i < 9; ++i) values << QString();
  values[5] = monthLabel + QStringLiteral("度");
  if (Result r = ledger::WritePrintKomokuTable(ledger::RowValues(values), QStringLiteral("T_PRINTKOMOKU")); !r)
    throw Failure::reported(std::move(r));
}

// Adds to the balances of a credit-side detail line (348 or 353) and sets
// its month figure from them.
void AddToProfitLine(const QString& code, Money maekuri, Money zan) {
  db::Reader r = Db().read(QStringLiteral("SELECT MAEKURI, ZAN FROM T_TOTAL_MEISAI WHERE KOCODE = ?"), {code});
  if (!r.next()) return;
  maekuri += r.money(0);
  zan += r.money(1);
  Money kr, ks;
  MonthFigureFromBalances(true, maekuri, zan, kr, ks);
  WriteAmounts(LineTable::Detail, code, maekuri, kr, ks, zan);
}

// The detail line 348 of the balance sheet holds the period's profit after
// distributions (that is what the totals keep, and what the balance-sheet
// rule adds into 174 to 176). The line presents the year's profit, so the
// distributions are added back as the profit and loss report's last step
// takes them off: then its 本年利润 and this line agree, and so do both
// undistributed profits 353.
void ProfitBeforeDistributions(const QString& cid, const QString& ym) {
  Money maekuri, zan;
  {
    db::Reader r = Db().read(
        QStringLiteral("SELECT SUM(s.SG * CASE WHEN k.TAIKBN = '0' THEN (t.KRRUI - t.KRTOTAL) - (t.KSRUI - t.KSTOTAL) "
                       "ELSE (t.KSRUI - t.KSTOTAL) - (t.KRRUI - t.KRTOTAL) END), "
                       "SUM(s.SG * CASE WHEN k.TAIKBN = '0' THEN t.KRRUI - t.KSRUI ELSE t.KSRUI - t.KRRUI END) "
                       "FROM (SELECT '351' AS KO, 1 AS SG UNION ALL SELECT '352', 1 UNION ALL SELECT '355', 1 "
                       "UNION ALL SELECT '356', 1 UNION ALL SELECT '349', -1 UNION ALL SELECT '350', -1) s "
                       "JOIN T_TUKIKAN t ON t.KANKOCODE = s.KO AND t.CID = ? AND t.DATEYM = ? "
                       "JOIN T_KANJO k ON k.KOCODE = t.KANKOCODE"),
        {cid, ym});
    if (r.next()) {
      maekuri = r.money(0);
      zan = r.money(1);
    }
  }
  AddToProfitLine(QStringLiteral("348"), maekuri, zan);
}

// The totals keep 353 as the opening undistributed profit and the period's
// profit; a booking to 171 during the year moves 174 to 176 but not 353. The
// line 353 takes it in, as the profit and loss report's 353 does (it reads
// 171 as it stands), so that the two statements show one undistributed
// profit. The opening balance sits under the fiscal year's opening month,
// which for a year starting after January is not the month's calendar year.
void OpeningProfitBookedInYear(const QString& cid, const StatementMonth& m) {
  const QString openYM = dates::OpeningMonth(m.firstYM);
  const Money opening =
      Money::fromRaw(Db().scalar(QStringLiteral("SELECT COALESCE(SUM(t.KSRUI - t.KRRUI), 0) FROM T_TUKIKAN t "
                                                "WHERE t.CID = ? AND t.DATEYM = ? AND t.KANKOCODE = '171'"),
                                 {cid, openYM})
                         .toLongLong());
  Money maekuri, zan;
  {
    db::Reader r = Db().read(QStringLiteral("SELECT MAEKURI, ZAN FROM T_TOTAL_MEISAI WHERE KOCODE = '171'"));
    if (!r.next()) return;
    maekuri = r.money(0) - opening;
    zan = r.money(1) - opening;
  }
  if (maekuri.isZero() && zan.isZero()) return;
  AddToProfitLine(QStringLiteral("353"), maekuri, zan);
}

// The builds return false when a range that must give lines gives none:
// the build then ends with "没有符合条件的数据。".
bool BuildBalanceSheet(const QString& cid, const StatementMonth& m) {
  const QString ym = m.ym;
  const LineTable M = LineTable::Detail, T1 = LineTable::Summary;
  Db().exec(QStringLiteral("DELETE FROM T_TOTAL_MEISAI"));
  if (set_data_to_query1(cid, M, "004", "176", "0", Decoration::Plain, ym) <= 0) return false;
  if (set_data_to_query1(cid, M, "348", "348", "1", Decoration::Parentheses, ym) <= 0) return false;
  if (set_data_to_query1(cid, M, "353", "353", "1", Decoration::BracketsBut348And353, ym) <= 0) return false;
  set_data_to_query2(cid, {"028", "067", "068", "082", "090", "102", "103", "113", "152", "174", "175", "176"});
  Db().exec(QStringLiteral("DELETE FROM T_TOTAL1"));
  if (set_data_to_query1(cid, T1, "004", "176", "1", Decoration::BracketsBut348And353, ym) <= 0) return false;
  Engine(cid, QStringLiteral("借贷对照表"));
  ProfitBeforeDistributions(cid, ym);
  OpeningProfitBookedInYear(cid, m);
  Db().exec(QStringLiteral("UPDATE T_TOTAL_MEISAI SET KAIPAGE = '2', PCODE1 = '1480', PCODE2 = '2171' "
                           "WHERE KOCODE = '353'"));
  Db().exec(QStringLiteral("UPDATE T_TOTAL_MEISAI SET KAIPAGE = '2', PCODE1 = '1480', PCODE2 = '2172' "
                           "WHERE KOCODE = '348'"));
  Db().exec(QStringLiteral("DELETE FROM T_TOTAL_MEISAI WHERE KOCODE = '171'"));
  Header(m.monthLabel);
  return true;
}

bool BuildProfitAndLoss(const QString& cid, const StatementMonth& m) {
  const QString ym = m.ym;
  const LineTable M = LineTable::Detail, T1 = LineTable::Summary;
  Db().exec(QStringLiteral("DELETE FROM T_TOTAL_MEISAI"));
  if (set_data_to_query1(cid, M, "180", "356", "0", Decoration::Plain, ym) <= 0) return false;
  // The profit brought into the year: no line is no reason to stop.
  set_data_to_query1(cid, M, "171", "171", "0", Decoration::Plain, ym);
  set_data_to_query2(cid, {"178", "192", "193", "245", "260", "261", "310", "311", "312", "321", "329", "330", "341",
                           "345", "346", "348", "353"});
  Db().exec(QStringLiteral("DELETE FROM T_TOTAL1"));
  if (set_data_to_query1(cid, T1, "180", "353", "1", Decoration::Brackets, ym) <= 0) return false;
  Engine(cid, QStringLiteral("损益报表"));
  if (Result r = update_data(); !r) throw Failure::reported(std::move(r));
  // The manufacturing lines feed the cost of sales and are not printed.
  for (const LineTable t : {M, T1})
    Db().exec(QStringLiteral("DELETE FROM %1 WHERE KOCODE BETWEEN '195' AND '244'").arg(TableName(t)));
  Db().exec(QStringLiteral("UPDATE T_TOTAL_MEISAI SET KAIPAGE = '3', PCODE1 = '1975' WHERE KOCODE = '171'"));
  Db().exec(QStringLiteral("DELETE FROM T_TOTAL_MEISAI WHERE MAEKURI = 0 AND KRTOTAL = 0 AND KSTOTAL = 0 "
                           "AND ZAN = 0 AND KMNAME <> ''"));
  for (const LineTable t : {M, T1})
    Db().exec(QStringLiteral("DELETE FROM %1 WHERE KOCODE IN ('202', '258')").arg(TableName(t)));
  Header(m.monthLabel);
  return true;
}

}  // namespace

QString ReportName(StatementKind kind) {
  return kind == StatementKind::BalanceSheet ? QStringLiteral("R_TS") : QStringLiteral("R_PS");
}

QString StatementTitle(StatementKind kind) {
  return kind == StatementKind::BalanceSheet ? QStringLiteral("借贷对照表") : QStringLiteral("损益报表");
}

Result BuildMonthlyStatement(const QString& cid, StatementKind kind, const StatementMonth& month,
                             StatementBuild& built) {
  built = StatementBuild::Failed;
  try {
    db::Transaction t(Db());
    if (Result r = ledger::msum_main(cid, month.firstYM, month.ym); !r) {
      built = StatementBuild::TotalsFailed;
      return r;
    }
    const bool lines =
        kind == StatementKind::BalanceSheet ? BuildBalanceSheet(cid, month) : BuildProfitAndLoss(cid, month);
    if (!lines) {
      built = StatementBuild::NoData;
      return Result();
    }
    t.commit();
    built = StatementBuild::Built;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("print_data"));
  }
}

}  // namespace quilbo::books
