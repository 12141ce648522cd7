// Year-end benchmark: the whole carry-forward of a year of 100,000 journal
// lines (archive, totals, opening balances, deletion, new months,
// renumbering) against the full totals rebuild of the same year, through
// the same connection. Target: the year-end within 3x the rebuild, for a set
// alone in its file. Printed beside it without a target: the same with one
// line of a second set in the file, which makes the year-end move the
// set's rows one by one instead of whole tables.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "ledger/month_closing.h"
#include "ledger/monthly_totals.h"
#include "ledger/row_writers.h"
#include "maintenance/year_end.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

using namespace quilbo;

namespace {

const QString kSet = QStringLiteral("51");
const maintenance::FiscalYear kYear{QStringLiteral("2009/04/01"), QStringLiteral("2010/03/31")};

struct Account {
  QString code, kind, side, to;
};

void BuildSet(int lineCount) {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  std::vector<Account> chart;
  auto posting = [&](int from, int to, const char* side, const char* parent) {
    for (int n = from; n <= to; ++n) chart.push_back({QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), "0", side, parent});
  };
  posting(4, 19, "0", "100");
  posting(120, 131, "1", "150");
  posting(171, 171, "1", "175");
  posting(201, 212, "1", "300");
  posting(250, 263, "0", "310");
  for (const auto& [code, side, parent] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"100", "0", "113"}, {"113", "0", "001"}, {"150", "1", "176"}, {"175", "1", "176"},
           {"176", "1", "002"}, {"300", "1", "003"}, {"310", "0", "003"}, {"348", "1", "003"}, {"353", "1", "003"}})
    chart.push_back({code, "1", side, parent});
  std::vector<const Account*> postings;
  for (const auto& a : chart) {
    QStringList v;
    for (int i = 0; i < 24; ++i) v << QString();
    v[0] = v[1] = a.code;
    v[3] = QStringLiteral("科目") + a.code;
    v[4] = a.kind;
    v[5] = a.side;
    v[6] = a.to;
    v[12] = QStringLiteral("Y");
    if (!ledger::WriteKanjoTable(ledger::RowValues(v), QStringLiteral("T_KANJO"))) qFatal("chart");
    if (a.kind == u"0") postings.push_back(&a);
  }
  c.exec(QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KISYUZAN, SIYOU) "
                        "SELECT ?, KOCODE, KMCODE, 0, 'Y' FROM T_KANJO"),
         {kSet});
  QStringList books;
  for (int i = 0; i < 27; ++i) books << QString();
  books[0] = kSet;
  books[1] = QStringLiteral("测试");
  books[13] = kYear.startDate;
  books[14] = kYear.endDate;
  books[15] = books[18] = QStringLiteral("1");
  for (const char* table : {"T_COMP_MAIN", "WK_COMPANY"})
    if (!ledger::WriteCompanyTable(ledger::RowValues(books), QString::fromLatin1(table))) qFatal("books record");

  // One voucher a day, the lines spread evenly over the year.
  const QDate first(2009, 4, 1), last(2010, 3, 31);
  const int days = first.daysTo(last) + 1;
  for (int d = 0; d < days + 10; ++d)
    c.exec(QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN) VALUES (?, ?, ?, ?, '1')"),
           {kSet, QStringLiteral("%1").arg(d + 1, 5, 10, QLatin1Char('0')), QStringLiteral("%1").arg(d + 1, 5, 10, QLatin1Char('0')),
            dates::ToText(first.addDays(d))});
  bench::JournalLineBatch batch(c);
  // The chart has no sub-accounts.
  const std::vector<int> subAccounts(postings.size(), 0);
  bench::GenerateJournalLines(lineCount, first, last, subAccounts, [&](const bench::GeneratedLine& l) {
    bench::AddJournalLine(batch, kSet, l.day + 1, l.index % 1000, l.date, postings[l.kr]->code, l.krHo,
                          postings[l.ks]->code, l.ksHo, l.amount);
  });
  batch.flush();
  if (!ledger::SetDayInputData(quilbo::Run().CurrentCID, kYear.startYM(), kYear.endYM())) qFatal("months");
  t.commit();
}

// The full rebuild of the year, every month stale, with the sub-accounts.
double TimeRebuild() {
  if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, kYear.startYM(), kYear.endYM())) qFatal("month closing");
  return bench::TimeMs([] {
    if (!ledger::msum_main(kSet, kYear.startYM(), kYear.endYM(), ledger::SubAccountTotals::Complete))
      qFatal("msum_main failed");
  });
}

// One fresh set: the warmed rebuild and the year-end, in ms.
std::pair<double, double> Round(int lines, bool secondSet) {
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  Run().CurrentCID = kSet;
  BuildSet(lines);
  if (secondSet)
    db::DbConnection().exec(QStringLiteral("INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, SIDAY) "
                                           "VALUES ('52', '00001', '001', '2009/04/01')"));
  TimeRebuild();  // warm the cache
  const double rebuild = TimeRebuild();
  // The year-end runs once only (it changes the set), so its pages are
  // warmed as the rebuild's are: the archive copy and the deletion of the
  // lines, rolled back.
  {
    db::Connection& c = db::DbConnection();
    db::Transaction warm(c);
    c.exec(QStringLiteral("INSERT INTO BT_SI_MEISAI SELECT * FROM T_SI_MEISAI WHERE CID = ?"), {kSet});
    c.exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ? AND SIDAY <= ?"), {kSet, kYear.endDate});
  }
  if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, kYear.startYM(), kYear.endYM())) qFatal("month closing");
  const double yearEnd = bench::TimeMs([] {
    if (!maintenance::CarryForward(quilbo::Run().CurrentCID, kYear, Money())) qFatal("year-end failed");
  });
  db::DbConnection().close();
  return {rebuild, yearEnd};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int lines = 100000;
  // The machine may be shared: the median ratio of fresh sets.
  double medians[2] = {0, 0};
  for (const bool secondSet : {false, true}) {
    std::vector<double> ratios;
    std::printf("%s\n", secondSet ? "with a line of a second set in the file" : "the set alone in its file");
    std::printf("%10s %14s %14s %8s\n", "lines", "year-end ms", "rebuild ms", "ratio");
    for (int round = 0; round < bench::Rounds(); ++round) {
      const auto [rebuild, yearEnd] = Round(lines, secondSet);
      ratios.push_back(yearEnd / rebuild);
      std::printf("%10d %14.1f %14.1f %8.2f\n", lines, yearEnd, rebuild, ratios.back());
    }
    medians[secondSet] = bench::Median(ratios);
  }
  std::printf("year-end with a second set in the file / full totals rebuild (median): %.2f (no target)\n", medians[1]);
  return bench::Target("year-end of 100,000 lines / full totals rebuild (median)", medians[0], 3) ? 0 : 1;
}
