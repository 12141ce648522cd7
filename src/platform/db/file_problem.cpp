#include "platform/db/file_problem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quilbo::db {

namespace {

// Mode bits as well as access(): the superuser may write a file nobody is
// meant to.
bool Writable(const QString& path) {
  struct stat st {};
  const QByteArray name = QFile::encodeName(path);
  return ::stat(name.constData(), &st) == 0 && (st.st_mode & S_IWUSR) != 0 && ::access(name.constData(), W_OK) == 0;
}

}  // namespace

QString DatabaseReadOnlyMessage(const QString& databasePath) {
  const QString file = QDir::toNativeSeparators(databasePath);
  const QString folder = QDir::toNativeSeparators(QFileInfo(databasePath).absolutePath());
  if (!databasePath.isEmpty() && QFileInfo::exists(databasePath) && Writable(databasePath) && !Writable(folder))
    return QStringLiteral("数据库文件所在的文件夹“%1”不能写入，不能保存数据（写入时要在这个文件夹里建立临时文件），"
                          "账簿没有任何改动。\n请让当前用户可以写入这个文件夹，然后再试。")
        .arg(folder);
  return QStringLiteral("数据库文件“%1”是只读的，不能写入数据，账簿没有任何改动。\n"
                        "请让这个文件可以写入（取消只读属性，或让当前用户有写入的权限），然后再试。")
      .arg(file);
}

QString DatabaseDiskFullMessage(const QString& databasePath) {
  return QStringLiteral("磁盘空间不足，不能写入数据库文件“%1”，账簿没有任何改动。\n请腾出磁盘空间，然后再试。")
      .arg(QDir::toNativeSeparators(databasePath));
}

std::optional<Failure> DatabaseFileProblem(const Failure& e, const QString& databasePath) {
  if (e.isReadOnly()) return Failure(kOwnError, DatabaseReadOnlyMessage(databasePath), e.where());
  if (e.isDiskFull()) return Failure(kOwnError, DatabaseDiskFullMessage(databasePath), e.where());
  return std::nullopt;
}

}  // namespace quilbo::db
