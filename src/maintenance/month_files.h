#pragma once
// The month file pair: the current set's journal lines of one fiscal month,
// or of the whole year, with its books record, as two GBK files in the
// record-line format of the backup files:
//   Data<CID>_<month>.CSV     one record of 31 fields per journal line
//   Kaisha<CID>_<month>.CSV   the books record, 27 fields
// <month> is the label 'yyyy年m月' built again from the checked month key
// (never a stored label, which could carry "/" or ".."), or "00" for the
// whole year.
//
// The export writes the lines not exported before and marks them exported
// ('01' in KRBUKBN). The import puts a pair back: every record is checked
// before anything is changed, then in one transaction the month's lines are
// replaced by the file's, the set gets its first day voucher when it has
// none, the month's day amounts and the vouchers' running balances follow
// the new lines, and every month is marked for recomputation.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "maintenance/restore.h"
#include "platform/db/result.h"

namespace quilbo::maintenance {

struct MonthChoice {
  QString key;  // 'yyyy/mm'; empty: the whole fiscal year
  bool wholeYear() const { return key.isEmpty(); }
  // The month part of the file names: the label of the key, or "00".
  QString fileMonth() const;
};

// The choice a month list's text gives: no text the whole year, a month
// label its month; nullopt for any other text.
std::optional<MonthChoice> ChooseMonth(const QString& label);

QString LineFileName(const QString& cid, const MonthChoice& month);
QString BooksFileName(const QString& cid, const MonthChoice& month);

// The month labels OUTYM of set cid's fiscal months in INYM order:
// labels filled on success; a failed read gives its standard error box
// naming procedure (labels left empty).
Result ReadMonthLabels(const QString& cid, QStringList& labels, const QString& procedure);

// ----------------------------------------------------------------- export

// Whether the export selection holds a line: set cid's lines with a
// day that are not exported yet, of the month when one is chosen. has set
// on success; a failed read gives its standard error box naming procedure
// (another program holding the file: Result::databaseInUse).
Result HasExportLines(const QString& cid, const MonthChoice& month, bool& has, const QString& procedure);

// Writes set cid's pair into folder and marks the written lines exported, as one
// outcome: the database file is held exclusively throughout (another
// program holding it refuses the export before anything is written:
// Result::databaseInUse); the run is stored as begun first (kept in the
// database file by its mark, as the pair's set record names it), the files
// are written under temporary names, the lines are marked, the pair takes
// its names (the earlier pair's files kept aside) and the mark's commit
// records the run as finished; only then is the earlier pair removed. The
// finished run stays stored, so that these books can tell later that its
// pair counts. A commit that failed without effect (the run read again as
// begun) takes the new pair back and puts the earlier pair in place again;
// one that failed after it took effect (the run read again as finished) is
// the export done: the pair stays. When the database cannot tell, the
// failure is reported and the folder stays as it is, the earlier pair
// aside, until a reader or writer of the folder whose books hold the run's
// outcome decides (file_set.h); books that never held the run (the folder
// copied to another installation) refuse it, changing nothing. A pair whose
// run the database holds as begun (the program ended after the pair was in
// place) counts as not written: the import refuses it and the next export
// writes the pair again with its lines. On any other failure no file of the
// pair's names is touched, no temporary file stays and no line is marked. A
// failure gives the standard error box naming "write_data_to_csv" (a record
// that cannot be written) or "cmdStart_Click" (anything else); a database
// file that cannot be written or a full disk is named as the user can mend
// it (db::DatabaseFileProblem).
// afterStep, for tests, runs after each step.
enum class ExportStep { RunBegun, FilesWritten, LinesMarked, PairInPlace };
Result WriteMonthPair(const QString& cid, const QString& folder, const MonthChoice& month,
                      const std::function<void(ExportStep)>& afterStep = {});

// ----------------------------------------------------------------- import

// The import of set cid's pair for the chosen month from folder. Both files are
// read strictly (see record_file.h) and every record is checked: a record of
// another set, of another month or outside the fiscal year, a repeated line
// key, a line whose voucher lies on another day, or a books file that is not
// exactly one record of set cid and its loaded fiscal year is
// refused with nothing changed. Then, in the same transaction, the month's
// lines of the year's days are replaced, the set gets its first voucher
// when it has none, the day amounts and running balances follow and every
// month is marked for recomputation.
//
// A refusal (Result::refused) names the file, the line and the reason; its
// title is "Quilbo", or "Warning" for an empty file. Any other failure
// rolls everything back and carries its boxes (a row writer's or the month
// closing's own, or the standard error box of the import): another program
// holding the database file gives Result::databaseInUse (the screen asks
// to try again), a file that cannot be written or a full disk the box of
// db::DatabaseFileProblem. A successful import may carry the boxes of a
// routine that failed and let it go on.
//
// A pair written with its set record (see file_set.h) is first checked
// against it (refused when a file does not match); a pair without one is
// read only when askUnchecked (given the warning) returns true, else the
// import is Result::cancelled with nothing changed.
// A successful import takes the run state from the stored books and
// announces the changed record once (ledger::BooksChange), as a
// commit that failed does too.
Result ImportMonthFiles(const QString& cid, const QString& folder, const MonthChoice& month,
                        const UncheckedQuestion& askUnchecked = {});

// What the month import from a picked folder asks its screen on the way,
// and tells it.
struct MonthImportQuestions {
  // The files are read and loaded: the screen shows its progress.
  std::function<void()> working;
  // The import waits for an answer or has ended: the screen hides it.
  std::function<void()> waiting;
  // Given the warning, true reads a pair without a set record. Asked once:
  // the answer holds when the import is tried again.
  UncheckedQuestion readUnchecked;
  // The database file another program holds: true imports again.
  std::function<bool()> retryWhileInUse;
};

// The month import from a picked folder, in its order: a pair the folder
// holds written half-way is put in order (the earlier pair may wait under
// hidden names; refused with the reason when it cannot be, as when these
// books never held the export that left it; asked again while another
// program holds the database file, which tells how that export ended), the pair's two
// files must be there (letter case ignored, hidden files not counted; else
// refused with "没有找到符合条件的数据，中止恢复处理。"), then
// ImportMonthFiles, asked again while another program holds the database
// file. Cancelled when the user declines the question or the retry; else
// ImportMonthFiles' result.
Result ImportMonthFromFolder(const QString& cid, const QString& folder, const MonthChoice& month,
                             const MonthImportQuestions& questions);

}  // namespace quilbo::maintenance
