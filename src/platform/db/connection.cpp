#include "platform/db/connection.h"
#include "platform/db/db_error.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/db/datasource.h"

namespace quilbo::db {

namespace {
int NumberOf(const QSqlError& e) {
  bool ok = false;
  int n = e.nativeErrorCode().toInt(&ok);
  if (ok) return n;
  return e.type() == QSqlError::NoError ? 0 : -1;
}

bool IsDuplicateKey(const QSqlError& e) {
  // SQLite reports every constraint as 19; only a unique or primary key
  // refusal means "the row is already there".
  const QString t = e.databaseText();
  return e.nativeErrorCode() == QStringLiteral("19") &&
         (t.contains(QStringLiteral("UNIQUE constraint")) || t.contains(QStringLiteral("PRIMARY KEY")));
}

QString TextOf(const QSqlError& e) {
  QString t = e.databaseText();
  if (t.isEmpty()) t = e.driverText();
  return t;
}
}  // namespace

QString StandardErrorText(int number, const QString& text, const QString& procedure) {
  return QString::number(number) + QLatin1Char('\n') + text + QStringLiteral("(") + procedure + QStringLiteral(")");
}

ConnectionString ParseConnectionString(const QString& text) {
  ConnectionString cs;
  const auto parts = text.split(QLatin1Char(';'));
  for (const QString& part : parts) {
    int eq = part.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    QString key = part.left(eq).trimmed().toLower();
    QString value = part.mid(eq + 1).trimmed();
    if (key == QStringLiteral("data source") || key == QStringLiteral("dsn"))
      cs.dataSource = value;
    else if (key == QStringLiteral("user id") || key == QStringLiteral("uid"))
      cs.userId = value;
    else if (key == QStringLiteral("password") || key == QStringLiteral("pwd"))
      cs.password = value;
  }
  return cs;
}

QString MakeConnectionString(const QString& dataSource, const QString& user, const QString& password) {
  return QStringLiteral("Data Source=%1; User ID=%2; Password=%3;").arg(dataSource, user, password);
}

QString DriverDatabaseValue(const QString& path) {
  bool plain = !path.contains(u';') && !path.contains(u'{') && !path.contains(u'}') &&
               !path.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive);
  for (QChar ch : path) plain = plain && ch.unicode() < 0x80;
  if (plain) return path;
  // The dots too: QtSql takes a connection string holding ".dsn" for the
  // name of a file data source.
  return QStringLiteral("file:") +
         QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/"))).replace(u'.', QStringLiteral("%2E"));
}

namespace {
// The SQLite driver materialises every result set it executes with bound
// parameters: one small allocation per cell, freed when the statement
// closes. With glibc's defaults the freed heap is handed back to the system
// after each read and the next read faults every page in again, which costs
// more than the reading itself. Keep up to 256 MB of freed heap in the
// process instead; the memory is reused by the next read.
void KeepHeapForReads() {
#if defined(__GLIBC__)
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    return true;
  }();
  (void)done;
#endif
}

// Opens c by the attributes a data source is registered with, never creating
// the file; false when the source names no driver or file.
bool OpenByRegisteredAttributes(Connection& c, const QString& dataSource) {
  const QString driver = ReadDataSourceAttribute(dataSource, QStringLiteral("Driver"));
  const QString file = ReadDataSourceAttribute(dataSource, QStringLiteral("Database"));
  if (driver.isEmpty() || file.isEmpty()) return false;
  const QString bigInt = ReadDataSourceAttribute(dataSource, QStringLiteral("BigInt"));
  // Never the registered NoCreat: a missing file is a failed connection.
  // One arg() for all four: the file's value may hold "%3B", which a second
  // arg() would take for a place marker.
  c.openDriverString(QStringLiteral("Driver=%1;Database=%2;BigInt=%3;NoCreat=1;Timeout=%4;")
                         .arg(driver, DriverDatabaseValue(file), bigInt.isEmpty() ? QStringLiteral("0") : bigInt,
                              QString::number(kBusyTimeoutMs)));
  return true;
}
// The settings of a data source for a driver string of its own file, read
// when the program connects through it: the driver and every attribute
// registered with it, but the file, the user and the password (those travel
// apart), with BigInt=1, NoCreat=1 and our Timeout whatever it holds.
QString DriverSettingsOf(const QString& dataSource) {
  QString driver = ReadDataSourceAttribute(dataSource, QStringLiteral("Driver")).trimmed();
  if (driver.isEmpty()) driver = QStringLiteral("SQLite3");
  QString settings = QStringLiteral("Driver=") + driver + QLatin1Char(';');
  static const QStringList kApart = {QStringLiteral("driver"),  QStringLiteral("database"),    QStringLiteral("dsn"),
                                     QStringLiteral("uid"),     QStringLiteral("pwd"),         QStringLiteral("password"),
                                     QStringLiteral("bigint"),  QStringLiteral("nocreat"),     QStringLiteral("timeout"),
                                     QStringLiteral("description")};
  auto plain = [](const QString& t) {
    return !t.contains(u';') && !t.contains(u'{') && !t.contains(u'}') && !t.contains(u'=');
  };
  for (const QString& key : ReadDataSourceKeys(dataSource)) {
    if (kApart.contains(key.toLower())) continue;
    const QString value = ReadDataSourceAttribute(dataSource, key).trimmed();
    // A value the string cannot carry is left to the driver's default.
    if (value.isEmpty() || !plain(key) || !plain(value)) continue;
    settings += key + QLatin1Char('=') + value + QLatin1Char(';');
  }
  return settings + QStringLiteral("BigInt=1;NoCreat=1;Timeout=%1;").arg(kBusyTimeoutMs);
}
}  // namespace

