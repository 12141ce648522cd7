/*
 * Helpers shared by the month export and import: reading the current set's books record and the
 * days of its year, quoting column lists, keeping the export-run table, and naming the pair's
 * files from a month choice. BeginExportRun commits a row stored as begun in its own transaction.
 * FinishExportRun only updates that row, so the caller must run it inside the transaction that
 * marks the lines. StoredExportRun reads the row back as NotStored, Unfinished or Finished.
 */
#include "maintenance/month_files.h"

#include "maintenance/month_files_internal.h"
#include "platform/db/connection.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"

namespace quilbo::maintenance {

namespace month_files {

ledger::BooksRecordCopy ReadBooks(const QString& cid) {
  ledger::BooksRecordCopy books = ledger::ReadBooksRecordCopy();
  // Both a missing record and a record whose trimmed set id differs from cid throw, so callers
  // never see another set's year.
  if (!books.found || text::TrimBlanks(books.cid) != cid)
    throw Failure(kOwnError, QStringLiteral("没有当前账套的基础信息。"));
  return books;
}

YearDays YearDaysOf(const ledger::BooksRecordCopy& books) {
  YearDays y{text::TrimBlanks(books.kisyu), text::TrimBlanks(books.kimatu)};
  const QString inputEnd = text::TrimBlanks(books.siinlday);
  // The input end day only ever lengthens the year, and only when it parses as a date; the
  // comparison is on text, e.g. kimatu '2024/03/31' with siinlday '2024/04/10' gives last
  // '2024/04/10'.
  if (dates::FromText(inputEnd) && inputEnd > y.last) y.last = inputEnd;
  return y;
}

YearDays ReadYearDays(const QString& cid) { return YearDaysOf(ReadBooks(cid)); }

QString ColumnList(const schema::Table& t, int n) {
  QStringList cols;
  // n must not exceed the table's column count.
  for (int i = 0; i < n; ++i) cols << QStringLiteral("\"%1\"").arg(t.columns[i].name);
  return cols.join(u", ");
}

namespace {

const QString kRunBegun = QStringLiteral("begun");
const QString kRunFinished = QStringLiteral("finished");

bool RunTableExists(db::Connection& c) {
  return c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {kRunTable}).isValid();
}

// The table of the earlier form has no outcome: every row of it is a run
// begun and not finished (a finished run was taken out then).
bool RunTableHasOutcome(db::Connection& c) {
  return c.scalar(QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name = 'OUTCOME'").arg(kRunTable)).isValid();
}

}  // namespace

void BeginExportRun(db::Connection& c, const QString& run, const QString& cid) {
  db::Transaction t(c);
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RUN TEXT PRIMARY KEY, CID TEXT, OUTCOME TEXT)").arg(kRunTable));
  // Rows already in a table of the earlier form keep a NULL OUTCOME, which StoredExportRun reads
  // as unfinished.
  if (!RunTableHasOutcome(c)) c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN OUTCOME TEXT").arg(kRunTable));
  // RUN is the primary key, so a repeated run id fails here and nothing is committed.
  c.exec(QStringLiteral("INSERT INTO %1 (RUN, CID, OUTCOME) VALUES (?, ?, ?)").arg(kRunTable), {run, cid, kRunBegun});
  // Committed on its own, before any file is written, so the begun state outlives a failed export.
  t.commit();
}

void FinishExportRun(db::Connection& c, const QString& run) {
  c.exec(QStringLiteral("UPDATE %1 SET OUTCOME = ? WHERE RUN = ?").arg(kRunTable), {kRunFinished, run});
}

ExportRun StoredExportRun(db::Connection& c, const QString& run) {
  // An empty run id is answered without touching the database.
  if (run.isEmpty() || !RunTableExists(c)) return ExportRun::NotStored;
  if (!RunTableHasOutcome(c))
    return c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE RUN = ?").arg(kRunTable), {run}).isValid() ? ExportRun::Unfinished
                                                                                                      : ExportRun::NotStored;
  const QVariant finished = c.scalar(
      QStringLiteral("SELECT CASE WHEN OUTCOME = ? THEN 1 ELSE 0 END FROM %1 WHERE RUN = ?").arg(kRunTable), {kRunFinished, run});
  // No row for the run gives NotStored; a row whose OUTCOME is anything but finished, NULL
  // included, yields 0 and so Unfinished.
  if (!finished.isValid()) return ExportRun::NotStored;
  return finished.toInt() == 1 ? ExportRun::Finished : ExportRun::Unfinished;
}

bool ExportRunUnfinished(db::Connection& c, const QString& run) { return StoredExportRun(c, run) == ExportRun::Unfinished; }

}  // namespace month_files

// The whole year gives names such as Data<cid>_00.CSV.
QString MonthChoice::fileMonth() const { return wholeYear() ? QStringLiteral("00") : dates::MonthLabel(key); }

std::optional<MonthChoice> ChooseMonth(const QString& label) {
  // Text of blanks alone chooses the whole year; a label that does not parse gives nullopt.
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

Result ReadMonthLabels(const QString& cid, QStringList& labels, const QString& procedure) {
  // Cleared before the read, so a failed read leaves the list empty.
  labels.clear();
  return ResultOf(procedure, [&] {
    QStringList read;
    db::Reader r =
        db::DbConnection().read(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {cid});
    while (r.next()) read << r.text(0);
    // Left empty when the read fails half-way.
    labels = read;
  });
}

}  // namespace quilbo::maintenance
