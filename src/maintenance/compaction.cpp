#include "maintenance/compaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ledger/schema.h"
#include "platform/core/system_error.h"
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
    // It wrote nothing, and closing the connection ends the transaction.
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
      // The check's own failure is told; closing the connection detaches.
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
  const QString why = SystemErrorText(errno);
  throw Failure(kOwnError, QStringLiteral("%1“%2”：%3。").arg(what, QDir::toNativeSeparators(path), why));
}

CompactionStepHook& StepHook() {
  static CompactionStepHook hook;
  return hook;
}

// The errno a test makes the step fail with, or 0.
int StepFault(CompactionStep step, const QString& path) { return StepHook() ? StepHook()(step, path) : 0; }

// Why a file could not be made in folder, or the folder not synced, and
// what the user can do, for the errno values a full, read-only or failing
// medium and a folder without the right to write give.
struct Reason {
  QString why;
  QString todo;
};
Reason ReasonOf(int error, const QString& folder) {
  const QString f = QDir::toNativeSeparators(folder);
  switch (error) {
    case EACCES:
    case EPERM:
      return {QStringLiteral("文件夹“%1”不能写入").arg(f), QStringLiteral("请让当前用户可以写入这个文件夹")};
    case EROFS:
      return {QStringLiteral("文件夹“%1”所在的磁盘是只读的").arg(f), QStringLiteral("请让这个磁盘可以写入")};
    case ENOSPC:
    case EDQUOT:
      return {QStringLiteral("磁盘空间不足"), QStringLiteral("请腾出磁盘空间")};
    case EIO:
      return {QStringLiteral("磁盘读写出错"), QStringLiteral("请检查磁盘")};
    case ENOENT:
    case ENOTDIR:
      return {QStringLiteral("找不到文件夹“%1”").arg(f), QStringLiteral("请检查数据库文件所在的文件夹")};
    default:
      return {SystemErrorText(error), QStringLiteral("请检查磁盘和文件夹")};
  }
}

[[noreturn]] void FailCopyNotMade(const QString& copy, const QString& original, const Reason& reason) {
  throw Failure(kOwnError, QStringLiteral("无法建立压缩用的文件“%1”：%2。数据库文件“%3”没有任何改动。\n%4，然后再压缩。")
                               .arg(QDir::toNativeSeparators(copy), reason.why, QDir::toNativeSeparators(original),
                                    reason.todo));
}

// Creates a new empty file, refusing an existing one; only the owner may
// read it until it gets the original's permissions. A file that cannot be
// made is told as the copy that cannot be made, with the reason: the
// original is not what failed.
void CreateExclusive(const QString& path, const QString& copy, const QString& original) {
  int error = StepFault(CompactionStep::CreateCopy, path);
  if (error == 0) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    error = errno;
  }
  if (error == EEXIST)
    throw Failure(kOwnError, QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(path)));
  FailCopyNotMade(copy, original, ReasonOf(error, QFileInfo(copy).absolutePath()));
}

// SQLite could not write the copy it was writing: the copy is named, not
// the database file, which SQLite only read. It opens a file it may not
// write read-only and then refuses to write it; a disk that fails the
// copy's writes gives an I/O error.
void WriteCopy(db::Connection& c, const QString& copy, const QString& original) {
  try {
    c.exec(QStringLiteral("VACUUM INTO ?"), {copy});
  } catch (const Failure& e) {
    if (e.isDiskFull()) FailCopyNotMade(copy, original, ReasonOf(ENOSPC, QFileInfo(copy).absolutePath()));
    if (!e.isReadOnly() && !e.isIoError()) throw;
    struct statvfs medium {};
    const QString folder = QFileInfo(copy).absolutePath();
    if (::statvfs(QFile::encodeName(folder).constData(), &medium) == 0 && (medium.f_flag & ST_RDONLY) != 0)
      FailCopyNotMade(copy, original, ReasonOf(EROFS, folder));
    if (e.isIoError()) FailCopyNotMade(copy, original, ReasonOf(EIO, folder));
    FailCopyNotMade(copy, original,
                    {QStringLiteral("这个文件不能写入"), QStringLiteral("请让当前用户可以写入这个文件所在的文件夹")});
  }
}

