/*
 * Finds a column's position by name, ignoring case, returning the first match or -1, and lists the
 * column names in physical order.
 */
#include "platform/db/table_layout.h"

namespace quilbo::schema {

int Table::indexOf(const QString& column) const {
  for (int i = 0; i < columnCount(); ++i)
    if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QStringList Table::columnNames() const {
  QStringList out;
  for (const auto& c : columns) out << c.name;
  return out;
}

}  // namespace quilbo::schema
