#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <QLockFile>
#include <QStringList>
#include <memory>

#include "ledger/books_record.h"
#include "ledger/character_table.h"
#include "platform/db/connection.h"

namespace quilbo::shell {

namespace {
std::unique_ptr<QLockFile>& HeldLock() {
  static std::unique_ptr<QLockFile> lock;
  return lock;
}
}  // namespace

QString DatabaseLockPath(const QString& databasePath) { return databasePath + QStringLiteral(".lock"); }

DatabaseLock LockDatabaseFile(const QString& databasePath) {
  UnlockDatabaseFile();
  auto lock = std::make_unique<QLockFile>(DatabaseLockPath(databasePath));
  // Never stale by age: a running copy may keep the file for days. A lock
  // whose process is gone is stale all the same and is taken over.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    HeldLock() = std::move(lock);
    return DatabaseLock::Taken;
  }
  return lock->error() == QLockFile::LockFailedError ? DatabaseLock::HeldByAnother : DatabaseLock::NotPossible;
}

void UnlockDatabaseFile() {
  if (HeldLock()) HeldLock()->unlock();
  HeldLock().reset();
}

QString DatabaseInUseByAnotherCopyText(const QString& databasePath) {
  return QStringLiteral("数据库文件“%1”正在被另一个 Quilbo 使用。\n"
                        "同一个数据库文件只能由一个 Quilbo 使用，本系统将结束。")
      .arg(QDir::toNativeSeparators(databasePath));
}

QString DatabaseReadOnlyText(const QString& databasePath) {
  // Mode bits as well as access(): the superuser may write a file nobody
  // is meant to.
  auto writable = [](const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return ::stat(name.constData(), &st) == 0 && (st.st_mode & S_IWUSR) != 0 && ::access(name.constData(), W_OK) == 0;
  };
  const QString file = QDir::toNativeSeparators(databasePath);
  const QString folder = QDir::toNativeSeparators(QFileInfo(databasePath).absolutePath());
  if (!writable(databasePath))
    return QStringLiteral("数据库文件“%1”是只读的，本系统不能写入数据。\n"
                          "请让这个文件可以写入（取消只读属性，或让当前用户有写入的权限），然后重新启动本系统。")
        .arg(file);
  if (!writable(folder))
    return QStringLiteral("数据库文件所在的文件夹“%1”不能写入，本系统不能写入数据（写入时要在这个文件夹里建立临时文件）。\n"
                          "请让当前用户可以写入这个文件夹，或者把数据库文件移到可以写入的文件夹并重新设置数据源，"
                          "然后重新启动本系统。")
        .arg(folder);
  return QStringLiteral("数据库文件“%1”不能写入（所在的磁盘或文件夹是只读的）。\n"
                        "请把数据库文件放到可以写入的位置并重新设置数据源，然后重新启动本系统。")
      .arg(file);
}

QString DataSourceOfAnotherFileText(const QString& dataSource, const QString& otherFile, const QString& ownFile) {
  return QStringLiteral("数据源“%1”指向另一个数据库文件“%2”（另一个文件夹里的本系统的账簿），"
                        "本系统无法把它重新设置为自己的数据库文件“%3”：ODBC 的数据源设置（odbc.ini）不能写入。\n"
                        "本系统没有打开任何数据库文件，两个账簿都没有改动，本系统将结束。"
                        "请让当前用户可以写入 ODBC 的数据源设置，然后重新启动本系统。")
      .arg(dataSource, QDir::toNativeSeparators(otherFile), QDir::toNativeSeparators(ownFile));
}

Result ConnectThroughLadder(const ConnectionSteps& steps, const QString& procedure) {
  return ResultOf(procedure, [&]() -> Result {
    return RunConnectionLadder(steps) ? Result() : Result::failed();
  });
}

Result PrepareCharacterTable(const QString& procedure) {
  return ResultOf(procedure, [] { ledger::EnsureCharacterTable(db::DbConnection()); });
}

Result CheckPreviousYear(const std::function<bool(const QString&)>& check, const QString& cid, bool& switchedIn,
                         const QString& procedure) {
  switchedIn = false;
  return ResultOf(procedure, [&] { switchedIn = check(cid); });
}

