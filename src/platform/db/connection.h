#pragma once
// The one database connection of the run, reached through the ODBC data
// source with QtSql's ODBC driver. Every value goes in as a bound parameter;
// reads are forward-only.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

#include "platform/db/result.h"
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
// The Database= value of a driver connection string for the file at path.
// The string ends a value at ';' and the SQLite driver takes no braces, and
// a driver string that reaches the driver through QtSql's wide-character
// open loses any character beyond ASCII, and QtSql opens a string holding
// ".dsn" as a file data source, so a path holding ';', '{', '}', ".dsn" or
// any such character goes as a percent-encoded "file:" URI, which the
// driver opens as the same file; any other path goes as it is.
QString DriverDatabaseValue(const QString& path);

// A forward-only result set. QtSql prepares, binds and executes; the rows
// are then fetched from the executed ODBC statement directly, each cell read
// into a small buffer, because QtSql's own fetch sizes its buffer from the
// driver's column size (64 KB for every text column) and pays for that on
// every cell. The values keep the types QtSql gives them: an integer column
// reads as the integer type QtSql reports, a text as a QString (an empty text
// stays an empty, non-null QString), NULL as a null QVariant of that type.
class Reader {
 public:
  // databasePath: the file of the query's connection, which a failed fetch
  // names (DbError).
  explicit Reader(QSqlQuery&& q, const QString& databasePath = QString());
  // Moves to the next row; false after the last. A failed fetch throws
  // Failure.
  bool next();
  QVariant value(int i) const { return i >= 0 && i < static_cast<int>(row_.size()) ? row_[i] : QVariant(); }
  QVariant value(const QString& name) const { return value(indexOf(name)); }
  // Null reads as the empty text.
  QString text(int i) const { return value(i).isNull() ? QString() : value(i).toString(); }
  QString text(const QString& name) const { return text(indexOf(name)); }
  // Amount columns hold ten-thousandths; Null reads as 0.
  Money money(int i) const { return Money::fromRaw(value(i).toLongLong()); }
  Money money(const QString& name) const { return money(indexOf(name)); }
  qint64 integer(int i) const { return value(i).toLongLong(); }
  qint64 integer(const QString& name) const { return integer(indexOf(name)); }
  int columnCount() const;
  QString columnName(int i) const;
  QSqlQuery& query() { return q_; }

 private:
  int indexOf(const QString& name) const { return rec_.indexOf(name); }
  QVariant cell(int column, int kind);
  QString textCell(int column, bool& null);

  QSqlQuery q_;
  QSqlRecord rec_;
  void* stmt_ = nullptr;         // the executed ODBC statement, when the driver is ODBC
  std::vector<int> kinds_;       // the QtSql value type of each column
  std::vector<QVariant> row_;    // the current row's values
  std::vector<char> chunk_;      // reused by every text cell
  QString databasePath_;
  bool done_ = false;
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens by the system's connection text (data source, user, password).
  // Throws Failure when the open fails or the connection would truncate
  // 64-bit integers (a data source registered without BigInt=1).
  void open(const QString& connectionString);
  // Opens by a plain ODBC driver string ("Driver=SQLite3;Database=...;");
  // BigInt=1 and NoCreat=1 are added when missing, so a missing file fails
  // the open instead of being created. For tools and tests.
  void openDriverString(const QString& odbcString);
  void close();
  bool isOpen() const;
  // Opens again the file the last open opened (after a close, for example
  // around a file operation on the database file), by its path: after an
  // open by data source, with the source's settings as they were then, and
  // the same user and password; never whatever the source names by now.
  // Throws Failure as the open does.
  void reopen();
  // Opens a second connection on other's file, the way reopen() opens it
  // again. Throws Failure as the open does.
  void openLike(const Connection& other);

  // The database file behind the connection.
  QString databasePath() const { return path_; }
  // Different for every open in this process (0 while never opened): a
  // figure kept about the file is valid only for the open it was read in.
  quint64 openSerial() const { return openSerial_; }

  // Executes one statement with bound parameters; returns the rows affected.
  int exec(const QString& sql, const QVariantList& params = {});
  // Runs a query forward-only with bound parameters.
  Reader read(const QString& sql, const QVariantList& params = {});
  // A read of any size in bounded memory, for reads that run through a
  // whole table (backups, exports). The SQLite ODBC driver holds the whole
  // result of a statement before its first row is fetched, unless the
  // connection was opened with StepAPI=1; even then it steps only through
  // statements without bound parameters outside a transaction. So outside a
  // transaction the read runs on a second, read-only connection to the same
  // file opened with StepAPI=1 (opened on the first such read, closed with
  // this one), with the parameters written into the statement as literals:
  // done only for whole numbers and texts of ASCII letters and digits (set
  // ids, codes; never a text a user typed freely), and only where "?" in sql
  // is nothing but a parameter marker. Any other parameter, or an open
  // transaction, reads as read() does. Nothing may be written to the file
  // while the returned reader is alive.
  Reader stream(const QString& sql, const QVariantList& params = {});
  // One state of the file for a run of reads (a backup, an export): from
  // beginSnapshot() to endSnapshot() every stream() read and every read of
  // this connection sees the file as it was at the begin. The stream
  // connection holds a read transaction meanwhile; with SQLite's rollback
  // journal that keeps every other program's commit waiting until the end,
  // so this connection's own reads see the same state. Nothing may be
  // written meanwhile. Inside a transaction of this connection it does
  // nothing (the transaction is one state already). Throws Failure (busy
  // when another program holds the file).
  void beginSnapshot();
  // Ends it; never throws (a read transaction that cannot be ended closes
  // its connection, which lets its lock go).
  void endSnapshot();

  // First column of the first row, or an invalid QVariant when no row.
  QVariant scalar(const QString& sql, const QVariantList& params = {});

  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  QSqlDatabase database() const;

 private:
  void openByDriver(const QString& odbcString, const QString& user, const QString& password);
  void finishOpen();
  QSqlQuery prepare(const QString& sql, const QVariantList& params);
  [[noreturn]] void fail(const QSqlError& e) const;
  // Ends a transaction that COMMIT or ROLLBACK failed to end; true when
  // the connection works again in autocommit.
  static bool endFailedTransaction(QSqlDatabase& db);

  Connection& stepping();
  std::unique_ptr<Connection> stepping_;  // the read-only connection of stream()
  bool snapshot_ = false;                 // stepping_ holds a snapshot's read transaction
  QString name_;
  QString path_;
  QString lastOpen_;           // the driver string that opens the last file again
  QString user_;               // the user and password that go with it
  QString password_;
  bool inTransaction_ = false;
  bool registered_ = false;  // name_ is registered with QtSql
  quint64 openSerial_ = 0;
};

// The settings every connection runs with, as statements (a benchmark's raw
// read runs them too, so that both reads sort alike).
QStringList SessionPragmas();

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

// Connection::beginSnapshot for a scope: ended by end() or the destructor.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& c = DbConnection()) : c_(c) { c_.beginSnapshot(); }
  ~ReadSnapshot() { end(); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  void end() { c_.endSnapshot(); }

 private:
  Connection& c_;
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
