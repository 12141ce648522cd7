#pragma once
// What the month export, the month import and the days' rebuild share
// (month_files.h is their public header).
#include <QString>
#include <QStringList>

#include "ledger/books_record.h"
#include "ledger/schema.h"
#include "platform/db/connection.h"

namespace quilbo::maintenance::month_files {

inline constexpr int kLineFields = 31;
inline constexpr int kBooksFields = 27;

// The fields of a line record the files are keyed and checked by.
enum LineField { DENCODE = 0, DENMENO = 1, CID = 2, SIDAY = 3, DATEYM = 4 };

// The days that belong to the set's year, for the export and the import
// alike: from the fiscal start to the fiscal end or, when it lies later, the
// input end day (SIINLDAY), up to which the day sheet makes vouchers.
struct YearDays {
  QString first, last;
};

// Set cid's books record, read through its working copy. Throws Failure
// when the copy holds no record of that set.
ledger::BooksRecordCopy ReadBooks(const QString& cid);
YearDays YearDaysOf(const ledger::BooksRecordCopy& books);
YearDays ReadYearDays(const QString& cid);

// The first n columns of t, quoted, for a SELECT.
QString ColumnList(const schema::Table& t, int n);

// The export runs the database has begun, each kept with its outcome: a
// run's mark (the one its set record carries) is stored as begun, committed,
// before its pair is written, and recorded as finished in the transaction
// that marks its lines. A pair whose record names a run stored as begun was
// put in place by an export that ended or failed before its mark: it counts
// as not written. A run these books do not hold at all was not theirs (a
// folder copied from another installation, or books made after the
// export; or one an earlier version finished, which kept no finished runs):
// whether its pair counts cannot be told here. The finished runs
// stay, one small row per export keyed by its run, so that the books can
// still tell after the export which of its pairs counts. A table of our own,
// made when first needed; a table of the earlier form (no outcome) held
// only unfinished runs and gets the column at the next export, its rows
// staying unfinished. Nothing else reads it; the backup does not carry it.
inline const QString kRunTable = QStringLiteral("QUILBO_MONTH_RUN");
enum class ExportRun { NotStored, Unfinished, Finished };
void BeginExportRun(db::Connection& c, const QString& run, const QString& cid);
// In the transaction that marks the run's lines.
void FinishExportRun(db::Connection& c, const QString& run);
ExportRun StoredExportRun(db::Connection& c, const QString& run);
// Stored as begun and not finished.
bool ExportRunUnfinished(db::Connection& c, const QString& run);

// The day amounts (T_DAY_TORAN) of set cid's months and the running
// balances of every voucher of the set follow the months' journal lines, as the day save writes
// them: a cash-grid line counts on its account's day, and the day's cash
// moves as the day sheet's totals move it. Throws Failure.
void RebuildDays(const QString& cid, db::Connection& c, const QStringList& months, const QString& cashAccount);

}  // namespace quilbo::maintenance::month_files
