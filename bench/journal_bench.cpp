// Journal-book benchmark: the journal of a whole fiscal year (PrintShiwakeDen:
// T_SIALL_OUT and its header rebuilt in one transaction, every side's
// account and sub-account looked up) against the plain read of the same
// journal lines, in the same order, through the same connection. For a year
// of 10,000 and of 100,000 lines it prints the median times and their ratio,
// and both against the physical limit: the same read with SQLite's C API on
// the same file.
// Target: the journal within 3x the plain read at 100,000 lines.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "books/journal_book.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"

using namespace quilbo;

namespace {

const QString kSet = QStringLiteral("51");
const books::JournalRange kYear{QStringLiteral("00001"), QStringLiteral("00365"), QStringLiteral("2009/04/01"),
                                QStringLiteral("2010/03/31")};

// 60 posting accounts (keys 004, 008, ..., 240; every fifth with five
// sub-accounts "01".."05"), one day voucher per day of the year 2009/04 -
// 2010/03, and the lines spread evenly over the days, written by the
// database itself so that a year of 100,000 lines is ready at once.
void BuildSet(int lineCount) {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  for (const char* table : {"T_KANJO", "T_HOJOKAMOKU", "T_SIWAKE", "T_SI_MEISAI", "T_SIALL_OUT"})
    c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
  c.exec(QStringLiteral(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
      "INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, SIYOU, HOJOSET, JUN) "
      "SELECT printf('%03d', i * 4), CAST(100 + i AS TEXT), '科目' || i, '0', "
      "CASE WHEN i % 3 = 0 THEN '1' ELSE '0' END, 'Y', CASE WHEN i % 5 = 0 THEN 'Y' ELSE 'N' END, i FROM n"));
  c.exec(QStringLiteral(
      "WITH RECURSIVE s(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM s WHERE j < 5) "
      "INSERT INTO T_HOJOKAMOKU (CID, KANKOCODE, HOKOCODE, HOCODE, HONAME, KISYUZAN) "
      "SELECT ?, k.KOCODE, printf('%02d', s.j), CAST(s.j AS TEXT), '辅助' || k.KOCODE || '-' || s.j, 0 "
      "FROM T_KANJO k, s WHERE k.HOJOSET = 'Y'"),
         {kSet});
  c.exec(QStringLiteral(
      "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < 364) "
      "INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, SAKUSEIDAY, KESSAN, YDAYZAN, DAYZAN, RATE) "
      "SELECT ?, printf('%05d', i + 1), printf('%05d', i + 1), replace(date('2009-04-01', '+' || i || ' days'), '-', '/'), "
      "replace(date('2009-04-01', '+' || i || ' days'), '-', '/'), '1', 0, 0, 0 FROM d"),
         {kSet});
  // Line i falls on day i * 365 / count; its debit and credit accounts and
  // their sub-accounts vary with i.
  c.exec(QStringLiteral(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1), "
      "l AS (SELECT i, i * 365 / ? AS day, (i * 7) % 60 + 1 AS kr, (i * 13 + 5) % 60 + 1 AS ks FROM n), "
      "f AS (SELECT day, MIN(i) AS first FROM l GROUP BY day) "
      "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE, KRBUKBN, KRTKBN, "
      "KRTKOCODE, KRTRITU, KRTKIN, KRTKINNO, KRKIN, KRAICODE, KRAIHOCODE, KSKOCODE, KSHOKOCODE, KSBUKBN, KSTKBN, "
      "KSTKOCODE, KSTRITU, KSTKIN, KSTKINNO, KSKIN, KSAICODE, KSAIHOCODE, TECODE, TEKIYO, ptcode) "
      "SELECT printf('%05d', l.day + 1), printf('%03d', l.i - f.first + 1), ?, v.DENDAY, substr(v.DENDAY, 1, 7), '1', "
      "printf('%03d', l.kr * 4), CASE WHEN l.kr % 5 = 0 THEN printf('%02d', l.i % 5 + 1) ELSE '' END, '00', '5', '', 0, 0, 0, "
      "(l.i * 7919 % 1000000 + 1) * 100, printf('%03d', l.ks * 4), '', "
      "printf('%03d', l.ks * 4), CASE WHEN l.ks % 5 = 0 THEN printf('%02d', l.i % 3 + 1) ELSE '' END, '00', '5', '', 0, 0, 0, "
      "(l.i * 7919 % 1000000 + 1) * 100, printf('%03d', l.kr * 4), '', '', '摘要' || (l.i % 97), '' "
      "FROM l JOIN f ON f.day = l.day JOIN T_SIWAKE v ON v.CID = ? AND v.DENCODE = printf('%05d', l.day + 1)"),
         {lineCount, lineCount, kSet, kSet});
  t.commit();
  if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI")).toInt() != lineCount) qFatal("lines");
}

