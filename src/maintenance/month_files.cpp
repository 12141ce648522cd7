#include "maintenance/month_files.h"

#include "maintenance/month_files_internal.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"

namespace quilbo::maintenance {

namespace month_files {

QString Cid() { return Run().CurrentCID; }

ledger::BooksRecordCopy ReadBooks() {
  ledger::BooksRecordCopy books = ledger::ReadBooksRecordCopy();
  if (!books.found || text::TrimBlanks(books.cid) != Cid())
    throw Failure(kOwnError, QStringLiteral("没有当前账套的基础信息。"));
  return books;
}

YearDays YearDaysOf(const ledger::BooksRecordCopy& books) {
  YearDays y{text::TrimBlanks(books.kisyu), text::TrimBlanks(books.kimatu)};
  const QString inputEnd = text::TrimBlanks(books.siinlday);
  if (dates::FromText(inputEnd) && inputEnd > y.last) y.last = inputEnd;
  return y;
}

YearDays ReadYearDays() { return YearDaysOf(ReadBooks()); }

QString ColumnList(const schema::Table& t, int n) {
  QStringList cols;
  for (int i = 0; i < n; ++i) cols << QStringLiteral("\"%1\"").arg(t.columns[i].name);
  return cols.join(u", ");
}

void BeginExportRun(db::Connection& c, const QString& run, const QString& cid) {
  db::Transaction t(c);
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RUN TEXT PRIMARY KEY, CID TEXT)").arg(kRunTable));
  c.exec(QStringLiteral("INSERT INTO %1 (RUN, CID) VALUES (?, ?)").arg(kRunTable), {run, cid});
  t.commit();
}

bool ExportRunUnfinished(db::Connection& c, const QString& run) {
  if (run.isEmpty()) return false;
  if (!c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {kRunTable}).isValid())
    return false;
  return c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE RUN = ?").arg(kRunTable), {run}).isValid();
}

}  // namespace month_files

using month_files::Cid;

QString MonthChoice::fileMonth() const { return wholeYear() ? QStringLiteral("00") : dates::MonthLabel(key); }

std::optional<MonthChoice> ChooseMonth(const QString& label) {
  if (text::TrimBlanks(label).isEmpty()) return MonthChoice{};
  const std::optional<QString> key = dates::MonthFromLabel(label);
  if (!key) return std::nullopt;
  return MonthChoice{*key};
}

QString LineFileName(const QString& cid, const MonthChoice& month) {
  return QStringLiteral("Data%1_%2.CSV").arg(cid, month.fileMonth());
}

QString BooksFileName(const QString& cid, const MonthChoice& month) {
  return QStringLiteral("Kaisha%1_%2.CSV").arg(cid, month.fileMonth());
}

QStringList ReadMonthLabels() {
  QStringList labels;
  db::Reader r = db::DbConnection().read(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {Cid()});
  while (r.next()) labels << r.text(0);
  return labels;
}

Result ReadMonthLabels(QStringList& labels, const QString& procedure) {
  labels.clear();
  return ResultOf(procedure, [&] { labels = ReadMonthLabels(); });
}

}  // namespace quilbo::maintenance
