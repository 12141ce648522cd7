// Monthly totals benchmark: a full msum_main rebuild (every month stale)
// against the plain SQL it rests on, the two GROUP BY scans of the journal
// lines by account and month, through the same connection. Prints both
// times and their ratio for a year of 10,000 and of 100,000 lines, and
// whether the rebuild stays within 3x the scans and grows linearly. Beside
// them, the rebuild against the physical limit: an ordered read of the same
// lines with SQLite's C API on the same file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "ledger/database_file.h"
#include "ledger/month_closing.h"
#include "ledger/monthly_totals.h"
#include "ledger/row_writers.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

using namespace quilbo;

namespace {

// Set code used for the sub-accounts and journal lines written here; main also makes it the
// current set, which the month-closing calls read back through Run().CurrentCID.
const QString kSet = QStringLiteral("51");
const QString kStart = QStringLiteral("2009/04");
const QString kEnd = QStringLiteral("2010/03");

// One chart row: side and to are written unchanged into row slots 5 and 6, and to names the
// summary account it rolls into.
struct Account {
  QString code;
  QString kind;  // "0" posting, "1" summary
  QString side;
  QString to;
  int subAccounts = 0;
};

// About 60 posting accounts under a two-level roll-up, some with sub-accounts.
std::vector<Account> Chart() {
  std::vector<Account> chart;
  // Appends every code from..to, zero-padded to three digits, as a posting account; e.g.
  // posting(10, 11, "0", "100", 5) adds "010" and "011", each with five sub-accounts. The calls
  // below add 60 posting accounts in all.
  auto posting = [&](int from, int to, const char* side, const char* parent, int subs = 0) {
    for (int c = from; c <= to; ++c)
      chart.push_back({QStringLiteral("%1").arg(c, 3, 10, QLatin1Char('0')), "0", side, parent, subs});
  };
  posting(4, 4, "0", "100");
  posting(10, 11, "0", "100", 5);
  posting(12, 19, "0", "100");
  posting(20, 28, "0", "101");
  posting(120, 120, "1", "150", 5);
  posting(121, 131, "1", "150");
  posting(160, 160, "1", "175");
  posting(171, 171, "1", "175");
  posting(201, 212, "1", "300");
  posting(250, 251, "0", "310", 5);
  posting(252, 263, "0", "310");
  // Summary accounts, each naming its parent, so postings roll up in steps, e.g. 010 into 100, 100
  // into 110, 110 into 113.
  for (const auto& [code, side, parent] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"100", "0", "110"}, {"101", "0", "110"}, {"110", "0", "113"}, {"113", "0", "001"},
           {"150", "1", "176"}, {"175", "1", "176"}, {"176", "1", "002"}, {"300", "1", "003"},
           {"310", "0", "003"}, {"348", "1", "003"}, {"353", "1", "003"}})
    chart.push_back({code, "1", side, parent});
  return chart;
}

// Clears the chart, sub-accounts, lines and both monthly totals tables, then rewrites them inside
// one transaction, so each size starts from the same empty state.
void BuildSet(int lineCount) {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  c.exec(QStringLiteral("DELETE FROM T_KANJO"));
  c.exec(QStringLiteral("DELETE FROM T_HOJOKAMOKU"));
  c.exec(QStringLiteral("DELETE FROM T_SI_MEISAI"));
  c.exec(QStringLiteral("DELETE FROM T_TUKIKAN"));
  c.exec(QStringLiteral("DELETE FROM T_TUKIHOJO"));
  const auto chart = Chart();
  std::vector<const Account*> postings;
  for (const auto& a : chart) {
    QStringList v;
    // The row writer takes 24 positional values; only slots 0, 1, 3, 4, 5, 6, 12 and 17 are
    // filled, the rest stay empty.
    for (int i = 0; i < 24; ++i) v << QString();
    v[0] = v[1] = a.code;
    v[3] = QStringLiteral("科目") + a.code;
    v[4] = a.kind;
    v[5] = a.side;
    v[6] = a.to;
    v[12] = QStringLiteral("Y");
    // Compared as text, which matches numeric order because codes are three padded digits: posting
    // "160" gets 1000, posting "201" and summary "100" get 0.
    v[17] = a.kind == u"0" && a.code < u"177" ? QStringLiteral("1000") : QStringLiteral("0");
    if (!ledger::WriteKanjoTable(ledger::RowValues(v), QStringLiteral("T_KANJO"))) qFatal("chart");
    // Sub-account codes come out as "01".."05" for five sub-accounts.
    for (int s = 1; s <= a.subAccounts; ++s)
      if (!ledger::WriteHojoKamokuTable(ledger::RowValues({kSet, a.code, QStringLiteral("0%1").arg(s),
                                                           QString::number(s), QStringLiteral("辅助"), "200"}),
                                        QStringLiteral("T_HOJOKAMOKU")))
        qFatal("sub-accounts");
    // Pointers into chart stay valid because chart is const and never resized while they are used.
    if (a.kind == u"0") postings.push_back(&a);
  }

  // Lines spread evenly over the days of the year, between random accounts.
  std::vector<int> subAccounts;
  // Built in the same order as postings, so the generator's kr and ks indices select from postings
  // and the matching sub-account counts.
  for (const Account* a : postings) subAccounts.push_back(a->subAccounts);
  bench::JournalLineBatch batch(c);
  bench::GenerateJournalLines(lineCount, QDate(2009, 4, 1), QDate(2010, 3, 31), subAccounts,
                              [&](const bench::GeneratedLine& l) {
                                bench::AddJournalLine(batch, kSet, l.day + 1, l.index % 1000, l.date,
                                                      postings[l.kr]->code, l.krHo, postings[l.ks]->code, l.ksHo,
                                                      l.amount);
                              });
  // Flushes the rows still batched before the commit, so they land in the same transaction.
  batch.flush();
  t.commit();
}


