#pragma once
// A fresh database with one current set "51" and recorders for the boxes the
// engine shows.
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include "fixtures/test_database.h"
#include "ledger/notices.h"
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
    quilbo::Run().CallerForm.clear();
    quilbo::Run().PeriodLabel.clear();
    errors.clear();
    notices.clear();
    db::SetStandardErrorHandler([this](int, const QString&, const QString& procedure) { errors << procedure; });
    ledger::SetPlainNoticeHandler([this](const QString& text) { notices << text; });
  }
  void TearDown() override {
    db::SetStandardErrorHandler({});
    ledger::SetPlainNoticeHandler({});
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

  QStringList errors;   // procedures named by standard error boxes
  QStringList notices;  // plain notices
  std::unique_ptr<TestDatabase> db_;
};

}  // namespace quilbo::testing
