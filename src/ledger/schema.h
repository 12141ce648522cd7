#pragma once
// The schema registry: every table of the database file, its columns in
// physical order, each column's kind and the table's key. The shipped file is
// created from it, the row writers bind by it, twins are copied by it and the
// backup files are written and read by it. A table name that varies at run
// time reaches SQL text only after a lookup here.
#include <QString>
#include <QStringList>
#include <vector>

namespace quilbo::schema {

// The longest free text (a description typed into the day sheet) a text
// column takes, in bytes as the input boxes count them (two for a character
// outside ASCII). Every record-line file has to carry it back: a backup or
// month file field holds at most 64 KB of GBK, and the edition exchange
// writes four digits for each character, so 16,384 characters fit all of
// them. The other text boxes have their own, shorter limits.
inline constexpr int kMaxFreeTextBytes = 16384;

enum class Kind {
  Text,     // code or free text
  Date,     // 'yyyy/mm/dd'
  Month,    // 'yyyy/mm' or the opening month 'yyyy/00'
  Flag,     // one- or two-character flag
  Amount,   // ten-thousandths in a 64-bit integer
  Rate,     // ten-thousandths in a 64-bit integer
  Integer,  // whole number
};

struct Column {
  QString name;
  Kind kind;
};

struct Table {
  QString name;
  std::vector<Column> columns;
  QStringList key;          // the identity the statements assume; may be empty
  bool keyEnforced = false; // the database refuses a second row with the key
  QString twinOf{};           // the table whose layout this one copies, if any
  QList<QStringList> indexes{};  // further lookups worth an index

  int columnCount() const { return static_cast<int>(columns.size()); }
  int indexOf(const QString& column) const;  // 0-based, -1 when absent
  QStringList columnNames() const;
};

// Every table, in a fixed order.
const std::vector<Table>& Tables();

// The whitelist: the table of that exact name, or nullptr.
const Table* Find(QStringView name);
// As Find, but throws db::DbError when the name is not a table of ours.
const Table& Require(QStringView name);

// The statements that create a table and its key or index.
QStringList CreateStatements(const Table& t);

}  // namespace quilbo::schema
