#include "maintenance/compaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ledger/schema.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"

namespace quilbo::maintenance {

namespace {

const QString kCompact = QStringLiteral("CompactDB");
const QString kRename = QStringLiteral("RenameFile");

// Ends the write lock's transaction (it wrote nothing) and its connection.
void ReleaseWriteGuard(db::Connection& guard) {
  if (!guard.isOpen()) return;
  try {
    guard.exec(QStringLiteral("ROLLBACK"));
  } catch (const Failure&) {
  }
  guard.close();
}

qint64 RowCount(db::Connection& c, const QString& schemaName, const schema::Table& t) {
  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.\"%2\"").arg(schemaName, t.name)).toLongLong();
}

// Attaches the copy to the open connection by its path as a bound value (no
// driver string is built from the path, so any name a file can have works)
// and compares it with the original. The copy was made just before and is
// checked to be there, so the attach never creates it.
void CheckCopy(db::Connection& c, const QString& copy) {
  if (!QFileInfo(copy).isFile() || QFileInfo(copy).size() == 0)
    throw Failure(kOwnError, QStringLiteral("压缩后的数据库文件没有写成。"));
  c.exec(QStringLiteral("ATTACH DATABASE ? AS quilbo_compacted"), {copy});
  try {
    const QString integrity = c.scalar(QStringLiteral("PRAGMA quilbo_compacted.integrity_check")).toString();
    if (integrity != u"ok")
      throw Failure(kOwnError, QStringLiteral("压缩后的数据库文件已损坏：%1").arg(integrity));
    for (const schema::Table& t : schema::Tables()) {
      const qint64 before = RowCount(c, QStringLiteral("main"), t);
      const qint64 after = RowCount(c, QStringLiteral("quilbo_compacted"), t);
      if (before != after)
        throw Failure(kOwnError, QStringLiteral("压缩后表“%1”的记录数 %2 与原来的 %3 不一致。").arg(t.name).arg(after).arg(before));
    }
  } catch (...) {
    try {
      c.exec(QStringLiteral("DETACH DATABASE quilbo_compacted"));
    } catch (const Failure&) {
    }
    throw;
  }
  c.exec(QStringLiteral("DETACH DATABASE quilbo_compacted"));
}

// The marker that says the copy's name is taken by this program's own
// compaction: made (exclusively) before the copy, removed after it. Only a
// compaction ended half-way (the program killed) leaves it behind, and then
// the copy beside it is that compaction's leftover.
QString MarkerPath(const QString& copy) { return copy + QStringLiteral(".quilbo-compacting"); }

// The copy and the files SQLite keeps beside it while writing it.
void RemoveCopy(const QString& copy) {
  for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
    QFile::remove(copy + suffix);
}

[[noreturn]] void FailWithErrno(const QString& what, const QString& path) {
  const QString why = QString::fromLocal8Bit(std::strerror(errno));
  throw Failure(kOwnError, QStringLiteral("%1“%2”：%3").arg(what, QDir::toNativeSeparators(path), why));
}

// Creates a new empty file, refusing an existing one; only the owner may
// read it until it gets the original's permissions.
void CreateExclusive(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST)
      throw Failure(kOwnError, QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(path)));
    FailWithErrno(QStringLiteral("无法建立文件"), path);
  }
  ::close(fd);
}

}  // namespace

QString CompactedCopyPath(const QString& databasePath) {
  const QFileInfo fi(databasePath);
  return fi.dir().filePath(QStringLiteral("bak_") + fi.fileName());
}

