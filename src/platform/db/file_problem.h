#pragma once
// The database file's own troubles that the user can mend: a file (or the
// folder SQLite keeps its journal in) that cannot be written, and a full
// disk. An operation that meets one says so in words the user can act on,
// instead of the driver's raw text.
#include <QString>
#include <optional>

#include "platform/db/result.h"

namespace quilbo::db {

// The own failure that names the database file and what to do, when e is
// the database's refusal to write (read-only or disk full); nothing for any
// other failure. The books are unchanged: the caller has rolled back.
std::optional<Failure> DatabaseFileProblem(const Failure& e, const QString& databasePath);

// The texts themselves, for a caller that found the trouble another way.
QString DatabaseReadOnlyMessage(const QString& databasePath);
QString DatabaseDiskFullMessage(const QString& databasePath);

}  // namespace quilbo::db