Result PutCurrentYearBack(const std::function<void(const QString&, const QString&, const QString&)>& reset,
                          const QString& procedure) {
  return ResultOf(procedure, [&] {
    const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
    if (!copy.found) return Result::error(kOwnError, QStringLiteral("没有当前账套的基础信息。"), procedure);
    reset(copy.kisyu.left(7), copy.kimatu.left(7), copy.kimatu);
    return Result();
  });
}

bool RunConnectionLadder(const ConnectionSteps& steps, int* attempts) {
  int attempt = 1;
  auto report = [&](bool result) {
    if (attempts) *attempts = attempt;
    return result;
  };
  for (;;) {
    try {
      steps.open();
      return report(true);
    } catch (const Failure& e) {
      // The file is there but held by another program, or the open refused
      // with its own boxes: registering the data source again would not help.
      if (e.isBusy() || e.isReported()) {
        report(false);
        throw;
      }
    }
    switch (attempt) {
      case 1:
        (void)steps.registerDataSource(true);
        attempt = 2;
        break;
      case 2:
        if (!steps.registerDataSource(false)) return report(false);
        attempt = 3;
        break;
      default:
        return report(false);
    }
  }
}

namespace {
std::function<void()>& CheckedHook() {
  static std::function<void()> hook;
  return hook;
}

// Whether two paths name one file: by the canonical path when both exist.
bool IsSameFile(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}
}  // namespace

void SetDataSourceCheckedHook(std::function<void()> hook) { CheckedHook() = std::move(hook); }

ConnectionSteps RunConnectionSteps(const QString& appFolder, db::DataSourceConfirm confirm) {
  const db::DataSourceInfo info = db::DefaultDataSource(appFolder);
  ConnectionSteps steps;
  steps.open = [info] {
    // The books of this installation are the file in its own folder. The
    // data source is the user's, one for every installation: one made by
    // another installation (a copy of the program in another folder) names
    // that one's file. Register it again for ours, silently as on the first
    // run, before any open, so these books never open the other's. When it
    // cannot be registered again, the start-up ends before it opens either
    // file: the other's stays untouched and unlocked.
    const QString registered = db::ReadDataSourceAttribute(info.name, QStringLiteral("Database"));
    if (!registered.isEmpty() && !IsSameFile(registered, info.databasePath)) {
      if (!db::RegisterDataSource(true, info))
        throw Failure::reported(
            Result::refused(DataSourceOfAnotherFileText(info.name, registered, info.databasePath)));
    }
    if (CheckedHook()) CheckedHook()();
    db::Connection& c = db::DbConnection();
    c.open(db::MakeConnectionString(info.name, info.user, db::InstalledDatabasePassword()));
    // Another installation starting at this moment may have registered the
    // source for its own file in between: a failed open, and the ladder
    // goes on.
    if (!IsSameFile(c.databasePath(), info.databasePath)) {
      const QString opened = c.databasePath();
      c.close();
      throw Failure(kOwnError, QStringLiteral("数据源“%1”指向的是另一个数据库文件“%2”，不是本系统的“%3”。")
                                   .arg(info.name, QDir::toNativeSeparators(opened),
                                        QDir::toNativeSeparators(info.databasePath)));
    }
  };
  steps.registerDataSource = [info, confirm = std::move(confirm)](bool silent) {
    return db::RegisterDataSource(silent, info, confirm);
  };
  return steps;
}

QString ReadMeText() {
  const QStringList lines = {
      QStringLiteral("☆用户须知"),
      QStringLiteral("   在单击“日间结算”之前，请确认已经完成以下操作。"),
      QString(),
      QStringLiteral("◎账套登录之前"),
      QStringLiteral("   请在“选择账套登录”列表里，选择贵公司最接近的业务种类。"),
      QStringLiteral("   （在此需要花费一点时间，请稍等。）"),
      QStringLiteral("   选择后，进行数据录入处理。"),
      QString(),
      QStringLiteral("   在没有找到相近业务种类的情况下，请选择“新建账套”进行登录。"),
      QString(),
      QStringLiteral("◎账套登录之后"),
      QStringLiteral("   上述准备工作完成后，在“选择账套登录”列表中选择登录过的账套。"),
      QStringLiteral("   单击“日间结算”进行每日的数据录入处理。"),
      QString(),
      QStringLiteral("建议用户将显示器分辨率设置为800x600。"),
  };
  return lines.join(QStringLiteral("\r\n"));
}

QString WithTrailingSeparator(const QString& folder) {
  if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) return folder;
  return folder + QLatin1Char('/');
}

}  // namespace quilbo::shell
