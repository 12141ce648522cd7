#include "platform/db/file_problem.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quilbo::db {

namespace {

// Less free space than this left to the user counts as a full disk: SQLite
// needs room for a journal of the pages it changes besides the file's own
// growth.
constexpr unsigned long long kFullBelowBytes = 1024 * 1024;

// Mode bits as well as access(): the superuser may write a file nobody is
// meant to.
bool Writable(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  return ::stat(name.constData(), &st) == 0 && (st.st_mode & S_IWUSR) != 0 && ::access(name.constData(), W_OK) == 0;
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

WriteState ReadWriteState(const QString& path) {
  WriteState s;
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    s.exists = false;
    s.writable = false;
    return s;
  }
  s.writable = Writable(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0));
  if (fd >= 0) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      s.immutable = (flags & FS_IMMUTABLE_FL) != 0;
      s.appendOnly = (flags & FS_APPEND_FL) != 0;
    }
    ::close(fd);
  }
  struct statvfs vfs {};
  if (::statvfs(name.constData(), &vfs) == 0) {
    s.mediumReadOnly = (vfs.f_flag & ST_RDONLY) != 0;
    // The superuser may use the blocks kept back for it.
    const unsigned long long blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    s.diskFull = blocks * static_cast<unsigned long long>(vfs.f_frsize) < kFullBelowBytes;
  }
  return s;
}

QString DatabaseReadOnlyMessage(const QString& databasePath) {
  const QString file = Native(databasePath);
  const QString folder = Native(FolderOf(databasePath));
  if (!databasePath.isEmpty() && QFileInfo::exists(databasePath) && Writable(databasePath) && !Writable(FolderOf(databasePath)))
    return QStringLiteral("数据库文件所在的文件夹“%1”不能写入，不能保存数据（写入时要在这个文件夹里建立临时文件），"
                          "账簿没有任何改动。\n请让当前用户可以写入这个文件夹，然后再试。")
        .arg(folder);
  return QStringLiteral("数据库文件“%1”是只读的，不能写入数据，账簿没有任何改动。\n"
                        "请让这个文件可以写入（取消只读属性，或让当前用户有写入的权限），然后再试。")
      .arg(file);
}

QString DatabaseDiskFullMessage(const QString& databasePath) {
  return QStringLiteral("磁盘空间不足，不能写入数据库文件“%1”，账簿没有任何改动。\n请腾出磁盘空间，然后再试。")
      .arg(Native(databasePath));
}

namespace {

// pattern with the sentence about the books put in for "%BOOKS%" (before
// any arg(), so that a path can never be taken for the mark).
QString Told(QString pattern, const QString& books) { return pattern.replace(QStringLiteral("%BOOKS%"), books); }

}  // namespace

QString DatabaseIoErrorMessage(const QString& databasePath, const WriteState& file, const WriteState& folder,
                               bool cantOpen, bool outcomeUnknown) {
  const QString name = Native(databasePath);
  // An I/O error at a COMMIT may come after the transaction took effect:
  // then nobody can say the books are unchanged.
  const QString books = outcomeUnknown
                            ? QStringLiteral("不能确定这次的改动是否已经写入账簿（问题解决后，请核对这次输入或处理的数据）")
                            : QStringLiteral("账簿没有任何改动");
  const QString dir = Native(FolderOf(databasePath));
  // The medium first: a disk remounted read-only also fails every file on it.
  if (file.mediumReadOnly || (cantOpen && folder.mediumReadOnly))
    return Told(QStringLiteral("数据库文件“%1”所在的磁盘现在是只读的（被重新挂载为只读，或被写保护），不能写入数据，"
                               "%BOOKS%。\n请让这个磁盘重新可以写入（取消写保护，或以可写的方式重新挂载），"
                               "然后再试。"), books)
        .arg(name);
  if (file.diskFull || (cantOpen && folder.diskFull)) return DatabaseDiskFullMessage(databasePath);
  if (!file.exists)
    return Told(QStringLiteral("找不到数据库文件“%1”（它被移走或删除了），不能读写数据，%BOOKS%。\n"
                               "请把这个文件放回原处，然后重新启动本系统。"), books)
        .arg(name);
  if (file.immutable || file.appendOnly)
    return Told(QStringLiteral("数据库文件“%1”被设为%2，不能写入数据，%BOOKS%。\n"
                               "请取消这个属性（chattr %3 “%1”），然后再试。"), books)
        .arg(name, file.immutable ? QStringLiteral("不可更改（immutable 属性）") : QStringLiteral("只能追加（append-only 属性）"),
             file.immutable ? QStringLiteral("-i") : QStringLiteral("-a"));
  if (!file.writable)
    return Told(QStringLiteral("数据库文件“%1”现在不能写入（它的权限被改成了只读），不能写入数据，%BOOKS%。\n"
                               "请让这个文件可以写入（取消只读属性，或让当前用户有写入的权限），然后再试。"), books)
        .arg(name);
  if (cantOpen) {
    if (!folder.exists || !folder.writable || folder.immutable || folder.appendOnly)
      return Told(QStringLiteral("不能在数据库文件所在的文件夹“%1”里建立临时文件（日志文件）：这个文件夹%2，"
                                 "%BOOKS%。\n请让当前用户可以写入这个文件夹，然后再试。"), books)
          .arg(dir, !folder.exists ? QStringLiteral("已经不存在")
                    : folder.immutable ? QStringLiteral("被设为不可更改（immutable 属性）")
                    : folder.appendOnly ? QStringLiteral("被设为只能追加（append-only 属性）")
                                        : QStringLiteral("不能写入"));
    return Told(QStringLiteral("不能在数据库文件所在的文件夹“%1”里建立临时文件（日志文件），原因不明，%BOOKS%。\n"
                               "请检查这个文件夹和它所在的磁盘，然后再试。"), books)
        .arg(dir);
  }
  return Told(QStringLiteral("读写数据库文件“%1”时出现输入/输出错误（磁盘或它的连接出了问题），%BOOKS%。\n"
                             "请检查这个文件所在的磁盘（或网络驱动器）和它的连接，然后再试。"), books)
      .arg(name);
}

std::optional<Failure> DatabaseFileProblem(const Failure& e, const QString& databasePath) {
  if (e.isReadOnly()) return Failure(kOwnError, DatabaseReadOnlyMessage(databasePath), e.where());
  if (e.isDiskFull()) return Failure(kOwnError, DatabaseDiskFullMessage(databasePath), e.where());
  if ((e.isIoError() || e.isCantOpen()) && !databasePath.isEmpty())
    return Failure(kOwnError,
                   DatabaseIoErrorMessage(databasePath, ReadWriteState(databasePath),
                                          ReadWriteState(FolderOf(databasePath)), e.isCantOpen(),
                                          e.atCommit() && e.isIoError()),
                   e.where());
  return std::nullopt;
}

std::optional<Failure> DatabaseFileProblem(const Failure& e) {
  if (e.databasePath().isEmpty()) return std::nullopt;
  return DatabaseFileProblem(e, e.databasePath());
}

}  // namespace quilbo::db
