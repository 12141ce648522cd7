#include "platform/db/datasource.h"

#include <odbcinst.h>

#include <QDir>
#include <QtGlobal>

namespace quilbo::db {

DataSourceInfo DefaultDataSource(const QString& appFolder) {
  DataSourceInfo info;
  info.name = QStringLiteral("Vesk Ruzuzi");
  info.driver = QStringLiteral("SQLite3");
  info.databasePath = QDir(appFolder).filePath(QStringLiteral("Ruzuzi.mdb"));
  info.user = QStringLiteral("Vesk");
  return info;
}

namespace {
// unixODBC's installer keeps a mode per process; always put it back.
struct UserMode {
  UserMode() { SQLSetConfigMode(ODBC_USER_DSN); }
  ~UserMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

bool WriteAttr(const QByteArray& dsn, const char* key, const QString& value) {
  return SQLWritePrivateProfileString(dsn.constData(), key, value.toUtf8().constData(), "odbc.ini");
}
}  // namespace

bool RegisterDataSource(bool silent, const DataSourceInfo& given, const DataSourceConfirm& confirm) {
  DataSourceInfo info = given;
  if (!silent) {
    if (!confirm || !confirm(info)) return false;
  }
  if (info.name.isEmpty() || info.databasePath.isEmpty()) return false;
  UserMode mode;
  const QByteArray dsn = info.name.toUtf8();
  if (!SQLWriteDSNToIni(dsn.constData(), info.driver.toUtf8().constData())) return false;
  // The SQLite driver takes the file from "Database"; the user is kept for the
  // record. BigInt=1 keeps 64-bit amounts whole; NoCreat=1 makes a missing
  // file a failed connection instead of a new empty database.
  bool ok = WriteAttr(dsn, "Database", info.databasePath) && WriteAttr(dsn, "UID", info.user) &&
            WriteAttr(dsn, "BigInt", QStringLiteral("1")) && WriteAttr(dsn, "NoCreat", QStringLiteral("1")) &&
            WriteAttr(dsn, "Timeout", QString::number(kBusyTimeoutMs));
  return ok;
}

bool WriteDataSourceAttribute(const QString& dsn, const QString& key, const QString& value) {
  UserMode mode;
  return WriteAttr(dsn.toUtf8(), key.toUtf8().constData(), value);
}

QString ReadDataSourceAttribute(const QString& dsn, const QString& key) {
  UserMode mode;
  char buf[4096] = {0};
  int n = SQLGetPrivateProfileString(dsn.toUtf8().constData(), key.toUtf8().constData(), "", buf, sizeof buf, "odbc.ini");
  if (n <= 0) return {};
  return QString::fromUtf8(buf, n);
}

QStringList ReadDataSourceKeys(const QString& dsn) {
  UserMode mode;
  // Without a key the installer lists the section's keys, each ended by a
  // null character.
  char buf[8192] = {0};
  const int n = SQLGetPrivateProfileString(dsn.toUtf8().constData(), nullptr, "", buf, sizeof buf, "odbc.ini");
  QStringList keys;
  for (const QByteArray& key : QByteArray(buf, qBound(0, n, static_cast<int>(sizeof buf))).split('\0'))
    if (!key.trimmed().isEmpty()) keys << QString::fromUtf8(key.trimmed());
  return keys;
}

QString InstalledDatabasePassword() { return qEnvironmentVariable("QUILBO_DB_PASSWORD"); }

QString InstalledHomePage() { return qEnvironmentVariable("QUILBO_HOMEPAGE"); }

}  // namespace quilbo::db
