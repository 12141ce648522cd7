// Day save benchmark: saving one day of 20 journal lines (8 receipts, 8
// payments, 4 transfer lines) in a set whose year already holds 10,000 and
// then 100,000 journal lines. Saving a day touches only that day, its month's
// day amounts and the later vouchers' balances, so the time must not grow
// with the year. Single saves swing with the machine's load, so each size
// times 41 saves and takes their 25th percentile: prints both and their ratio
// (target <= 1.2).
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "entry/day_store.h"
#include "entry/day_vouchers.h"
#include "ledger/database_file.h"
#include "ledger/month_closing.h"
#include "ledger/schema.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

using namespace quilbo;

namespace {

const QString kSet = QStringLiteral("51");
const QDate kFirst(2024, 4, 1);
const QDate kLast(2025, 3, 31);
const QString kSavedDay = QStringLiteral("2024/10/15");

// The set's chart, its vouchers for the whole year and its day amounts.
void BuildYear() {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  const QStringList cols = schema::Find(u"T_KANJO")->columnNames();
  c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(cols.join(u", ")));
  c.exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '009', '01', '1', '工商银行', 0)"));
  if (!ledger::SetTukisimeData(quilbo::Run().CurrentCID, QStringLiteral("2024/04"), QStringLiteral("2025/03")))
    qFatal("month closing");
  int code = 0;
  for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
    const QString den = entry::VoucherCodeText(++code);
    c.exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES (?, ?, ?, ?, ?, '1', 0, 0, 0)"),
           {kSet, den, den, dates::ToText(d), dates::ToText(d)});
  }
  // Every cash-grid account has its month rows, as after a year of saving.
  QStringList accounts;
  {
    db::Reader r = c.read(QStringLiteral("SELECT KOCODE, KMCODE FROM T_KANJO WHERE DAIBUN IN ('1', '2', '3')"));
    while (r.next()) accounts << r.text(0) + QLatin1Char('|') + r.text(1);
  }
  for (const QString& a : accounts)
    for (const QString& m : ledger::FiscalMonths(QStringLiteral("2024/04"), QStringLiteral("2025/03")))
      c.exec(QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE) VALUES (?, ?, ?, ?)"),
             {kSet, a.section(u'|', 0, 0), m, a.section(u'|', 1, 1)});
  t.commit();
}

// Journal lines spread evenly over the year's vouchers, added to what the
// set holds until it holds lineCount.
void FillLines(int lineCount) {
  db::Connection& c = db::DbConnection();
  const int have = c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI")).toInt();
  db::Transaction t(c);
  const int days = static_cast<int>(kFirst.daysTo(kLast)) + 1;
  const QStringList accounts = {"004", "009", "034", "120", "180", "196", "263", "270"};
  QRandomGenerator random(20241015);
  bench::JournalLineBatch batch(c);
  for (int i = have; i < lineCount; ++i) {
    const int day = static_cast<int>(static_cast<qint64>(i) * 7919 % days);
    const QDate date = kFirst.addDays(day);
    const QString kr = accounts[random.bounded(static_cast<int>(accounts.size()))];
    QString ks = kr;
    while (ks == kr) ks = accounts[random.bounded(static_cast<int>(accounts.size()))];
    const QVariant amount = db::Bind(Money::fromRaw(random.bounded(1, 100000000)));
    const QVariant zero = db::Bind(Money());
    batch.row() << entry::VoucherCodeText(day + 1) << entry::LineNumberText(i / days + 1)
           << kSet << dates::ToText(date) << dates::MonthOf(date) << QStringLiteral("1") << kr << QString("")
           << QStringLiteral("00") << QStringLiteral("5") << QStringLiteral("000") << zero << zero << amount << amount
           << ks << QString("") << ks << QString("") << QStringLiteral("00") << QStringLiteral("5")
           << QStringLiteral("000") << zero << zero << amount << amount << kr << QString("") << QString("")
           << QStringLiteral("摘要") << QString("");
    batch.add();
  }
  batch.flush();
  t.commit();
}

// The saved day: amounts on the first 8 receipts and 8 payments accounts and
// 4 transfer lines; round changes the amounts so every save changes the day.
entry::DaySave Day(int round) {
  entry::DaySave in;
  entry::VoucherLookup v;
  if (!entry::ReadDayVoucher(kSet, entry::VoucherColumn::DENDAY, kSavedDay, v, QStringLiteral("Day")) || v.found != 1)
    qFatal("no voucher");
  in.voucher = v.voucher;
  in.cashAccount = QStringLiteral("004");
  if (!entry::ReadCashRows(kSet, entry::CashGrid::Receipts, in.voucher, in.receipts) ||
      !entry::ReadCashRows(kSet, entry::CashGrid::Payments, in.voucher, in.payments))
    qFatal("cash rows");
  for (int i = 0; i < 8; ++i) {
    in.receipts[i].amount = Money::fromUnits(100 + i + round);
    in.payments[i].amount = Money::fromUnits(10 + i);
  }
  for (int i = 0; i < 4; ++i) {
    entry::TransferRow t;
    t.debit = QStringLiteral("102 银行存款");
    t.krkocode = QStringLiteral("009");
    t.debitSub = QStringLiteral("1 工商银行");
    t.credit = QStringLiteral("101 现金");
    t.kskocode = QStringLiteral("004");
    t.amount = Money::fromUnits(50 + i);
    t.tekiyo = QStringLiteral("存款");
    in.transfers << t;
  }
  return in;
}

double Percentile25(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 4];
}

double TimeSaves() {
  const int rounds = 41;
  Money closing;
  (void)entry::SaveDay(kSet, Day(0), closing);  // warm the cache
  std::vector<double> times;
  for (int round = 1; round <= rounds; ++round) {
    const entry::DaySave in = Day(round);
    QElapsedTimer timer;
    timer.start();
    const Result r = entry::SaveDay(kSet, in, closing);
    times.push_back(timer.nsecsElapsed() / 1e6);
    if (!r) qFatal("save failed");
  }
  return Percentile25(times);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  // The day amounts' insert-then-update makes the driver warn on every
  // existing row; the timings are what this program prints.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtWarningMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
  });
  Run().CurrentCID = kSet;
  Clock::setToday(kLast);
  BuildYear();

  std::printf("%10s %12s\n", "lines", "save ms p25");
  const int sizes[2] = {10000, 100000};
  double ms[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    FillLines(sizes[s]);
    ms[s] = TimeSaves();
    std::printf("%10d %12.2f\n", sizes[s], ms[s]);
  }
  return bench::Target("save at 100,000 lines / save at 10,000 lines", ms[1] / ms[0], 1.2) ? 0 : 1;
}