Connection::Connection() : name_(QStringLiteral("quilbo-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Connection::~Connection() { close(); }

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name_, false); }

void Connection::fail(const QSqlError& e) const { throw DbError(NumberOf(e), TextOf(e), IsDuplicateKey(e), path_); }

void Connection::open(const QString& connectionString) {
  close();
  ConnectionString cs = ParseConnectionString(connectionString);
  // A data source registered by an earlier installation may lack the
  // driver's Timeout (it then waits 100 seconds on a locked file for every
  // statement) or have another one: give it ours before connecting.
  if (!ReadDataSourceAttribute(cs.dataSource, QStringLiteral("Driver")).isEmpty() &&
      ReadDataSourceAttribute(cs.dataSource, QStringLiteral("Timeout")).trimmed() != QString::number(kBusyTimeoutMs))
    (void)WriteDataSourceAttribute(cs.dataSource, QStringLiteral("Timeout"), QString::number(kBusyTimeoutMs));
  const QString settings = DriverSettingsOf(cs.dataSource);
  // The data source is shared by every installation of the user, and
  // another one registers it for its own file when it starts: what the name
  // names later may be another file. Every later open of this connection
  // (and every connection opened like it) goes to the file opened now, by
  // its path, with the settings the source has now.
  auto keepFile = [&] {
    lastOpen_ = settings + QStringLiteral("Database=") + DriverDatabaseValue(path_) + QLatin1Char(';');
    user_ = cs.userId;
    password_ = cs.password;
  };
  // A data source registered without NoCreat=1 (by an earlier installation)
  // would let the driver create a missing database file as an empty one:
  // open such a source by its registered attributes, with NoCreat=1.
  if (ReadDataSourceAttribute(cs.dataSource, QStringLiteral("NoCreat")).trimmed() != u"1" &&
      OpenByRegisteredAttributes(*this, cs.dataSource)) {
    keepFile();
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    registered_ = true;
    if (!db.isValid()) throw Failure(kOwnError, QStringLiteral("QODBC driver not available"));
    // QtSql's ODBC driver opens a bare data-source name, not "DSN=...".
    db.setDatabaseName(cs.dataSource);
    db.setUserName(cs.userId);
    db.setPassword(cs.password);
    if (!db.open()) {
      QSqlError e = db.lastError();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name_);
      registered_ = false;
      // unixODBC's driver manager keeps what it read of odbc.ini for 20
      // seconds, so a data source registered just after a failed open stays
      // "not found" for it. The installer API reads the file afresh: when it
      // shows the data source registered, connect by its registered
      // attributes instead.
      if (OpenByRegisteredAttributes(*this, cs.dataSource)) {
        keepFile();
        return;
      }
      throw DbError(NumberOf(e) == 0 ? -1 : NumberOf(e), TextOf(e).isEmpty() ? QStringLiteral("cannot open data source") : TextOf(e));
    }
  }
  finishOpen();
  keepFile();
}

void Connection::openDriverString(const QString& odbcString) {
  openByDriver(odbcString, QString(), QString());
  lastOpen_ = odbcString;
  user_.clear();
  password_.clear();
}

void Connection::openByDriver(const QString& odbcString, const QString& user, const QString& password) {
  close();
  QString s = odbcString;
  if (!s.endsWith(QLatin1Char(';'))) s += QLatin1Char(';');
  if (!s.contains(QStringLiteral("BigInt="), Qt::CaseInsensitive)) s += QStringLiteral("BigInt=1;");
  // The driver creates a missing file as an empty database unless told not
  // to; only the builder of the shipped file asks for that (NoCreat=0).
  if (!s.contains(QStringLiteral("NoCreat="), Qt::CaseInsensitive)) s += QStringLiteral("NoCreat=1;");
  if (!s.contains(QStringLiteral("Timeout="), Qt::CaseInsensitive))
    s += QStringLiteral("Timeout=%1;").arg(kBusyTimeoutMs);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    registered_ = true;
    db.setDatabaseName(s);
    db.setUserName(user);
    db.setPassword(password);
    if (!db.open()) {
      QSqlError e = db.lastError();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name_);
      registered_ = false;
      throw DbError(kOwnError, TextOf(e));
    }
  }
  finishOpen();
}

