/*
 * Reads the rows of an executed query cell by cell. When the query runs on QtSql's ODBC driver and
 * exposes its statement handle, next() fetches with SQLFetch and converts each cell by the column
 * type QtSql recorded; otherwise it goes through QSqlQuery::next() and value(). The constructor
 * takes the query by move and records the column types once, and next() then fills row_. Fetch
 * errors are thrown as DbError carrying the database path, so Result::error can name a trouble of
 * the file.
 */
#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlResult>
#include <QTime>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"

namespace quilbo::db {

namespace {

// Text cells are read in chunks of this many bytes; almost every text of the
// books fits in one.
constexpr SQLLEN kChunkBytes = 1024;

// Throws the statement's first diagnostic record, keeping the path for DbError. A native number of
// 0 becomes -1, which sqliteCode() reads as no SQLite code. When no record can be read, a plain
// own failure is thrown instead.
[[noreturn]] void FailFetch(SQLHSTMT stmt, const QString& databasePath) {
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message, sizeof(message), &length)))
    throw DbError(native != 0 ? static_cast<int>(native) : -1,
                  QString::fromUtf8(reinterpret_cast<const char*>(message)), false, databasePath);
  throw Failure(kOwnError, QStringLiteral("读取数据失败。"));
}

// The executed statement behind a QtSql ODBC query, or null for any other
// driver (which is then read through QtSql).
SQLHSTMT StatementOf(const QSqlQuery& q) {
  // Only this driver's handle is an ODBC statement. A query with any other precision policy is
  // also left to QtSql.
  if (!q.driver() || qstrcmp(q.driver()->metaObject()->className(), "QODBCDriver") != 0) return nullptr;
  if (q.numericalPrecisionPolicy() != QSql::LowPrecisionDouble) return nullptr;
  const QVariant h = q.result()->handle();
  // The handle is read as an SQLHANDLE only after its meta type proves it is one.
  if (!h.isValid() || h.metaType() != QMetaType::fromType<SQLHANDLE>()) return nullptr;
  return *static_cast<const SQLHANDLE*>(h.constData());
}

// A null of the column's own type, so a NULL cell keeps its column's type.
template <typename T>
QVariant Null() {
  return QVariant(QMetaType::fromType<T>(), nullptr);
}

}  // namespace

Reader::Reader(QSqlQuery&& q, const QString& databasePath)
    : q_(std::move(q)), rec_(q_.record()), databasePath_(databasePath) {
  // A null stmt_ sends every next() down the QtSql path.
  stmt_ = StatementOf(q_);
  kinds_.reserve(rec_.count());
  // cell() converts each column by these kinds, read once here rather than per row.
  for (int i = 0; i < rec_.count(); ++i) kinds_.push_back(rec_.field(i).metaType().id());
}

int Reader::columnCount() const { return rec_.count(); }
QString Reader::columnName(int i) const { return rec_.fieldName(i); }

bool Reader::next() {
  if (!stmt_) {
    if (!q_.next()) {
      row_.clear();
      return false;
    }
    row_.resize(rec_.count());
    for (int i = 0; i < rec_.count(); ++i) row_[i] = q_.value(i);
    return true;
  }
  row_.clear();
  // done_ keeps SQLFetch from being called again once it has returned SQL_NO_DATA. A result with
  // no columns yields no rows.
  if (done_ || kinds_.empty()) return false;
  const SQLRETURN r = SQLFetch(stmt_);
  if (r == SQL_NO_DATA) {
    done_ = true;
    return false;
  }
  if (!SQL_SUCCEEDED(r)) FailFetch(stmt_, databasePath_);
  row_.reserve(kinds_.size());
  // Columns are read left to right, the order SQLGetData requires unless the driver allows any
  // order.
  for (size_t i = 0; i < kinds_.size(); ++i) row_.push_back(cell(static_cast<int>(i), kinds_[i]));
  return true;
}

