#pragma once
// What start-up does without a window: the connection ladder, the read-me
// text of the main window and the period label of a books record.
#include <QString>
#include <functional>

#include "platform/db/datasource.h"
#include "platform/db/result.h"

namespace quilbo::shell {

// The two things the ladder does; open throws Failure when the
// connection cannot be opened.
struct ConnectionSteps {
  std::function<void()> open;
  std::function<bool(bool silent)> registerDataSource;
};

// Opens the connection, registering the data source when the open fails:
// first silently (result ignored), then through the set-up dialog (a
// cancelled dialog refuses at once). At most three opens. True when
// connected; attempts (when given) receives the number of opens tried. An
// open that fails because another program holds the file locked, or that
// refuses with boxes of its own, ends the ladder at once: its Failure
// (isBusy(), isReported()) is thrown on.
bool RunConnectionLadder(const ConnectionSteps& steps, int* attempts = nullptr);
// The ladder for the start-up: success when connected; failed without a box
// when it gave up; isDatabaseInUse when another program holds the file; the
// open's own boxes when it refused with them (procedure names any other
// failure).
Result ConnectThroughLadder(const ConnectionSteps& steps, const QString& procedure);

// Database files made before the character table shipped get it now
// (ledger::EnsureCharacterTable, in its own transaction); a failure comes
// back as its Result, the box naming procedure.
Result PrepareCharacterTable(const QString& procedure);

// The year check at start: switchedIn receives check(cid), whether the
// set's previous year is still switched in; a failure of the check comes
// back as its Result, the box naming procedure.
Result CheckPreviousYear(const std::function<bool(const QString&)>& check, const QString& cid, bool& switchedIn,
                         const QString& procedure);

// Puts the current year back at exit while the previous year is switched
// in: reset(start month, end month, end date) from the current set's copy;
// no copy, or a failure of reset, comes back as its Result naming
// procedure.
Result PutCurrentYearBack(const std::function<void(const QString&, const QString&, const QString&)>& reset,
                          const QString& procedure);

// The ladder's steps on the run-wide connection DbConnection(): the
// installation's data source in appFolder, the installed password, and the
// given confirmation for the registration with a dialog. The open works on
// the database file in appFolder only: a data source registered for another
// file (by an installation in another folder) is registered again for it
// first, silently, before anything is opened; when that cannot be done the
// open refuses (a reported Failure, DataSourceOfAnotherFileText) without
// opening either file. An open that still reaches another file fails.
ConnectionSteps RunConnectionSteps(const QString& appFolder, db::DataSourceConfirm confirm);

// Tests: called by the open of RunConnectionSteps once the data source has
// been checked to name this installation's file, just before the
// connection opens it (where another installation starting at that moment
// may register it for its own file). An empty function removes it.
void SetDataSourceCheckedHook(std::function<void()> hook);

// The refusal when the data source names another installation's file and
// cannot be registered again for this one's.
QString DataSourceOfAnotherFileText(const QString& dataSource, const QString& otherFile, const QString& ownFile);

// One copy of the program works on one database file. The copy that starts
// on it first takes a lock file beside it (the file's name and ".lock", a
// QLockFile holding the process id) and keeps it until it ends; a lock left
// by a copy that is gone (a crash, a kill) is taken over.
enum class DatabaseLock { Taken, HeldByAnother, NotPossible };
DatabaseLock LockDatabaseFile(const QString& databasePath);
// Gives the lock up; nothing when none is held.
void UnlockDatabaseFile();
QString DatabaseLockPath(const QString& databasePath);
// The refusal a second copy shows before it ends.
QString DatabaseInUseByAnotherCopyText(const QString& databasePath);

// What the start-up says when the database file cannot be written: that the
// file is read-only, or that its folder cannot be written (SQLite keeps its
// journal beside the file), and what to do.
QString DatabaseReadOnlyText(const QString& databasePath);

// The text of lblReadMe: fifteen lines joined by CR LF.
QString ReadMeText();

// The program folder with a separator at its end.
QString WithTrailingSeparator(const QString& folder);

}  // namespace quilbo::shell