Result CompactDatabase(db::Connection& c, const std::function<void(const QString&)>& afterCopy,
                       const std::function<void(const QString&)>& beforeRename) {
  const QString path = c.databasePath();
  const QString copy = CompactedCopyPath(path);
  const QString marker = MarkerPath(copy);
  bool copyIsOurs = false, markerIsOurs = false;
  bool reopenAfterFailure = true;
  db::Connection writeGuard;
  try {
    struct stat original {};
    try {
      if (path.isEmpty() || !QFileInfo(path).isFile() || ::stat(QFile::encodeName(path).constData(), &original) != 0)
        throw Failure(kOwnError, QStringLiteral("找不到数据库文件。"));
      // A file nobody may write (or this user may not) stays as it is: the
      // compacted copy would replace it with a writable one.
      if ((original.st_mode & S_IWUSR) == 0 || ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        throw Failure(kOwnError, QStringLiteral("数据库文件“%1”是只读的，不能压缩。").arg(QDir::toNativeSeparators(path)));
      if (c.inTransaction()) throw Failure(kOwnError, QStringLiteral("数据库正在更新中。"));
      // Another program's write must neither run while the copy is made nor
      // begin before the copy has taken the file's name: its commit would go
      // into the file being replaced and be lost. A second connection holds
      // the file's write lock (readers still read, the copy included) until
      // the rename is done; a program that writes after it finds the file
      // replaced and gets an error, never a lost commit.
      try {
        writeGuard.openLike(c);
        writeGuard.exec(QStringLiteral("BEGIN IMMEDIATE"));
      } catch (const Failure& e) {
        if (e.isBusy()) throw Failure::databaseInUse();
        throw;
      }
      // A copy left by a compaction of ours that was ended half-way goes;
      // a file of that name without our marker belongs to someone else:
      // never write over it, never remove it.
      if (QFileInfo::exists(marker)) {
        RemoveCopy(copy);
        QFile::remove(marker);
      }
      if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink())
        throw Failure(kOwnError, QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(copy)));
      CreateExclusive(marker);
      markerIsOurs = true;
      CreateExclusive(copy);
      copyIsOurs = true;
      c.exec(QStringLiteral("VACUUM INTO ?"), {copy});
      if (afterCopy) afterCopy(copy);
      CheckCopy(c, copy);
      // The copy takes the original's place: it keeps its permission bits,
      // and its owner and group where this process may set them.
      if (::chmod(QFile::encodeName(copy).constData(), original.st_mode & 07777) != 0)
        FailWithErrno(QStringLiteral("无法设定文件的权限"), copy);
      if (::chown(QFile::encodeName(copy).constData(), original.st_uid, original.st_gid) != 0) {
        // Not allowed to give the file away; at least keep the group.
        (void)!::chown(QFile::encodeName(copy).constData(), static_cast<uid_t>(-1), original.st_gid);
      }
    } catch (const Failure& e) {
      throw e.arisingIn(kCompact);
    }

    // The copy is sound: close the connection and let the copy take the
    // file's name in one step (rename replaces the target atomically).
    c.close();
    if (beforeRename) beforeRename(copy);
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0) {
      const QString why = QString::fromLocal8Bit(std::strerror(errno));
      throw Failure(kOwnError,
                    QStringLiteral("无法把“%1”改名为“%2”：%3")
                        .arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(path), why),
                    kRename);
    }
    copyIsOurs = false;
    ReleaseWriteGuard(writeGuard);
    QFile::remove(marker);
    markerIsOurs = false;
    try {
      c.reopen();
    } catch (const Failure& e) {
      throw e.arisingIn(kRename);
    }
    if (QFileInfo(c.databasePath()).canonicalFilePath() != QFileInfo(path).canonicalFilePath()) {
      const QString opened = c.databasePath();
      c.close();
      reopenAfterFailure = false;
      throw Failure(kOwnError, QStringLiteral("重新连接的数据库文件“%1”不是“%2”。").arg(opened, path), kRename);
    }
    return {};
  } catch (const Failure& f) {
    // Another program holding the file stops the work before the marker
    // or the copy exist: only the write lock's connection is let go.
    ReleaseWriteGuard(writeGuard);
    if (copyIsOurs) RemoveCopy(copy);
    if (markerIsOurs) QFile::remove(marker);
    // Back to the untouched (or already replaced) file; a missing file is
    // never opened, so it is never created empty.
    if (reopenAfterFailure && !c.isOpen() && QFileInfo(path).isFile()) {
      try {
        c.reopen();
      } catch (const Failure&) {
      }
    }
    // A full disk is said so, with what to do.
    if (const auto problem = db::DatabaseFileProblem(f, path)) return Result::error(*problem, kCompact);
    return Result::error(f, kCompact);
  }
}

}  // namespace quilbo::maintenance
