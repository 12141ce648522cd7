#pragma once
// The database file's own troubles that the user can mend: a file (or the
// folder SQLite keeps its journal in) that cannot be written, a full disk,
// an I/O error on the file. An operation that meets one says so in words
// the user can act on, instead of the driver's raw text. Result::error
// does it for every operation.
#include <QString>
#include <optional>

#include "platform/db/result.h"

namespace quilbo::db {

// The own failure that names the database file and what to do, when e is
// the database's refusal to write (read-only or disk full) or an I/O error
// on it, or SQLite could not create its journal beside it; nothing for any
// other failure. The books are unchanged: the caller has rolled back.
std::optional<Failure> DatabaseFileProblem(const Failure& e, const QString& databasePath);
// The same on the file the failing connection works on (Failure::databasePath);
// nothing when the failure names no file.
std::optional<Failure> DatabaseFileProblem(const Failure& e);

// The texts themselves, for a caller that found the trouble another way.
QString DatabaseReadOnlyMessage(const QString& databasePath);
QString DatabaseDiskFullMessage(const QString& databasePath);

// What can be learned of a file (or folder) that failed to be written.
struct WriteState {
  bool exists = true;
  bool writable = true;        // its mode and access() let this user write
  bool immutable = false;      // the inode's immutable flag (chattr +i)
  bool appendOnly = false;     // the inode's append-only flag (chattr +a)
  bool mediumReadOnly = false; // the file system is mounted read-only
  bool diskFull = false;       // no free space left for this user
};
// Reads it from the system: stat and access(), the inode flags
// (FS_IOC_GETFLAGS) and the file system's statvfs.
WriteState ReadWriteState(const QString& path);

// The message for an I/O error on the database file (cantOpen false) or
// for a journal SQLite could not create beside it (cantOpen true), from
// what the file and its folder show: the cause when one is seen (the file
// or its folder no longer writable, its medium read-only, the disk full),
// else a plain I/O error. Each names the file (or folder), says the books
// are unchanged and what to do; with outcomeUnknown (an I/O error at the
// COMMIT, which may have taken effect) it says instead that nobody can tell
// whether the change was written, and to check it.
QString DatabaseIoErrorMessage(const QString& databasePath, const WriteState& file, const WriteState& folder,
                               bool cantOpen, bool outcomeUnknown = false);

}  // namespace quilbo::db
