#pragma once
// Compaction of the database file. A read-only file is refused before any
// work. SQLite writes a compacted copy ("VACUUM INTO") named "bak_" and the
// file's name beside the file; the copy is attached by its path as a bound
// value (any name a file can have works) and checked (integrity, and the row
// count of every table against the original) and given the original's
// permission bits (and owner where allowed); only then is the connection
// closed, the copy renamed over the original in one step, the folder synced
// (the rename reaches the disk before anything is written to the new file)
// and the connection opened again on the file by its path. The original is never deleted first: any failure removes
// the copy and its journal (unless its name was already taken by a file of
// someone else) and leaves the original as it was, with the connection open.
// A marker file beside the copy lives exactly as long as the copy is this
// program's own: a copy left by a compaction ended half-way is recognised
// by it and removed; a file of that name without the marker is refused.
// From before the copy until the rename a second connection holds the file's
// write lock, so no other program's commit goes into the replaced file; a
// file another program is writing is refused (Result::databaseInUse) before
// any work.
#include <QString>
#include <functional>

#include "platform/db/result.h"
#include "platform/db/connection.h"

namespace quilbo::maintenance {

// The file-system steps of a compaction a test can make fail: making the
// copy (its marker and the copy itself) and syncing the folder once the
// copy has taken the file's name, so that the new name outlives a power cut.
enum class CompactionStep { CreateCopy, SyncFolder };
// For tests: called before each such step with the path it works on (the
// file made, or the folder); a non-zero errno makes the step fail with it,
// as if the system had refused it, and 0 lets it run. An empty function
// removes the hook.
using CompactionStepHook = std::function<int(CompactionStep step, const QString& path)>;
void SetCompactionStepHook(CompactionStepHook hook);

// The compacted copy's path: "bak_" and the database file's name, in its
// folder (names as the connection reports them: Linux names keep their case).
QString CompactedCopyPath(const QString& databasePath);

// Compacts the file behind c and reopens c on it. A failure gives the
// standard error box naming "(CompactDB)" (writing or checking the copy) or
// "(RenameFile)" (replacing the file, syncing its folder, reopening). A copy
// that cannot be made is named, with the reason.
// afterCopy, for tests, runs on the copy's path before the copy is checked;
// beforeRename, after the connection is closed, just before the rename.
Result CompactDatabase(db::Connection& c, const std::function<void(const QString& copy)>& afterCopy = {},
                       const std::function<void(const QString& copy)>& beforeRename = {});

}  // namespace quilbo::maintenance
