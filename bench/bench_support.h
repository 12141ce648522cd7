#pragma once
// Shared by the benchmark programs: journal lines go into the test set many
// rows per statement, so building a year of 100,000 lines stays quick.
#include <QString>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <QStringList>
#include <QVariantList>

#include "ledger/database_file.h"
#include "platform/db/connection.h"

namespace quilbo::bench {

// A fresh database file in the folder, opened as the run's connection, with
// the standard error box printed to stderr.
inline void OpenFreshDatabase(const QTemporaryDir& dir) {
  const QString file = dir.filePath(QStringLiteral("Ruzuzi.mdb"));
  dbfile::BuildDatabaseFile(file, QStringLiteral(QUILBO_DATA_DIR));
  db::DbConnection().openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(file));
  db::SetStandardErrorHandler([](int n, const QString& text, const QString& procedure) {
    std::fprintf(stderr, "%s\n", qPrintable(db::StandardErrorText(n, text, procedure)));
  });
}

// The middle of the measured times.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds one call takes.
inline double Time(const std::function<void()>& f) {
  QElapsedTimer timer;
  timer.start();
  f();
  return timer.nsecsElapsed() / 1e6;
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

}  // namespace quilbo::bench