void Connection::reopen() {
  if (lastOpen_.isEmpty()) throw Failure(kOwnError, QStringLiteral("数据库没有连接。"));
  // Copies: the texts are this connection's own members.
  const QString text = lastOpen_, user = user_, password = password_;
  openByDriver(text, user, password);
}

void Connection::openLike(const Connection& other) {
  if (other.lastOpen_.isEmpty()) throw Failure(kOwnError, QStringLiteral("数据库没有连接。"));
  lastOpen_ = other.lastOpen_;
  user_ = other.user_;
  password_ = other.password_;
  reopen();
}

void Connection::finishOpen() {
  static quint64 opens = 0;
  openSerial_ = ++opens;
  KeepHeapForReads();
  // Without BigInt=1 the SQLite driver reports integers as 32-bit and every
  // amount above 214,748.3647 would be cut silently: refuse such a connection.
  try {
    QVariant v = scalar(QStringLiteral("SELECT 5000000000"));
    if (v.toLongLong() != 5000000000LL) {
      close();
      throw Failure(kOwnError, QStringLiteral("数据源未设置 BigInt=1，金额会被截断。"));
    }
    Reader r = read(QStringLiteral("PRAGMA database_list"));
    path_.clear();
    while (r.next()) {
      if (r.text(1) == QStringLiteral("main")) path_ = r.text(2);
    }
    for (const QString& pragma : SessionPragmas()) exec(pragma);
  } catch (...) {
    close();
    throw;
  }
}

void Connection::close() {
  snapshot_ = false;
  stepping_.reset();
  // Once closed, the connection leaves QtSql alone: the run-wide connection
  // is destroyed at exit after QtSql's own registry is gone.
  if (!registered_) return;
  registered_ = false;
  if (QSqlDatabase::contains(name_)) {
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      if (db.isOpen()) {
        if (inTransaction_) db.rollback();
        db.close();
      }
    }
    QSqlDatabase::removeDatabase(name_);
  }
  registered_ = false;
  inTransaction_ = false;
  path_.clear();
}

bool Connection::isOpen() const { return QSqlDatabase::contains(name_) && database().isOpen(); }

QSqlQuery Connection::prepare(const QString& sql, const QVariantList& params) {
  QSqlDatabase db = database();
  if (!db.isOpen()) throw Failure(kOwnError, QStringLiteral("数据库没有连接。"));
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) fail(q.lastError());
  for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
  return q;
}

int Connection::exec(const QString& sql, const QVariantList& params) {
  QSqlQuery q = prepare(sql, params);
  if (!q.exec()) fail(q.lastError());
  return q.numRowsAffected();
}

Reader Connection::read(const QString& sql, const QVariantList& params) {
  QSqlQuery q = prepare(sql, params);
  if (!q.exec()) fail(q.lastError());
  return Reader(std::move(q), path_);
}

namespace {

// The literal of a parameter that can stand in the statement's text, or a
// null QString for any other.
QString SafeLiteral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return QString::number(v.toLongLong());
    case QMetaType::QString: {
      const QString s = v.toString();
      if (s.size() > 32) return {};
      for (QChar ch : s)
        if (ch.unicode() > 0x7f || !ch.isLetterOrNumber()) return {};
      return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    default:
      return {};
  }
}

// sql with each parameter marker replaced by its literal, or a null QString
// when a parameter cannot be written so or the markers do not match.
QString WithLiterals(const QString& sql, const QVariantList& params) {
  QString out;
  out.reserve(sql.size() + 16 * params.size());
  qsizetype next = 0;
  QChar quote;
  for (QChar ch : sql) {
    if (!quote.isNull()) {
      if (ch == quote) quote = QChar();
    } else if (ch == u'\'' || ch == u'"') {
      quote = ch;
    } else if (ch == u'?') {
      if (next >= params.size()) return {};
      const QString literal = SafeLiteral(params[next++]);
      if (literal.isNull()) return {};
      out += literal;
      continue;
    }
    out += ch;
  }
  if (next != params.size() || !quote.isNull()) return {};
  return out;
}

}  // namespace