// Makes the rename that put the copy in the file's place durable: until the
// folder is synced a power cut may bring the old name back, under a file
// already written to after the compaction said it succeeded.
void SyncFolderOf(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  int error = StepFault(CompactionStep::SyncFolder, folder);
  if (error == 0) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) error = errno;
    if (fd >= 0) ::close(fd);
  }
  if (error == 0) return;
  const Reason reason = ReasonOf(error, folder);
  throw Failure(kOwnError,
                QStringLiteral("数据库文件“%1”已经压缩，但无法确认这次改名已经写入磁盘：%2。"
                               "如果这时断电，数据库文件可能回到压缩前的样子。\n%3，然后再压缩一次。")
                    .arg(QDir::toNativeSeparators(path), reason.why, reason.todo),
                kRename);
}

}  // namespace

void SetCompactionStepHook(CompactionStepHook hook) { StepHook() = std::move(hook); }

QString CompactedCopyPath(const QString& databasePath) {
  const QFileInfo fi(databasePath);
  return fi.dir().filePath(QStringLiteral("bak_") + fi.fileName());
}

namespace {

// One compaction's steps and what each leaves behind for the undo.
class Compaction {
 public:
  explicit Compaction(db::Connection& c)
      : c_(c), path_(c.databasePath()), copy_(CompactedCopyPath(path_)), marker_(MarkerPath(copy_)) {}

  const QString& path() const { return path_; }

  // The original must be there, writable and not in the middle of a write.
  void checkOriginal() {
    if (path_.isEmpty() || !QFileInfo(path_).isFile() || ::stat(QFile::encodeName(path_).constData(), &original_) != 0)
      throw Failure(kOwnError, QStringLiteral("找不到数据库文件。"));
    // A file nobody may write (or this user may not) stays as it is: the
    // compacted copy would replace it with a writable one.
    if ((original_.st_mode & S_IWUSR) == 0 || ::access(QFile::encodeName(path_).constData(), W_OK) != 0)
      throw Failure(kOwnError, QStringLiteral("数据库文件“%1”是只读的，不能压缩。").arg(QDir::toNativeSeparators(path_)));
    if (c_.inTransaction()) throw Failure(kOwnError, QStringLiteral("数据库正在更新中。"));
  }

  // Another program's write must neither run while the copy is made nor
  // begin before the copy has taken the file's name: its commit would go
  // into the file being replaced and be lost. A second connection holds
  // the file's write lock (readers still read, the copy included) until
  // the rename is done; a program that writes after it finds the file
  // replaced and gets an error, never a lost commit.
  // Another program holding the file fails it as busy, which the
  // compaction's Result tells as the file in use.
  void takeWriteLock() {
    writeGuard_.openLike(c_);
    writeGuard_.exec(QStringLiteral("BEGIN IMMEDIATE"));
  }

  // A copy left by a compaction of ours that was ended half-way goes;
  // a file of that name without our marker belongs to someone else:
  // never write over it, never remove it.
  void claimCopyName() {
    if (QFileInfo::exists(marker_)) {
      RemoveCopy(copy_);
      QFile::remove(marker_);
    }
    if (QFileInfo::exists(copy_) || QFileInfo(copy_).isSymLink())
      throw Failure(kOwnError, QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(copy_)));
    CreateExclusive(marker_, copy_, path_);
    markerIsOurs_ = true;
    CreateExclusive(copy_, copy_, path_);
    copyIsOurs_ = true;
  }

