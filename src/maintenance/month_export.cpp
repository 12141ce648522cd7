#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <optional>

#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "maintenance/file_set.h"
#include "maintenance/month_files.h"
#include "maintenance/month_files_internal.h"
#include "platform/db/connection.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"
#include "platform/text/gbk.h"

namespace quilbo::maintenance {

using namespace month_files;

namespace {

const QString kStartProcedure = QStringLiteral("cmdStart_Click");
const QString kRecordProcedure = QStringLiteral("write_data_to_csv");
// Lines read per statement by the month export (see WriteLineFile).
constexpr qint64 kExportChunkRows = 5000;

// The export selection: the set's lines with a day of the year, not
// exported yet ('00' or empty), of the chosen month.
QString SelectionWhere(const MonthChoice& month) {
  QString w = QStringLiteral("CID = ? AND COALESCE(KRBUKBN, '') IN ('00', '') AND COALESCE(SIDAY, '') <> ''"
                             " AND SIDAY BETWEEN ? AND ?");
  if (!month.wholeYear()) w += QStringLiteral(" AND DATEYM = ?");
  return w;
}

QVariantList SelectionParams(const QString& cid, const MonthChoice& month) {
  const YearDays year = ReadYearDays(cid);
  QVariantList p{cid, year.first, year.last};
  if (!month.wholeYear()) p << month.key;
  return p;
}

// Holds the database file exclusively from the first write on while it
// lives (SQLite's exclusive locking mode); lets it go at its end.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(db::Connection& c) : c_(c) { c_.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")); }
  ~ExclusiveHold() {
    try {
      c_.exec(QStringLiteral("PRAGMA locking_mode = NORMAL"));
      // The lock goes at the next access of the file.
      (void)c_.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (const Failure&) {
      // A destructor must not throw; closing the connection lets the lock go.
    }
  }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  db::Connection& c_;
};

// The head of the pair's set record. The record names the days the pair
// holds: the year's days, of the month when one is chosen (a year may begin
// or end inside a month).
SetRecord PairHeader(const QString& cid, const MonthChoice& month) {
  SetRecord header = CurrentSetHeader(cid, SetKind::Month);
  const YearDays year = ReadYearDays(cid);
  header.periodEnd = year.last;
  if (!month.wholeYear()) {
    const std::optional<QDate> first = dates::FromText(month.key + QStringLiteral("/01"));
    if (first) {
      header.periodStart = std::max(year.first, dates::ToText(*first));
      header.periodEnd = std::min(year.last, dates::ToText(first->addDays(first->daysInMonth() - 1)));
    }
  }
  return header;
}

// write_data_to_csv for the line file: each selected line's 31 fields as
// one record line. The driver holds a statement's whole result inside a
// transaction, so the lines are read in key ranges of a bounded number of
// rows, in key order.
Result WriteLineFile(const QString& cid, db::Connection& c, FileSetWriter& writer, text::GbkEncoder& encoder,
                     const QString& name, const MonthChoice& month) {
  const schema::Table& lines = schema::Require(u"T_SI_MEISAI");
  const QString select =
      QStringLiteral("SELECT %1 FROM T_SI_MEISAI WHERE %2").arg(ColumnList(lines, kLineFields), SelectionWhere(month));
  const QVariantList params = SelectionParams(cid, month);
  QFile& file = writer.open(name);
  qint64 written = 0;
  QString refusal;
  QVariantList after;  // the key (DENCODE, DENMENO) of the last line written
  qint64 chunk = 0;
  do {
    chunk = 0;
    QString sql = select;
    QVariantList p = params;
    if (!after.isEmpty()) {
      sql += QStringLiteral(" AND (DENCODE > ? OR (DENCODE = ? AND DENMENO > ?))");
      p << after[0] << after[0] << after[1];
    }
    sql += QStringLiteral(" ORDER BY DENCODE, DENMENO LIMIT %1").arg(kExportChunkRows);
    db::Reader r = c.read(sql, p);
    refusal = WriteRecordLines(r, lines, kLineFields, file, encoder, QStringLiteral("文件"), &written,
                               [&](const db::Reader& row) {
                                 after = {row.value(DENCODE), row.value(DENMENO)};
                                 ++chunk;
                               });
  } while (refusal.isEmpty() && chunk == kExportChunkRows);
  if (!refusal.isEmpty()) {
    writer.discard();
    return Result::error(kOwnError, refusal, kRecordProcedure);
  }
  writer.close(written);
  return {};
}

// write_data_to_csv for the books file: the set's books record as its
// working copy holds it, 27 fields.
Result WriteBooksFile(FileSetWriter& writer, text::GbkEncoder& encoder, const QString& name) {
  const schema::Table& books = schema::Require(u"WK_COMPANY");
  const ledger::BooksRecordCopy record = ledger::ReadBooksRecordCopy();
  QFile& file = writer.open(name);
  RecordLineWriter lineWriter(books, file, encoder, QStringLiteral("文件"));
  if (record.found) {
    QStringList fields;
    for (int i = 0; i < kBooksFields; ++i) fields << FieldText(record.values.value(i), books.columns[i].kind);
    if (const QString refusal = lineWriter.write(fields); !refusal.isEmpty()) {
      writer.discard();
      return Result::error(kOwnError, refusal, kRecordProcedure);
    }
  }
  writer.close(lineWriter.lines());
  return {};
}

// The mark's commit, with the pair in place and the files it replaced
// still aside (the writer committed them kept).
void CommitMark(db::Connection& c, db::Transaction& transaction, FileSetWriter& writer) {
  try {
    transaction.commit();
  } catch (const Failure&) {
    // A commit can fail after it took effect (an I/O error on the
    // journal once the database file is synced): the lines are marked
    // then, and the pair is the only file that holds them. What the
    // database holds decides: the run still stored as begun, nothing was
    // committed and the pair (counting as not written) is taken back, the
    // earlier pair back in place; the run stored as finished, the pair and
    // the mark are the export's outcome. When the database cannot tell,
    // everything stays, the earlier pair aside with the journal, for the
    // run's outcome to decide at the next reader or writer of the folder.
    try {
      transaction.rollback();
    } catch (const Failure&) {
      // Nothing left to roll back: the commit's failure ended it.
    }
    std::optional<ExportRun> stored;
    try {
      stored = StoredExportRun(c, writer.record().run);
    } catch (const Failure&) {
      // The database cannot tell: everything stays, as said above.
    }
    if (stored == ExportRun::Finished) {
      writer.finish();
      return;
    }
    if (stored == ExportRun::Unfinished) writer.takeBack();
    throw;
  }
  writer.finish();
}

bool AnyLineToExport(const QString& cid, const MonthChoice& month) {
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT DENCODE FROM T_SI_MEISAI WHERE %1 LIMIT 1").arg(SelectionWhere(month)),
      SelectionParams(cid, month));
  return r.next();
}

}  // namespace