Reader Connection::stream(const QString& sql, const QVariantList& params) {
  if (inTransaction_ || !isOpen() || path_.isEmpty()) return read(sql, params);
  const QString literal = params.isEmpty() ? sql : WithLiterals(sql, params);
  if (literal.isNull()) return read(sql, params);
  return stepping().read(literal);
}

Connection& Connection::stepping() {
  if (!stepping_) {
    auto c = std::make_unique<Connection>();
    c->openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1;").arg(DriverDatabaseValue(path_)));
    c->exec(QStringLiteral("PRAGMA query_only = 1"));
    stepping_ = std::move(c);
  }
  return *stepping_;
}

void Connection::beginSnapshot() {
  if (inTransaction_ || snapshot_) return;
  if (!isOpen() || path_.isEmpty()) throw Failure(kOwnError, QStringLiteral("数据库没有连接。"));
  Connection& s = stepping();
  s.exec(QStringLiteral("BEGIN"));
  snapshot_ = true;
  try {
    // A deferred transaction takes its lock at its first read: taken now,
    // so that the state is the one of this moment.
    (void)s.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
  } catch (...) {
    endSnapshot();
    throw;
  }
}

void Connection::endSnapshot() {
  if (!snapshot_) return;
  snapshot_ = false;
  try {
    if (stepping_) stepping_->exec(QStringLiteral("ROLLBACK"));
  } catch (const Failure&) {
    stepping_.reset();
  }
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
  Reader r = read(sql, params);
  if (!r.next()) return {};
  return r.value(0);
}

void Connection::begin() {
  if (inTransaction_) throw Failure(kOwnError, QStringLiteral("事务不能嵌套。"));
  QSqlDatabase db = database();
  if (!db.isOpen()) throw Failure(kOwnError, QStringLiteral("数据库没有连接。"));
  if (!db.transaction()) fail(db.lastError());
  inTransaction_ = true;
}

void Connection::commit() {
  QSqlDatabase db = database();
  if (!db.commit()) {
    const QSqlError error = db.lastError();
    inTransaction_ = false;
    endFailedTransaction(db);
    throw DbError(NumberOf(error), TextOf(error), IsDuplicateKey(error), path_).asCommitFailure();
  }
  inTransaction_ = false;
}

void Connection::rollback() {
  QSqlDatabase db = database();
  inTransaction_ = false;
  if (!db.rollback()) {
    const QSqlError error = db.lastError();
    if (endFailedTransaction(db)) return;
    fail(error);
  }
}

bool Connection::endFailedTransaction(QSqlDatabase& db) {
  // A COMMIT that fails may leave SQLite with no transaction (an I/O error
  // at its journal's sync rolls it back, or it took effect) while the ODBC
  // driver still counts one open and QtSql has left autocommit off. Both
  // then refuse to end it, so the driver never begins another: every later
  // statement would commit on its own and a later rollback undo nothing.
  // Ending the transaction the driver counts brings all three into line:
  // rolled back where SQLite still holds it, else on a transaction begun
  // for the purpose.
  if (db.rollback()) return true;
  {
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN"))) return false;
  }
  return db.rollback();
}

QStringList SessionPragmas() {
  return {QStringLiteral("PRAGMA foreign_keys = OFF"),
          // A sort too big for the page cache (a year's ledger lines) is
          // written out in sorted pieces; two helper threads sort the pieces
          // while the statement goes on: measured 10-15% off the whole-year
          // ledger on two cores and on eight.
          QStringLiteral("PRAGMA threads = 2")};
}

Connection& DbConnection() {
  // Never destroyed: a static's destructor would run after QtSql's own
  // globals are gone and crash the program's exit. The program closes it
  // before main returns.
  static Connection* const c = new Connection;
  return *c;
}

Transaction::Transaction(Connection& c) : c_(c) {
  c_.begin();
  open_ = true;
}

Transaction::~Transaction() {
  if (open_) {
    try {
      c_.rollback();
    } catch (...) {
      // A destructor must not throw; the failure that ended the work is told.
    }
  }
}

void Transaction::commit() {
  c_.commit();
  open_ = false;
}

void Transaction::rollback() {
  open_ = false;
  c_.rollback();
}

Savepoint::Savepoint(Connection& c, QString name) : c_(c), name_(std::move(name)) {
  c_.exec(QStringLiteral("SAVEPOINT ") + name_);
  open_ = true;
}

Savepoint::~Savepoint() {
  if (open_) {
    try {
      c_.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
      c_.exec(QStringLiteral("RELEASE SAVEPOINT ") + name_);
    } catch (...) {
      // A destructor must not throw; the enclosing transaction still rolls back.
    }
  }
}

void Savepoint::release() {
  c_.exec(QStringLiteral("RELEASE SAVEPOINT ") + name_);
  open_ = false;
}

}  // namespace quilbo::db