  // Writes the compacted copy and checks it against the original.
  void makeCopy(const std::function<void(const QString&)>& afterCopy) {
    WriteCopy(c_, copy_, path_);
    if (afterCopy) afterCopy(copy_);
    CheckCopy(c_, copy_);
    // The copy takes the original's place: it keeps its permission bits,
    // and its owner and group where this process may set them.
    if (::chmod(QFile::encodeName(copy_).constData(), original_.st_mode & 07777) != 0)
      FailWithErrno(QStringLiteral("无法设定文件的权限"), copy_);
    if (::chown(QFile::encodeName(copy_).constData(), original_.st_uid, original_.st_gid) != 0) {
      // Not allowed to give the file away; at least keep the group.
      (void)!::chown(QFile::encodeName(copy_).constData(), static_cast<uid_t>(-1), original_.st_gid);
    }
  }

  // The copy is sound: close the connection and let the copy take the
  // file's name in one step (rename replaces the target atomically), then
  // open the compacted file.
  void replaceOriginal(const std::function<void(const QString&)>& beforeRename) {
    c_.close();
    if (beforeRename) beforeRename(copy_);
    if (std::rename(QFile::encodeName(copy_).constData(), QFile::encodeName(path_).constData()) != 0) {
      const QString why = SystemErrorText(errno);
      throw Failure(kOwnError,
                    QStringLiteral("无法把“%1”改名为“%2”：%3。")
                        .arg(QDir::toNativeSeparators(copy_), QDir::toNativeSeparators(path_), why),
                    kRename);
    }
    copyIsOurs_ = false;
    SyncFolderOf(path_);
    ReleaseWriteGuard(writeGuard_);
    QFile::remove(marker_);
    markerIsOurs_ = false;
    try {
      c_.reopen();
    } catch (const Failure& e) {
      throw e.arisingIn(kRename);
    }
    if (QFileInfo(c_.databasePath()).canonicalFilePath() != QFileInfo(path_).canonicalFilePath()) {
      const QString opened = c_.databasePath();
      c_.close();
      reopenAfterFailure_ = false;
      throw Failure(kOwnError, QStringLiteral("重新连接的数据库文件“%1”不是“%2”。").arg(opened, path_), kRename);
    }
  }

  // After a failure: what this compaction made goes, and the connection is
  // back on the untouched (or already replaced) file.
  void undo() {
    // Another program holding the file stops the work before the marker
    // or the copy exist: only the write lock's connection is let go.
    ReleaseWriteGuard(writeGuard_);
    if (copyIsOurs_) RemoveCopy(copy_);
    if (markerIsOurs_) QFile::remove(marker_);
    // A missing file is never opened, so it is never created empty.
    if (reopenAfterFailure_ && !c_.isOpen() && QFileInfo(path_).isFile()) {
      try {
        c_.reopen();
      } catch (const Failure&) {
        // The compaction's failure is told; the next use opens the file again.
      }
    }
  }

 private:
  db::Connection& c_;
  const QString path_;
  const QString copy_;
  const QString marker_;
  struct stat original_ {};
  bool copyIsOurs_ = false;
  bool markerIsOurs_ = false;
  bool reopenAfterFailure_ = true;
  db::Connection writeGuard_;
};

}  // namespace

Result CompactDatabase(db::Connection& c, const std::function<void(const QString&)>& afterCopy,
                       const std::function<void(const QString&)>& beforeRename) {
  Compaction compaction(c);
  try {
    try {
      compaction.checkOriginal();
      compaction.takeWriteLock();
      compaction.claimCopyName();
      compaction.makeCopy(afterCopy);
    } catch (const Failure& e) {
      throw e.arisingIn(kCompact);
    }
    compaction.replaceOriginal(beforeRename);
    return {};
  } catch (const Failure& f) {
    compaction.undo();
    // A full disk is said so, with what to do.
    if (const auto problem = db::DatabaseFileProblem(f, compaction.path())) return Result::error(*problem, kCompact);
    return Result::error(f, kCompact);
  }
}

}  // namespace quilbo::maintenance