// The whole text of a cell, chunk by chunk, as the driver's UTF-8 (its wide
// form costs the driver an allocation per cell); an empty text is an empty,
// non-null QString.
QString Reader::textCell(int column, bool& null) {
  // The chunk buffer is allocated once and reused for every text cell.
  if (chunk_.size() < static_cast<size_t>(kChunkBytes)) chunk_.resize(kChunkBytes);
  null = false;
  QByteArray pieces;  // only for a text longer than one chunk
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN r =
        SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, chunk_.data(), kChunkBytes, &indicator);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) FailFetch(stmt_, databasePath_);
    if (indicator == SQL_NULL_DATA) {
      null = true;
      return QString();
    }
    // A chunk that did not hold the rest of the text is full up to its
    // terminating zero.
    const bool more = indicator == SQL_NO_TOTAL || indicator > kChunkBytes - 1;
    const qsizetype bytes = more ? kChunkBytes - 1 : static_cast<qsizetype>(indicator);
    if (!more && pieces.isEmpty()) {
      // An empty text returns a non-null empty string so that it stays distinct from NULL.
      if (bytes == 0) return QStringLiteral("");
      return QString::fromUtf8(chunk_.data(), bytes);
    }
    pieces.append(chunk_.data(), bytes);
    if (!more) break;
  }
  return pieces.isEmpty() ? QStringLiteral("") : QString::fromUtf8(pieces);
}

QVariant Reader::cell(int column, int kind) {
  const auto col = static_cast<SQLUSMALLINT>(column + 1);
  SQLLEN indicator = 0;
  // Returns false for a NULL cell and throws on any failed call.
  auto get = [&](SQLSMALLINT type, void* target, SQLLEN size) {
    const SQLRETURN r = SQLGetData(stmt_, col, type, target, size, &indicator);
    if (!SQL_SUCCEEDED(r)) FailFetch(stmt_, databasePath_);
    return indicator != SQL_NULL_DATA;
  };
  switch (kind) {
    case QMetaType::LongLong: {
      SQLBIGINT v = 0;
      return get(SQL_C_SBIGINT, &v, sizeof(v)) ? QVariant(static_cast<qlonglong>(v)) : Null<qlonglong>();
    }
    case QMetaType::ULongLong: {
      SQLUBIGINT v = 0;
      return get(SQL_C_UBIGINT, &v, sizeof(v)) ? QVariant(static_cast<qulonglong>(v)) : Null<qulonglong>();
    }
    case QMetaType::Int: {
      SQLINTEGER v = 0;
      return get(SQL_C_SLONG, &v, sizeof(v)) ? QVariant(static_cast<int>(v)) : Null<int>();
    }
    case QMetaType::UInt: {
      SQLUINTEGER v = 0;
      return get(SQL_C_ULONG, &v, sizeof(v)) ? QVariant(static_cast<uint>(v)) : Null<uint>();
    }
    case QMetaType::Double: {
      SQLDOUBLE v = 0;
      return get(SQL_C_DOUBLE, &v, sizeof(v)) ? QVariant(static_cast<double>(v)) : Null<double>();
    }
    case QMetaType::QDate: {
      SQL_DATE_STRUCT v{};
      return get(SQL_C_TYPE_DATE, &v, sizeof(v)) ? QVariant(QDate(v.year, v.month, v.day)) : Null<QDate>();
    }
    case QMetaType::QTime: {
      SQL_TIME_STRUCT v{};
      return get(SQL_C_TYPE_TIME, &v, sizeof(v)) ? QVariant(QTime(v.hour, v.minute, v.second)) : Null<QTime>();
    }
    case QMetaType::QDateTime: {
      SQL_TIMESTAMP_STRUCT v{};
      if (!get(SQL_C_TYPE_TIMESTAMP, &v, sizeof(v))) return Null<QDateTime>();
      // The ODBC fraction is in nanoseconds; dividing by 1000000 gives milliseconds (123456789
      // becomes 123).
      return QVariant(QDateTime(QDate(v.year, v.month, v.day),
                                QTime(v.hour, v.minute, v.second, static_cast<int>(v.fraction / 1000000))));
    }
    case QMetaType::QByteArray: {
      QByteArray out;
      char buffer[4096];
      for (;;) {
        const SQLRETURN r = SQLGetData(stmt_, col, SQL_C_BINARY, buffer, sizeof(buffer), &indicator);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) FailFetch(stmt_, databasePath_);
        if (indicator == SQL_NULL_DATA) return Null<QByteArray>();
        // Binary data has no terminator, so a full chunk keeps all 4096 bytes, where text keeps
        // 1023.
        const bool more = indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof(buffer));
        out.append(buffer, more ? static_cast<qsizetype>(sizeof(buffer)) : static_cast<qsizetype>(indicator));
        if (!more) break;
      }
      return out;
    }
    default: {
      // Text, and every type QtSql reads as text; QtSql gives a NULL text
      // as an invalid QVariant.
      bool null = false;
      // A NULL text becomes an invalid QVariant, as QtSql gives it.
      QString s = textCell(column, null);
      return null ? QVariant() : QVariant(std::move(s));
    }
  }
}

}  // namespace quilbo::db