Result HasExportLines(const QString& cid, const MonthChoice& month, bool& has, const QString& procedure) {
  return ResultOf(procedure, [&] { has = AnyLineToExport(cid, month); });
}

Result WriteMonthPair(const QString& cid, const QString& folder, const MonthChoice& month,
                      const std::function<void(ExportStep)>& afterStep) {
  auto reached = [&afterStep](ExportStep s) {
    if (afterStep) afterStep(s);
  };
  try {
    // The set id is part of the file names.
    if (!ledger::IsSetId(cid)) throw Failure(kOwnError, QStringLiteral("账套编号“%1”不正确。").arg(cid));
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
      throw Failure(kOwnError, QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder)));
    const QString lineName = LineFileName(cid, month);
    const QString booksName = BooksFileName(cid, month);

    db::Connection& c = db::DbConnection();
    text::GbkEncoder encoder;
    if (!encoder.isValid()) throw Failure(kOwnError, QStringLiteral("系统不支持 GBK 编码。"));
    FileSetWriter writer(folder, MonthRecordName(lineName), PairHeader(cid, month));

    // From the run's begin to the end the file is held exclusively: no other
    // program changes the lines between their selection and their mark, and
    // none holds the file so that the mark's commit would have to wait after
    // the pair is in place. A file another program holds is refused here,
    // before anything is written.
    ExclusiveHold hold(c);
    BeginExportRun(c, writer.record().run, cid);
    reached(ExportStep::RunBegun);
    db::Transaction transaction(c);
    // The run is recorded as finished with the mark, in one transaction.
    FinishExportRun(c, writer.record().run);

    if (Result written = WriteLineFile(cid, c, writer, encoder, lineName, month); !written) return written;
    if (Result written = WriteBooksFile(writer, encoder, booksName); !written) return written;
    reached(ExportStep::FilesWritten);

    // The mark, with the same conditions as the selection, in the same
    // transaction as the run's outcome. The pair takes its names first: until
    // the mark's commit its run counts as begun and not finished, and a pair
    // of such a run counts as not written (the import refuses it, the next
    // export writes it again with these lines).
    c.exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '01' WHERE %1").arg(SelectionWhere(month)),
           SelectionParams(cid, month));
    reached(ExportStep::LinesMarked);
    writer.commitKeepingOld();
    reached(ExportStep::PairInPlace);
    CommitMark(c, transaction, writer);
    return Written(writer.unconfirmed(), kStartProcedure);
  } catch (const Failure& e) {
    // Another program holding the file, at a read as much as at the run's
    // begin, is the question to try again; a file that cannot be written
    // is named (Result::error).
    return Result::error(e, kStartProcedure);
  }
}

}  // namespace quilbo::maintenance
