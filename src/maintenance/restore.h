#pragma once
// Restore of a set (the one in use, whose id each operation is told) from a
// backup folder: every file is read and
// checked before anything is deleted, then every catalogued table of the set
// is replaced in catalogue order in one transaction. Without widgets: the
// backup screen shows the questions and the progress.
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_reader.h"
#include "maintenance/file_set.h"

namespace quilbo::maintenance {

// Asked before a folder without a set record is read (written before the
// record existed, or by the other edition); given the warning, true reads it.
using UncheckedQuestion = std::function<bool(const QString& warning)>;
// The warning: the folder's completeness cannot be checked.
QString UncheckedWarning();

// What a picked folder of backup or exchange files holds, found before
// anything changes.
struct FolderContents {
  std::optional<SetRecord> record;  // nullopt: written without one
  int fileCount = 0;                // the files to read: 11 or 23
};

// Finishes or undoes a write the folder holds half-done, reads its set
// record and checks every file against it: of kind wanted, the catalogue's
// first 11 or 23 files, each as written. A folder without a record is told
// by its content (an exchange folder holds character codes where a backup
// holds the books record's printed dates) and takes pickedCount files.
// Throws RecordFileError naming what is wrong (a folder of another kind
// names the kind it holds); Failure for a folder that cannot be put in
// order or a damaged catalogue.
FolderContents ReadFolderContents(const QString& folder, SetKind wanted, int pickedCount);

// What the question before a restore names of the backup: the set's name
// and the period, from the set record, or else from the folder's books
// record (T_002.txt, read and checked before); the time only from the set
// record. Empty texts for what cannot be read.
struct BackupNames {
  QString setName, periodStart, periodEnd, time;
};
BackupNames ReadBackupNames(const QString& folder, const FolderContents& contents);

// check_company: current becomes true when the folder's T_002.txt is a books
// record of the set cid. A missing or damaged file gives the standard
// error box naming "(check_company)" (current false). With record (the
// folder's, read after its recovery), the file must hold the bytes recorded.
Result check_company(const QString& cid, const QString& folder, bool& current, const SetRecord* record = nullptr);

// The checksum (hex SHA-256) of every file as the checks read it, by its
// catalogue name ("T_004.txt"): the load reads the same bytes or nothing.
using FileSums = QHash<QString, QByteArray>;

// Tests: called when a folder's files have been checked, just before they
// are loaded (after the restore's question). An empty function removes it.
void SetBeforeLoadHook(std::function<void(const QString& folder)> hook);
// Calls the hook, when there is one.
void BeforeLoad(const QString& folder);

// Tests: called just after a restore's or a year-end operation's commit; a
// failure it throws stands for a commit that failed after it took effect.
// An empty function removes it.
void SetAfterCommitHook(std::function<void()> hook);
// Calls the hook, when there is one.
void AfterCommit();

// Reads every file a restore of fileCount (11 or 23) files would read, as
// the restore reads them, and checks each record: the format (see
// record_file.h), the set id of every record (cid), exactly one books record with
// real fiscal dates (at most one archived), no key twice, no empty number
// where the table needs one, every voucher and line day within its books
// record's year (fiscal start to the later of fiscal end and input end day)
// and every month key one of that year's months; with record, each file's
// number of records as recorded. An exchange folder (kind Exchange) is read
// as the exchange import reads it. With record, every file as read must
// hold the bytes recorded; checked (when given) receives the checksum of
// every file read. Changes nothing. Throws RecordFileError for the first
// fault; Failure for a damaged catalogue.
void CheckBackupFolder(const QString& cid, const QString& folder, int fileCount, SetKind kind = SetKind::Backup,
                       const SetRecord* record = nullptr, FileSums* checked = nullptr);

// Replaces the tables of the given catalogue rows, in their order, by the
// folder's files: all rows of the chart (SEQNO 1), the rows of the set cid in
// every other table, then WriteDataToTable of the row's file. Stops with
// WriteDataToTable's failure as soon as a file could not be written; throws
// Failure. The caller holds the transaction. With checked, every file
// must hold the bytes checked (a file changed since fails as a fault of it).
Result ReplaceTablesFromFolder(const QString& cid, const QString& folder, const std::vector<CatalogueRow>& rows,
                               BooksRecordState* state, const FileSums* checked = nullptr);

// Every month from fromYM (the year's opening month 'yyyy/00') to toYM marked
// for recomputation, for accounts and sub-accounts, and the set cid's
// monthly totals (T_TUKIKAN, T_TUKIHOJO) deleted. A failed mark carries
// UpdateTukiSimebi's box, marked passed on; the deletes throw Failure.
Result MarkYearStale(const QString& cid, const QString& fromYM, const QString& toYM);

// What the restore asks its screen on the way, and tells it.
struct RestoreQuestions {
  // The set list's text, named when the folder holds another set's data.
  QString setName;
  // The work begins or goes on: the screen shows its progress.
  std::function<void()> working;
  // The work waits for an answer or has ended: the screen hides its progress.
  std::function<void()> waiting;
  // Before the books are replaced, given what replaces them: true restores.
  std::function<bool(const FolderContents& contents)> replaceBooks;
  // The database file another program holds: true loads again.
  std::function<bool()> retryWhileInUse;
};

// The restore of the set cid (the one in use) from a picked folder, in its order: a
// write the folder holds half-done is put in order, its files counted (11
// or 23), its set record read, check_company, every file checked against
// the record (CheckBackupFolder), the question (replaceBooks), then the load
// of the bytes checked (RestoreSet); the checks and the load are each asked
// again while another program holds the database file. Before the question nothing changes. Refused
// (with the reason and "中止数据恢复处理。") for a folder that cannot be put
// in order, lacks the files, holds another set's data (after check_company's
// own box, when it failed) or a file the checks refuse; cancelled when the
// user declines the question or the retry; else RestoreSet's result. On
// success, state holds the restored year's dates and the current year is
// loaded: the load took out any stored switch to the previous year, and the
// current year's copy a switch left is removed (RemoveCurrentYearCopy).
Result RestoreFromFolder(const QString& cid, const QString& folder, BooksRecordState& state,
                         const RestoreQuestions& questions);

}  // namespace quilbo::maintenance
