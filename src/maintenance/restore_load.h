#pragma once
// The restore's load on its own, past the checks. Only RestoreFromFolder
// calls it in the program, with the sums its checks took: anything else
// would load a folder nobody checked. Tests and the benchmark that plant a
// fault past the checks, or time the load alone, use it from here.
#include "maintenance/restore.h"

namespace quilbo::maintenance {

// The restore proper, after the checks: in one transaction, deletes the
// rows of the set cid in every catalogued table (all of T_KANJO) and reads its file
// (rows 1 to 11 for an 11-file folder, all 23 otherwise), marks every month
// of the restored year stale and empties the set's monthly totals. Succeeds
// after the commit, which takes the run state from the restored books and
// announces the changed record once (ledger::BooksChange), as a
// commit that failed does too. On a failure everything is rolled back; the result
// carries the failing file's box (a month mark that failed, its own),
// an unexpected error the standard error box naming "(cmdLoalBack_Click)";
// a file another program holds, Result::databaseInUse. With checked
// (CheckBackupFolder's), a file no longer holding the bytes checked fails the
// restore as a fault of that file.
Result RestoreSet(const QString& cid, const QString& folder, int fileCount, BooksRecordState& state,
                  const FileSums* checked = nullptr);

}  // namespace quilbo::maintenance
