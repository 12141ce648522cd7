#pragma once
// The layout of one database table as the program knows it: its columns in
// physical order, each column's kind, its key. The program's own tables are
// listed in the schema registry (ledger/schema.h); the layer below the
// ledger (the reports) works on a layout without knowing the registry.
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace quilbo::schema {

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

}  // namespace quilbo::schema
