#include "maintenance/compaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ledger/schema.h"
#include "platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

constexpr int kOwnError = -1;
const QString kCompact = QStringLiteral("CompactDB");
const QString kRename = QStringLiteral("RenameFile");

struct Failure {
  QString procedure;
  db::DbError error;
};

qint64 RowCount(db::Connection& c, const schema::Table& t) {
  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.name)).toLongLong();
}

// Opens the copy on its own connection (never creating it) and compares it
// with the original.
void CheckCopy(db::Connection& original, const QString& copy) {
  db::Connection check;
  check.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;NoCreat=1;").arg(copy));
  const QString integrity = check.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
  if (integrity != u"ok")
    throw db::DbError(kOwnError, QStringLiteral("压缩后的数据库文件已损坏：%1").arg(integrity));
  for (const schema::Table& t : schema::Tables()) {
    const qint64 before = RowCount(original, t);
    const qint64 after = RowCount(check, t);
    if (before != after)
      throw db::DbError(kOwnError, QStringLiteral("压缩后表“%1”的记录数 %2 与原来的 %3 不一致。").arg(t.name).arg(after).arg(before));
  }
  check.close();
}

}  // namespace

QString CompactedCopyPath(const QString& databasePath) {
  const QFileInfo fi(databasePath);
  return fi.dir().filePath(QStringLiteral("bak_") + fi.fileName());
}

bool CompactDatabase(db::Connection& c, const std::function<void(const QString&)>& afterCopy) {
  const QString path = c.databasePath();
  const QString copy = CompactedCopyPath(path);
  bool copyIsOurs = false;
  bool reopenAfterFailure = true;
  try {
    try {
      if (path.isEmpty() || !QFileInfo(path).isFile())
        throw db::DbError(kOwnError, QStringLiteral("找不到数据库文件。"));
      if (c.inTransaction()) throw db::DbError(kOwnError, QStringLiteral("数据库正在更新中。"));
      // The name of the copy may belong to a file of someone else: never
      // write over it, never remove it.
      if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink())
        throw db::DbError(kOwnError, QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(copy)));
      copyIsOurs = true;
      c.exec(QStringLiteral("VACUUM INTO ?"), {copy});
      if (afterCopy) afterCopy(copy);
      CheckCopy(c, copy);
    } catch (const db::DbError& e) {
      throw Failure{kCompact, e};
    }

    // The copy is sound: close the connection and let the copy take the
    // file's name in one step (rename replaces the target atomically).
    c.close();
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0) {
      const QString why = QString::fromLocal8Bit(std::strerror(errno));
      throw Failure{kRename, db::DbError(kOwnError, QStringLiteral("无法把“%1”改名为“%2”：%3")
                                                        .arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(path), why))};
    }
    copyIsOurs = false;
    try {
      c.reopen();
    } catch (const db::DbError& e) {
      throw Failure{kRename, e};
    }
    if (QFileInfo(c.databasePath()).canonicalFilePath() != QFileInfo(path).canonicalFilePath()) {
      const QString opened = c.databasePath();
      c.close();
      reopenAfterFailure = false;
      throw Failure{kRename, db::DbError(kOwnError, QStringLiteral("重新连接的数据库文件“%1”不是“%2”。").arg(opened, path))};
    }
    return true;
  } catch (const Failure& f) {
    if (copyIsOurs) QFile::remove(copy);
    // Back to the untouched (or already replaced) file; a missing file is
    // never opened, so it is never created empty.
    if (reopenAfterFailure && !c.isOpen() && QFileInfo(path).isFile()) {
      try {
        c.reopen();
      } catch (const db::DbError&) {
      }
    }
    ui::ShowStandardError(f.error.number(), f.error.text(), f.procedure);
    return false;
  }
}

}  // namespace quilbo::maintenance
