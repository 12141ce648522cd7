#pragma once
// Restore of the current set from a backup folder: every file is read and
// checked before anything is deleted, then every catalogued table of the set
// is replaced in catalogue order in one transaction. Without widgets: the
// backup screen shows the questions and the progress.
#include <QString>
#include <vector>

#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_reader.h"

namespace quilbo::maintenance {

// The file of that name in the folder: the exact name when it is a file,
// else the one whose name differs only in letter case (the file picker
// matches names without regard to case, and so does the import that follows
// it); the exact path when neither exists.
QString FileInFolder(const QString& folder, const QString& name);

// check_company: true when the folder's T_002.txt is a books record of the
// current set. A missing or damaged file shows the standard error box naming
// "(check_company)" and gives false.
bool check_company(const QString& folder);

// Reads every file a restore of fileCount (11 or 23) files would read, as
// the restore reads them, and checks each record: the format (see
// record_file.h), the set id of every record, exactly one books record with
// real fiscal dates (at most one archived), no key twice, no empty number
// where the table needs one. Changes nothing. Throws RecordFileError for the
// first fault; db::DbError for a damaged catalogue.
void CheckBackupFolder(const QString& folder, int fileCount);

// Replaces the tables of the given catalogue rows, in their order, by the
// folder's files: all rows of the chart (SEQNO 1), the current set's rows of
// every other table, then WriteDataToTable of the row's file. False as soon
// as a file could not be written (after WriteDataToTable's box); throws
// db::DbError. The caller holds the transaction.
bool ReplaceTablesFromFolder(const QString& folder, const std::vector<CatalogueRow>& rows, BooksRecordState* state);

// Every month from fromYM (the year's opening month 'yyyy/00') to toYM marked
// for recomputation, for accounts and sub-accounts, and the current set's
// monthly totals (T_TUKIKAN, T_TUKIHOJO) deleted. False when a mark failed
// (after UpdateTukiSimebi's box); the deletes throw db::DbError.
bool MarkYearStale(const QString& fromYM, const QString& toYM);

// The restore proper, after the checks: in one transaction, deletes the
// set's rows of every catalogued table (all of T_KANJO) and reads its file
// (rows 1 to 11 for an 11-file folder, all 23 otherwise), marks every month
// of the restored year stale and empties the set's monthly totals. True
// after the commit. On a failure everything is rolled back and false is
// returned; the failing routine has shown its box, an unexpected error the
// standard error box naming "(cmdLoalBack_Click)".
bool RestoreSet(const QString& folder, int fileCount, BooksRecordState& state);

}  // namespace quilbo::maintenance
