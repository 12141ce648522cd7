#pragma once
// Shared by the benchmark programs: journal lines go into the test set many
// rows per statement, so building a year of 100,000 lines stays quick.
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <QStringList>
#include <QVariantList>

#include "ledger/database_file.h"
#include "ledger/row_writers.h"
#include "platform/text/dates.h"
#include "platform/text/money.h"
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
