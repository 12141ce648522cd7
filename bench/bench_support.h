#pragma once
// Shared by the benchmark programs: journal lines go into the test set many
// rows per statement, so building a year of 100,000 lines stays quick.
#include <sqlite3.h>

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <functional>
#include <vector>
#include <QStringList>
#include <QVariantList>

#include "ledger/database_file.h"
#include "ledger/row_writers.h"
#include "platform/text/dates.h"
#include "platform/text/money.h"
#include "platform/db/connection.h"

namespace quilbo::bench {

// A fresh database file in the folder, opened as the run's connection.
inline void OpenFreshDatabase(const QTemporaryDir& dir) {
  const QString file = dir.filePath(QStringLiteral("Ruzuzi.mdb"));
  dbfile::BuildDatabaseFile(file, QStringLiteral(QUILBO_DATA_DIR));
  db::DbConnection().openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(file));
}

// The middle of the measured times.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds f takes.
inline double TimeMs(const std::function<void()>& f) {
  QElapsedTimer timer;
  timer.start();
  f();
  return timer.nsecsElapsed() / 1e6;
}

// A read-only connection of SQLite's own C API on the file, with the
// connection's settings, opened once and kept: the raw reads run warm.
inline sqlite3* RawConnection(const QString& file) {
  static std::map<QString, sqlite3*> open;
  sqlite3*& handle = open[file];
  if (handle) return handle;
  if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    qFatal("raw open: %s", sqlite3_errmsg(handle));
  for (const QString& pragma : db::SessionPragmas())
    if (sqlite3_exec(handle, pragma.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
      qFatal("raw pragma: %s", sqlite3_errmsg(handle));
  // The schema read now, not inside the first timing.
  if (sqlite3_exec(handle, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
    qFatal("raw schema: %s", sqlite3_errmsg(handle));
  return handle;
}

// The physical limit of a read: the same statement run with SQLite's own C
// API on the same file, on a connection opened once outside the timing
// (warm), every cell of every row read as the type it holds. Returns the
// milliseconds taken; the parameters are bound as text.
inline double RawRead(const QString& file, const QString& sql, const QStringList& params) {
  sqlite3* handle = RawConnection(file);
  QElapsedTimer timer;
  timer.start();
  sqlite3_stmt* stmt = nullptr;
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK)
    qFatal("raw prepare: %s", sqlite3_errmsg(handle));
  for (int i = 0; i < params.size(); ++i) {
    const QByteArray p = params[i].toUtf8();
    sqlite3_bind_text(stmt, i + 1, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
  }
  const int columns = sqlite3_column_count(stmt);
  qint64 seen = 0;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: seen += sqlite3_column_int64(stmt, c) != 0; break;
        case SQLITE_FLOAT: seen += sqlite3_column_double(stmt, c) != 0; break;
        case SQLITE_NULL: break;
        default: seen += sqlite3_column_bytes(stmt, c) > 0 && sqlite3_column_text(stmt, c)[0] != 0; break;
      }
    }
  }
  if (rc != SQLITE_DONE) qFatal("raw step: %s", sqlite3_errmsg(handle));
  sqlite3_finalize(stmt);
  const double ms = timer.nsecsElapsed() / 1e6;
  if (seen == 0) qFatal("raw read saw nothing");
  return ms;
}

// The process's resident memory now and at its peak, in megabytes (Linux).
inline double ResidentMb(const char* field = "VmRSS:") {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n);
  std::fclose(f);
  return kb / 1024;
}
inline double PeakResidentMb() { return ResidentMb("VmHWM:"); }
// Starts the peak over from the present figure (Linux 4.0 and later).
inline void ResetPeakResident() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// How many rounds each figure is the median of: QUILBO_BENCH_ROUNDS, at
// least 5.
inline int Rounds() { return std::max(5, qEnvironmentVariableIntValue("QUILBO_BENCH_ROUNDS")); }

// "met" or "MISSED" for a ratio against its target, printed on one line.
inline bool Target(const char* what, double ratio, double target) {
  std::printf("%s: %.2f (target <= %g)  %s\n", what, ratio, target, ratio <= target ? "met" : "MISSED");
  return ratio <= target;
}

class JournalLineBatch {
 public:
  explicit JournalLineBatch(db::Connection& c, int rowsPerStatement = 25) : c_(c), perStatement_(rowsPerStatement) {}
  ~JournalLineBatch() { flush(); }

