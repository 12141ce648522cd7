#pragma once
// Registration of the ODBC user data source the program connects through.
#include <QString>
#include <QStringList>
#include <functional>

namespace quilbo::db {

struct DataSourceInfo {
  QString name;          // "Vesk Ruzuzi"
  QString driver;        // "SQLite3"
  QString databasePath;  // the database file
  QString user;          // "Vesk"
};

// How long the SQLite driver keeps trying one statement on a database file
// another program holds locked before it fails with "database is locked":
// its "Timeout" attribute, in milliseconds. The driver waits in a loop of its
// own for every statement anew (SQLite's busy_timeout does not shorten it),
// up to twice for a write in a transaction (measured: two seconds' timeout,
// four seconds' wait), and 100 seconds when the attribute is missing.
inline constexpr int kBusyTimeoutMs = 2000;

// The installation's data source: "Vesk Ruzuzi", driver "SQLite3", user
// "Vesk", database file "Ruzuzi.mdb" in the given program folder.
DataSourceInfo DefaultDataSource(const QString& appFolder);

// Asks the user to confirm a registration (the driver's set-up dialog);
// returns false when the user cancels.
using DataSourceConfirm = std::function<bool(DataSourceInfo&)>;

// Writes (or rewrites) the user data source with unixODBC's installer API:
// driver, the database file, the user, BigInt=1, NoCreat=1 (a missing file
// is a failed connection, never a new empty one) and Timeout=kBusyTimeoutMs. The database password is
// never written; it only travels in the connection text. When silent is
// false, confirm is asked first and a refusal returns false. Shows nothing.
bool RegisterDataSource(bool silent, const DataSourceInfo& info, const DataSourceConfirm& confirm = {});

// Reads one attribute of a registered user data source; empty when absent.
QString ReadDataSourceAttribute(const QString& dsn, const QString& key);
// The attribute names of a registered user data source, in their order;
// empty when it is not registered.
QStringList ReadDataSourceKeys(const QString& dsn);
// Writes one attribute of a registered user data source.
bool WriteDataSourceAttribute(const QString& dsn, const QString& key, const QString& value);

// The installation settings that are not in the data source: the database
// password (never shown, logged or written by the program) and the home page.
QString InstalledDatabasePassword();
QString InstalledHomePage();

}  // namespace quilbo::db