// The full rebuild, every month stale, as the sub-ledger asks for it.
double TimeRebuild() {
  // Marks every month stale before the timer starts, so only msum_main is measured.
  if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd)) qFatal("month closing");
  QElapsedTimer timer;
  timer.start();
  if (!ledger::msum_main(kSet, kStart, kEnd, ledger::SubAccountTotals::Complete)) qFatal("msum_main failed");
  return timer.nsecsElapsed() / 1e6;
}

double TimeScans() {
  db::Connection& c = db::DbConnection();
  QElapsedTimer timer;
  timer.start();
  qint64 groups = 0;
  // Two passes, one over the debit (KR) and one over the credit (KS) columns, each summed by
  // account and month.
  for (const char* side : {"KR", "KS"}) {
    db::Reader r = c.read(QStringLiteral("SELECT %1KOCODE, DATEYM, SUM(%1KIN) FROM T_SI_MEISAI WHERE CID = ? "
                                         "GROUP BY %1KOCODE, DATEYM")
                              .arg(QLatin1String(side)),
                          {kSet});
    while (r.next()) groups += r.integer(2) != 0;
  }
  // The time is taken before the check, so the check is not measured.
  const double ms = timer.nsecsElapsed() / 1e6;
  if (groups == 0) qFatal("no groups");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  Run().CurrentCID = kSet;

  const int rounds = bench::Rounds();
  std::printf("%10s %14s %14s %8s %10s %8s\n", "lines", "rebuild ms", "scans ms", "ratio", "raw ms", "vs raw");
  const QString file = db::DbConnection().databasePath();
  const QString linesInOrder = QStringLiteral(
      "SELECT DENCODE, DENMENO, SIDAY, KRKOCODE, KSKOCODE, KRKIN, KSKIN FROM T_SI_MEISAI WHERE CID = ? "
      "ORDER BY SIDAY, DENCODE, DENMENO");
  // Index 0 holds the 10,000-line figures, index 1 the 100,000-line figures.
  double rebuild[2] = {0, 0}, ratio[2] = {0, 0};
  const int sizes[2] = {10000, 100000};
  for (int s = 0; s < 2; ++s) {
    BuildSet(sizes[s]);
    // Untimed runs that fill the caches before the measured rounds.
    TimeRebuild();  // warm the cache
    TimeScans();
    std::vector<double> r, q, raw;
    for (int i = 0; i < rounds; ++i) {
      r.push_back(TimeRebuild());
      q.push_back(TimeScans());
      raw.push_back(bench::RawRead(file, linesInOrder, {kSet}));
    }
    rebuild[s] = bench::Median(r);
    ratio[s] = rebuild[s] / bench::Median(q);
    std::printf("%10d %14.1f %14.1f %8.2f %10.1f %8.2f\n", sizes[s], rebuild[s], bench::Median(q), ratio[s], bench::Median(raw),
                rebuild[s] / bench::Median(raw));
  }
  // Ten times the lines; purely linear growth gives 10, so the limit of 12 leaves some slack, e.g.
  // 80 ms then 900 ms gives 11.25, met.
  const double growth = rebuild[1] / rebuild[0];
  // The limit checked here is 1.5 for the 100,000-line ratio.
  std::printf("rebuild at 100,000 lines / plain scans: %.2f (target <= 1.5)  %s\n", ratio[1],
              ratio[1] <= 1.5 ? "met" : "MISSED");
  std::printf("rebuild 100,000 lines / rebuild 10,000 lines: %.2f (target <= 12)  %s\n", growth,
              growth <= 12 ? "met" : "MISSED");
  // Exit status 0 only when both the ratio and the growth limits are met.
  return ratio[1] <= 1.5 && growth <= 12 ? 0 : 1;
}
