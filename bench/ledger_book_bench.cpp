// General-ledger and read benchmark: the general ledger of a whole fiscal
// year for all accounts (PrintSokanjo: totals refresh and T_SKANMT_OUT
// rebuilt in one transaction) against the plain ordered read of the same
// journal lines through the same connection, and both against the physical
// limit: the same ordered read with SQLite's C API on the same file. For a
// year of 10,000 and of 100,000 lines it prints the median times and the
// ratios to the plain read:
//   current   totals already current (a second print of the same ledger)
//   day end   one month stale, as after saving a day
//   stale     every month stale, as after a restore or an import
// and the sub-ledger build (PrintMotokanjo) that follows a general ledger.
// Targets at 100,000 lines: the plain read within 3x the raw read, the
// ledger with current totals within 10x the warm raw read and within 4x the plain
// read.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "books/ledger_book.h"
#include "ledger/database_file.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

using namespace quilbo;

namespace {

const QString kSet = QStringLiteral("51");
const QString kStart = QStringLiteral("2009/04");
const QString kEnd = QStringLiteral("2010/03");

struct Account {
  QString code;
  QString side;
  int subAccounts = 0;
};

// About 60 posting accounts with user codes 101.., some with sub-accounts.
std::vector<Account> Chart() {
  std::vector<Account> chart;
  auto add = [&](int from, int to, const char* side, int subs = 0) {
    for (int c = from; c <= to; ++c)
      chart.push_back({QStringLiteral("%1").arg(c, 3, 10, QLatin1Char('0')), QString::fromLatin1(side), subs});
  };
  add(4, 4, "0");
  add(10, 11, "0", 5);
  add(12, 28, "0");
  add(120, 120, "1", 5);
  add(121, 131, "1");
  add(160, 160, "1");
  add(201, 212, "1");
  add(250, 251, "0", 5);
  add(252, 263, "0");
  return chart;
}

void BuildSet(int lineCount) {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  for (const char* table : {"T_KANJO", "T_HOJOKAMOKU", "T_SIWAKE", "T_SI_MEISAI", "T_TUKIKAN", "T_TUKIHOJO"})
    c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
  const auto chart = Chart();
  for (size_t i = 0; i < chart.size(); ++i) {
    const Account& a = chart[i];
    QStringList v;
    for (int k = 0; k < 24; ++k) v << QString();
    v[0] = a.code;
    v[1] = QString::number(101 + static_cast<int>(i));
    v[3] = QStringLiteral("科目") + a.code;
    v[4] = QStringLiteral("0");
    v[5] = a.side;
    v[12] = QStringLiteral("Y");
    v[17] = a.code < u"177" ? QStringLiteral("1000") : QStringLiteral("0");
    if (!ledger::WriteKanjoTable(ledger::RowValues(v), QStringLiteral("T_KANJO"))) qFatal("chart");
    for (int s = 1; s <= a.subAccounts; ++s)
      if (!ledger::WriteHojoKamokuTable(ledger::RowValues({kSet, a.code, QStringLiteral("0%1").arg(s),
                                                           QString::number(s), QStringLiteral("辅助%1").arg(s), "200"}),
                                        QStringLiteral("T_HOJOKAMOKU")))
        qFatal("sub-accounts");
  }

  // One day voucher per day; the lines spread evenly over the days.
  const QDate first(2009, 4, 1), last(2010, 3, 31);
  const int days = first.daysTo(last) + 1;
  for (int d = 0; d < days; ++d) {
    const QString den = QStringLiteral("%1").arg(d + 1, 5, 10, QLatin1Char('0'));
    const QString day = dates::ToText(first.addDays(d));
    if (!ledger::WriteSiwakeTable(ledger::RowValues({kSet, den, den, day, day, "1", "0", "0", "0"}),
                                  QStringLiteral("T_SIWAKE")))
      qFatal("vouchers");
  }
  std::vector<int> subAccounts;
  for (const Account& a : chart) subAccounts.push_back(a.subAccounts);
  bench::JournalLineBatch batch(c);
  bench::GenerateJournalLines(lineCount, first, last, subAccounts, [&](const bench::GeneratedLine& l) {
    batch.addTransfer(QStringLiteral("%1").arg(l.day + 1, 5, 10, QLatin1Char('0')),
                      QStringLiteral("%1").arg(l.lineOfDay, 3, 10, QLatin1Char('0')), kSet, dates::ToText(l.date),
                      chart[l.kr].code, l.krHo, chart[l.ks].code, l.ksHo, db::Bind(l.amount),
                      QStringLiteral("摘要%1").arg(l.index % 97));
  });
  batch.flush();
  t.commit();
}


const books::LedgerRange kYear{kStart, kStart, kEnd, QStringLiteral("0"), QStringLiteral("999")};

void Ledger() {
  books::LedgerBuild built = books::LedgerBuild::Failed;
  if (!books::LedgerBook(kSet, kYear).buildGeneralLedger(built) || built != books::LedgerBuild::Built)
    qFatal("ledger failed");
}

// The lines of the year in ledger order, every column the ledger uses.
const QString kLinesInOrder = QStringLiteral(
    "SELECT DENCODE, DENMENO, SIDAY, KRKOCODE, KSKOCODE, KRAICODE, KRAIHOCODE, KSAICODE, "
    "KSAIHOCODE, KRKIN, KRTKIN, KSKIN, KSTKIN, TEKIYO FROM T_SI_MEISAI "
    "WHERE CID = ? AND DATEYM BETWEEN ? AND ? ORDER BY SIDAY, DENCODE, DENMENO");

// The lines read through the connection, every cell read.
void PlainRead() {
  db::Reader r = db::DbConnection().read(kLinesInOrder, {kSet, kStart, kEnd});
  qint64 n = 0;
  while (r.next()) {
    for (int i = 0; i < 14; ++i) n += r.value(i).isValid();
  }
  if (n == 0) qFatal("no lines");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  Run().CurrentCID = kSet;

  const int rounds = bench::Rounds();
  std::printf("%8s %8s %10s %12s %12s %12s %12s %8s %8s %8s\n", "lines", "raw ms", "read ms", "current ms",
              "day end ms", "stale ms", "sub-led ms", "current", "day end", "stale");
  const QString file = db::DbConnection().databasePath();
  auto rawRead = [&] { return bench::RawRead(file, kLinesInOrder, {kSet, kStart, kEnd}); };
  double readRaw = 0, ledgerRaw = 0, ledgerRead = 0;
  for (int lines : {10000, 100000}) {
    BuildSet(lines);
    if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd)) qFatal("month closing");
    Ledger();  // totals current, caches warm
    PlainRead();
    rawRead();
    std::vector<double> raw, read, current, dayEnd, stale, sub;
    for (int i = 0; i < rounds; ++i) {
      raw.push_back(rawRead());
      read.push_back(bench::TimeMs(PlainRead));
      current.push_back(bench::TimeMs(Ledger));
      sub.push_back(bench::TimeMs([] {
        if (!books::LedgerBook(kSet, kYear).buildSubLedger()) qFatal("sub-ledger failed");
      }));
      if (!ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, QStringLiteral("Kanjo"), QStringLiteral("0"),
                                    QStringLiteral("2009/09"), QStringLiteral("2009/09")))
        qFatal("month closing");
      dayEnd.push_back(bench::TimeMs(Ledger));
      if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd)) qFatal("month closing");
      stale.push_back(bench::TimeMs(Ledger));
    }
    const double r = bench::Median(read);
    std::printf("%8d %8.1f %10.1f %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f %8.2f\n", lines, bench::Median(raw), r, bench::Median(current),
                bench::Median(dayEnd), bench::Median(stale), bench::Median(sub), bench::Median(current) / r, bench::Median(dayEnd) / r,
                bench::Median(stale) / r);
    qint64 generalRows = 0, subRows = 0;
    if (!books::WorkTableRows(QStringLiteral("T_SKANMT_OUT"), generalRows, QStringLiteral("print_data")) ||
        !books::WorkTableRows(QStringLiteral("T_SKANSUBMT_OUT"), subRows, QStringLiteral("print_data")))
      qFatal("row count failed");
    std::printf("%8s rows written: %lld general ledger, %lld sub-ledger\n", "", static_cast<long long>(generalRows),
                static_cast<long long>(subRows));
    std::printf("%8s against the raw read: plain read %.2f, current %.2f, day end %.2f, stale %.2f, sub-ledger %.2f\n",
                "", r / bench::Median(raw), bench::Median(current) / bench::Median(raw), bench::Median(dayEnd) / bench::Median(raw),
                bench::Median(stale) / bench::Median(raw), bench::Median(sub) / bench::Median(raw));
    if (lines == 100000) {
      readRaw = r / bench::Median(raw);
      ledgerRaw = bench::Median(current) / bench::Median(raw);
      ledgerRead = bench::Median(current) / r;
    }
  }
  bool met = bench::Target("plain read at 100,000 lines / raw read", readRaw, 3);
  met = bench::Target("general ledger at 100,000 lines / raw read", ledgerRaw, 10) && met;
  met = bench::Target("general ledger at 100,000 lines / plain read", ledgerRead, 4) && met;
  return met ? 0 : 1;
}