  // The values of one T_SI_MEISAI row, its 31 columns in order; call add()
  // after appending them.
  QVariantList& row() { return params_; }
  void add() {
    if (++pending_ == perStatement_) flush();
  }
  // A transfer line of the set: debit kr (sub-account krHo) and credit ks,
  // each side naming the other as its counter account.
  void addTransfer(const QString& dencode, const QString& denmeno, const QString& cid, const QString& day,
                   const QString& kr, const QString& krHo, const QString& ks, const QString& ksHo,
                   const QVariant& amount, const QString& tekiyo) {
    const QVariant zero = QVariant::fromValue<qlonglong>(0);
    params_ << dencode << denmeno << cid << day << day.left(7) << QStringLiteral("1") << kr << krHo
            << QStringLiteral("00") << QStringLiteral("5") << QString("") << zero << zero << zero << amount << ks
            << ksHo << ks << ksHo << QStringLiteral("00") << QStringLiteral("5") << QString("") << zero << zero << zero
            << amount << kr << krHo << QString("") << tekiyo << QString("");
    add();
  }
  void flush() {
    if (!pending_) return;
    QStringList marks;
    for (int i = 0; i < 31; ++i) marks << QStringLiteral("?");
    const QString tuple = QStringLiteral("(") + marks.join(u",") + QStringLiteral(")");
    QStringList tuples;
    for (int i = 0; i < pending_; ++i) tuples << tuple;
    c_.exec(QStringLiteral("INSERT INTO T_SI_MEISAI VALUES ") + tuples.join(u","), params_);
    params_.clear();
    pending_ = 0;
  }

 private:
  db::Connection& c_;
  int perStatement_;
  QVariantList params_;
  int pending_ = 0;
};

// One generated journal line: its accounts are indexes into the caller's
// list of accounts, its sub-accounts empty where the account has none.
struct GeneratedLine {
  int index = 0;      // 0, 1, ... in order
  int day = 0;        // days after the first day
  int lineOfDay = 0;  // 1, 2, ... within its day
  QDate date;
  int kr = 0, ks = 0;
  QString krHo, ksHo;
  Money amount;
};

// lineCount lines spread evenly over the days from first to last, each
// between two different random accounts (subAccounts[k] is how many account
// k has), with a random sub-account on a side whose account has any and a
// random amount. Drawn from one fixed seed, so every run writes the same
// lines for the same accounts.
inline void GenerateJournalLines(int lineCount, const QDate& first, const QDate& last,
                                 const std::vector<int>& subAccounts,
                                 const std::function<void(const GeneratedLine&)>& write) {
  QRandomGenerator random(20090401);
  const int days = first.daysTo(last) + 1;
  const int accounts = static_cast<int>(subAccounts.size());
  const auto subAccount = [&](int account) {
    const int subs = subAccounts[account];
    return subs ? QStringLiteral("0%1").arg(random.bounded(1, subs + 1)) : QString("");
  };
  GeneratedLine line;
  for (int i = 0; i < lineCount; ++i) {
    const int day = static_cast<int>(static_cast<qint64>(i) * days / lineCount);
    line.lineOfDay = i > 0 && day == line.day ? line.lineOfDay + 1 : 1;
    line.index = i;
    line.day = day;
    line.date = first.addDays(day);
    line.kr = random.bounded(accounts);
    line.ks = line.kr;
    while (line.ks == line.kr) line.ks = random.bounded(accounts);
    line.krHo = subAccount(line.kr);
    line.ksHo = subAccount(line.ks);
    line.amount = Money::fromRaw(random.bounded(1, 100000000));
    write(line);
  }
}

// One journal line of a day voucher between two accounts (and their
// sub-accounts, empty for none), both sides of the same amount.
inline void AddJournalLine(JournalLineBatch& batch, const QString& set, int voucher, int lineNo, const QDate& date,
                           const QString& kr, const QString& krHo, const QString& ks, const QString& ksHo, Money amount) {
  const QVariant a = db::Bind(amount);
  const QVariant zero = db::Bind(Money());
  batch.row() << QStringLiteral("%1").arg(voucher, 5, 10, QLatin1Char('0'))
              << QStringLiteral("%1").arg(lineNo, 3, 10, QLatin1Char('0')) << set << dates::ToText(date)
              << dates::MonthOf(date) << QStringLiteral("1") << kr << krHo << QStringLiteral("00") << QStringLiteral("5")
              << QStringLiteral("000") << zero << zero << a << a << ks << ksHo << ks << ksHo << QStringLiteral("00")
              << QStringLiteral("5") << QStringLiteral("000") << zero << zero << a << a << kr << krHo << QString("")
              << QStringLiteral("摘要") << QString("");
  batch.add();
}

}  // namespace quilbo::bench
