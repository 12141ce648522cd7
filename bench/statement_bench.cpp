// Monthly statements benchmark: the balance sheet and the profit and loss
// report of the fiscal year's last month (totals refresh, both work tables
// rebuilt, the line engine, in one transaction) against the full rebuild of
// the totals from the journal lines at the same size (msum_main with every
// month stale). On the shipped chart, for a year of 10,000 and of 100,000
// lines, it prints the median times and their ratios:
//   current   totals already current: the statements read totals only
//   stale     one day changed, so one month is stale
// Targets: current <= 0.05x and stale <= 0.5x the full rebuild, each
// statement at each size. With current totals the statement's own work is a
// few milliseconds; most of what remains is its commit (the file's sync),
// which a machine busy with other disk work makes slower.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "books/monthly_statement.h"
#include "ledger/month_closing.h"
#include "ledger/monthly_totals.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

using namespace quilbo;
using bench::Median;

namespace {

const QString kSet = QStringLiteral("51");
const QString kStart = QStringLiteral("2009/04");
const QString kEnd = QStringLiteral("2010/03");

// The shipped chart as the set's working chart, opening balances on a few
// balance-sheet accounts, and lines between random bookable accounts.
void BuildSet(int lineCount) {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  for (const char* table : {"T_KANJO", "T_SI_MEISAI", "T_TUKIKAN", "T_TUKIHOJO"})
    c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
  c.exec(QStringLiteral(
      "INSERT INTO T_KANJO SELECT KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, "
      "BUMONSET, HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, TYUBUN, "
      "SYOBUN, JUN, KISYUMKBN FROM MT_KANJO"));
  c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 500000000 WHERE KOCODE IN ('004', '009')"));
  c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 1000000000 WHERE KOCODE = '155'"));
  QStringList accounts;
  {
    db::Reader r = c.read(QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE SYORIKBN = '0' AND SIYOU = 'Y' "
                                         "AND trim(KMCODE) <> '' ORDER BY KOCODE"));
    while (r.next()) accounts << r.text(0);
  }
  // The lines name no sub-accounts.
  bench::JournalLineBatch batch(c);
  bench::GenerateJournalLines(
      lineCount, QDate(2009, 4, 1), QDate(2010, 3, 31), std::vector<int>(accounts.size(), 0),
      [&](const bench::GeneratedLine& l) {
        batch.addTransfer(QStringLiteral("%1").arg(l.day + 1, 5, 10, QLatin1Char('0')),
                          QStringLiteral("%1").arg(l.lineOfDay, 3, 10, QLatin1Char('0')), kSet, dates::ToText(l.date),
                          accounts[l.kr], l.krHo, accounts[l.ks], l.ksHo, db::Bind(l.amount),
                          QStringLiteral("摘要%1").arg(l.index % 97));
      });
  batch.flush();
  t.commit();
}

void FullRebuild() {
  if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd)) qFatal("month closing");
  db::Transaction t;
  if (!ledger::msum_main(kSet, kStart, kEnd)) qFatal("totals failed");
  t.commit();
}

void Statement(books::StatementKind kind) {
  const books::StatementMonth month{kStart, kEnd, QStringLiteral("2010年3月")};
  books::StatementBuild built = books::StatementBuild::Failed;
  if (!books::BuildMonthlyStatement(kSet, kind, month, built) || built != books::StatementBuild::Built)
    qFatal("statement failed");
}

// A changed day marks its month stale.
void StaleMonth() {
  if (!ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, QStringLiteral("Kanjo"), QStringLiteral("0"),
                                QStringLiteral("2009/09"), QStringLiteral("2009/09")))
    qFatal("month closing");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  Run().CurrentCID = kSet;

  const int rounds = 9;
  bool met = true;
  std::printf("%8s %-16s %12s %12s %12s %10s %10s\n", "lines", "statement", "rebuild ms", "current ms", "stale ms",
              "current", "stale");
  for (int lines : {10000, 100000}) {
    BuildSet(lines);
    FullRebuild();
    for (const books::StatementKind kind : {books::StatementKind::BalanceSheet, books::StatementKind::ProfitAndLoss}) {
      Statement(kind);  // caches warm
      std::vector<double> rebuild, current, stale;
      for (int i = 0; i < rounds; ++i) {
        rebuild.push_back(bench::TimeMs(FullRebuild));
        current.push_back(bench::TimeMs([kind] { Statement(kind); }));
        StaleMonth();
        stale.push_back(bench::TimeMs([kind] { Statement(kind); }));
      }
      const double r = Median(rebuild), cur = Median(current) / r, st = Median(stale) / r;
      const bool ok = cur <= 0.05 && st <= 0.5;
      met = met && ok;
      std::printf("%8d %-16s %12.1f %12.1f %12.1f %10.3f %10.3f  %s\n", lines,
                  kind == books::StatementKind::BalanceSheet ? "balance sheet" : "profit and loss", r,
                  Median(current), Median(stale), cur, st, ok ? "met" : "MISSED");
    }
  }
  std::printf("statements / full totals rebuild: current <= 0.05, one stale month <= 0.5  %s\n",
              met ? "met" : "MISSED");
  return met ? 0 : 1;
}
