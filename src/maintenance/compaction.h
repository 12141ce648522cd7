#pragma once
// Compaction of the database file. SQLite writes a compacted copy
// ("VACUUM INTO") named "bak_" and the file's name beside the file; the copy
// is opened without create and checked (integrity, and the row count of
// every table against the original); only then is the connection closed,
// the copy renamed over the original in one step and the connection opened
// again. The original is never deleted first: any failure removes the copy
// (unless its name was already taken by a file of someone else) and leaves
// the original as it was, with the connection open.
#include <QString>
#include <functional>

#include "platform/db/connection.h"

namespace quilbo::maintenance {

// The compacted copy's path: "bak_" and the database file's name, in its
// folder (names as the connection reports them: Linux names keep their case).
QString CompactedCopyPath(const QString& databasePath);

// Compacts the file behind c and reopens c on it. True on success; after a
// failure the standard error box naming "(CompactDB)" (writing or checking
// the copy) or "(RenameFile)" (replacing the file, reopening) and false.
// afterCopy, for tests, runs on the copy's path before the copy is checked.
bool CompactDatabase(db::Connection& c, const std::function<void(const QString& copy)>& afterCopy = {});

}  // namespace quilbo::maintenance
