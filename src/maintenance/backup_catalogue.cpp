/*
 * Reads every backup catalogue row from T_BACKUP in SEQNO order, then checks one row's file name,
 * table name and field count before they reach the file system or a statement.
 */
#include "maintenance/backup_catalogue.h"
#include "platform/db/result.h"

#include <QRegularExpression>

namespace quilbo::maintenance {

std::vector<CatalogueRow> ReadCatalogue(db::Connection& c) {
  std::vector<CatalogueRow> rows;
  db::Reader r = c.read(QStringLiteral("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
  while (r.next()) {
    CatalogueRow row;
    row.seqNo = int(r.integer(0));
    row.textName = r.text(1).trimmed();
    row.fieldCount = int(r.integer(2));
    row.tableName = r.text(3).trimmed();
    rows.push_back(row);
  }
  return rows;
}

const schema::Table& CheckCatalogueRow(const CatalogueRow& row) {
  // Letters, digits and underscores only, so no separator or dot can lead out of the folder; an
  // empty name also fails.
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
  if (!plainName.match(row.textName).hasMatch())
    throw Failure(kOwnError, QStringLiteral("备份目录中的文件名“%1”无效。").arg(row.textName));
  const schema::Table& t = schema::Require(row.tableName);
  // The count must lie from 1 to the smaller of the table's column count and 66, so a 70-column
  // table still takes at most 66 fields.
  if (row.fieldCount < 1 || row.fieldCount > t.columnCount() || row.fieldCount > kMaxRecordFields)
    throw Failure(kOwnError, QStringLiteral("备份目录中表“%1”的字段数 %2 无效。").arg(row.tableName).arg(row.fieldCount));
  // Rows after the first are read per set with WHERE CID = ?, so their table needs that column.
  if (row.seqNo > 1 && t.indexOf(QStringLiteral("CID")) < 0)
    throw Failure(kOwnError, QStringLiteral("表“%1”没有 CID 列。").arg(row.tableName));
  return t;
}

}  // namespace quilbo::maintenance