void Journal() {
  if (!books::JournalBook(kSet, kYear).build()) qFatal("journal failed");
}

// The lines of the year in journal order with their voucher numbers, every
// column the journal prints read. The vouchers of the range come first
// (CROSS JOIN): left to itself the planner walks every line of the set and
// searches its voucher by a date range, twenty times slower than the
// journal itself, which made the ratio look far better than it is.
const QString kLinesInOrder = QStringLiteral(
    "SELECT m.CID, m.SIDAY, s.DENNO, m.DENMENO, m.SISYU, m.KRKOCODE, m.KRHOKOCODE, m.KRBUKBN, "
    "m.KRTKBN, m.KRTKOCODE, m.KRTKIN, m.KRKIN, m.KSKOCODE, m.KSHOKOCODE, m.KSBUKBN, m.KSTKBN, "
    "m.KSTKOCODE, m.KSTKIN, m.KSKIN, m.TEKIYO "
    "FROM T_SIWAKE s CROSS JOIN T_SI_MEISAI m ON m.CID = s.CID AND m.DENCODE = s.DENCODE "
    "WHERE s.CID = ? AND s.DENNO BETWEEN ? AND ? AND s.DENDAY BETWEEN ? AND ? "
    "ORDER BY m.DENCODE, m.DENMENO");

QStringList Params() { return {kSet, kYear.fromNumber, kYear.toNumber, kYear.firstDate, kYear.lastDate}; }

void PlainRead() {
  const QStringList params = Params();
  db::Reader r = db::DbConnection().read(kLinesInOrder, QVariantList(params.begin(), params.end()));
  qint64 n = 0;
  while (r.next())
    for (int i = 0; i < 20; ++i) n += r.value(i).isValid();
  if (n == 0) qFatal("no lines");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  Run().CurrentCID = kSet;

  const int rounds = bench::Rounds();
  std::printf("%8s %8s %10s %12s %8s %12s %12s\n", "lines", "raw ms", "read ms", "journal ms", "ratio",
              "read/raw", "journal/raw");
  const QString file = db::DbConnection().databasePath();
  double ratio100k = 0;
  for (int lines : {10000, 100000}) {
    BuildSet(lines);
    Journal();  // caches warm
    PlainRead();
    std::vector<double> raw, read, journal;
    for (int i = 0; i < rounds; ++i) {
      raw.push_back(bench::RawRead(file, kLinesInOrder, Params()));
      read.push_back(bench::TimeMs(PlainRead));
      journal.push_back(bench::TimeMs(Journal));
    }
    const double w = bench::Median(raw), r = bench::Median(read), j = bench::Median(journal);
    std::printf("%8d %8.1f %10.1f %12.1f %8.2f %12.2f %12.2f\n", lines, w, r, j, j / r, r / w, j / w);
    const qint64 rows = db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIALL_OUT")).toLongLong();
    if (rows != lines) qFatal("journal rows");
    if (lines == 100000) ratio100k = j / r;
  }
  return bench::Target("journal at 100,000 lines / plain read", ratio100k, 3) ? 0 : 1;
}
