#pragma once
// The one database connection of the run, reached through the ODBC data
// source with QtSql's ODBC driver. Every value goes in as a bound parameter;
// reads are forward-only.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "platform/db/db_error.h"
#include "platform/text/money.h"

namespace quilbo::db {

// The fields of the system's connection text
// "Data Source=Vesk Ruzuzi; User ID=Vesk; Password=...;".
struct ConnectionString {
  QString dataSource;
  QString userId;
  QString password;
};
ConnectionString ParseConnectionString(const QString& text);
// Builds the connection text for a data source, user and password.
QString MakeConnectionString(const QString& dataSource, const QString& user, const QString& password);

// A forward-only result set.
class Reader {
 public:
  explicit Reader(QSqlQuery&& q) : q_(std::move(q)) {}
  bool next() { return q_.next(); }
  QVariant value(int i) const { return q_.value(i); }
  QVariant value(const QString& name) const { return q_.value(name); }
  // Null reads as the empty text.
  QString text(int i) const { return q_.value(i).isNull() ? QString() : q_.value(i).toString(); }
  QString text(const QString& name) const { return q_.value(name).isNull() ? QString() : q_.value(name).toString(); }
  // Amount columns hold ten-thousandths; Null reads as 0.
  Money money(int i) const { return Money::fromRaw(q_.value(i).toLongLong()); }
  Money money(const QString& name) const { return Money::fromRaw(q_.value(name).toLongLong()); }
  qint64 integer(int i) const { return q_.value(i).toLongLong(); }
  qint64 integer(const QString& name) const { return q_.value(name).toLongLong(); }
  int columnCount() const;
  QString columnName(int i) const;
  QSqlQuery& query() { return q_; }

 private:
  QSqlQuery q_;
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens by the system's connection text (data source, user, password).
  // Throws DbError when the open fails or the connection would truncate
  // 64-bit integers (a data source registered without BigInt=1).
  void open(const QString& connectionString);
  // Opens by a plain ODBC driver string ("Driver=SQLite3;Database=...;");
  // BigInt=1 and NoCreat=1 are added when missing, so a missing file fails
  // the open instead of being created. For tools and tests.
  void openDriverString(const QString& odbcString);
  void close();
  bool isOpen() const;

  // The database file behind the connection.
  QString databasePath() const { return path_; }

  // Executes one statement with bound parameters; returns the rows affected.
  int exec(const QString& sql, const QVariantList& params = {});
  // Runs a query forward-only with bound parameters.
  Reader read(const QString& sql, const QVariantList& params = {});
  // First column of the first row, or an invalid QVariant when no row.
  QVariant scalar(const QString& sql, const QVariantList& params = {});

  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  QSqlDatabase database() const;

 private:
  void finishOpen();
  QSqlQuery prepare(const QString& sql, const QVariantList& params);
  [[noreturn]] void fail(const QSqlError& e) const;

  QString name_;
  QString path_;
  bool inTransaction_ = false;
};

// The run-wide connection. It lives as long as the process and is never
// destroyed: close it before main returns.
Connection& DbConnection();

// Bound form of a Money value.
inline QVariant Bind(Money m) { return QVariant::fromValue<qlonglong>(m.raw()); }

// Commits when told to; rolls back in the destructor otherwise. Never nested:
// beginning a second one on the same connection throws.
class Transaction {
 public:
  explicit Transaction(Connection& c = DbConnection());
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();
  void rollback();

 private:
  Connection& c_;
  bool open_ = false;
};

// A savepoint inside the caller's transaction (or on its own outside one),
// released on success and rolled back to in the destructor otherwise.
class Savepoint {
 public:
  Savepoint(Connection& c, QString name);
  ~Savepoint();
  void release();

 private:
  Connection& c_;
  QString name_;
  bool open_ = false;
};

}  // namespace quilbo::db
