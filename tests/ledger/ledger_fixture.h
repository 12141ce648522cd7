#pragma once
// A fresh database with one current set "51" and recorders for the boxes the
// engine's results carry.
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include "books/annual_statement.h"
#include "books/ledger_book.h"
#include "books/monthly_statement.h"
#include "fixtures/test_database.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/result.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{";
  for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
  *os << "}";
}

namespace quilbo::testing {

class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>();
    Clock::setToday(QDate(2024, 5, 20));
    quilbo::Run().CurrentCID = QStringLiteral("51");
    quilbo::Run().PeriodLabel.clear();
    errors.clear();
    notices.clear();
  }
  void TearDown() override {
    Clock::setToday(QDate());
    db_.reset();
  }

  db::Connection& conn() { return db::DbConnection(); }
  QStringList column(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    db::Reader r = conn().read(sql, params);
    while (r.next()) out << r.text(0);
    return out;
  }
  qint64 count(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toLongLong(); }
  // Notes the boxes a result carries, as the screen would show them; true
  // when it succeeded.
  bool Record(const Result& r) {
    for (const Report& box : r.reports()) {
      if (box.kind == Report::Kind::Message) notices << box.text;
      else errors << box.procedure;
    }
    return r.ok();
  }
  // The statement and ledger builds as their screens run them: the boxes
  // noted, the outcome given.
  books::StatementBuild Monthly(books::StatementKind kind, const books::StatementMonth& month) {
    books::StatementBuild built = books::StatementBuild::Failed;
    Record(books::BuildMonthlyStatement(quilbo::Run().CurrentCID, kind, month, built));
    return built;
  }
  books::AnnualBuild Annual(books::AnnualKind kind) {
    books::AnnualBuild built = books::AnnualBuild::Failed;
    Record(books::BuildAnnualStatement(quilbo::Run().CurrentCID, kind, built));
    return built;
  }
  books::LedgerBuild General(const books::LedgerBook& book,
                             ledger::SubAccountTotals subAccounts = ledger::SubAccountTotals::Leave) {
    books::LedgerBuild built = books::LedgerBuild::Failed;
    Record(book.buildGeneralLedger(built, subAccounts));
    return built;
  }

  QStringList errors;   // procedures named by standard error boxes
  QStringList notices;  // plain notices
  std::unique_ptr<TestDatabase> db_;
};

}  // namespace quilbo::testing
