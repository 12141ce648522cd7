#include "maintenance/year_vectors.h"

#include <QStringList>

#include "ledger/schema.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

namespace quilbo::maintenance {

namespace {

QStringList VectorColumns() {
  QStringList cols;
  for (const auto& c : schema::Require(QStringLiteral("P_KESANSYO")).columns) cols << QStringLiteral("\"%1\"").arg(c.name);
  return cols;
}

}  // namespace

StoredYearVectors StoredYearVectors::beforeRestore() {
  StoredYearVectors v;
  const QStringList cols = VectorColumns();
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT %1 FROM BT_KESANSYO WHERE CID = ? ORDER BY rowid").arg(cols.join(u',')),
      {Run().CurrentCID});
  while (r.next()) {
    QVariantList row;
    for (int i = 0; i < cols.size(); ++i) row << r.value(i);
    v.rows_.push_back(row);
  }
  return v;
}

void StoredYearVectors::keepForRestoredYear(const QDate& kisyu, const QDate& kimatu) const {
  if (!kisyu.isValid() || !kimatu.isValid()) return;
  db::Connection& c = db::DbConnection();
  const QString cid = Run().CurrentCID;
  c.exec(QStringLiteral("DELETE FROM P_KESANSYO WHERE CID = ? AND DATEYMD >= ?"), {cid, dates::ToText(kimatu)});
  const QString previousEnd = dates::ToText(kisyu.addDays(-1));
  if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM P_KESANSYO WHERE CID = ? AND DATEYMD = ?"), {cid, previousEnd})
          .toLongLong() > 0)
    return;
  const QStringList cols = VectorColumns();
  const int dateAt = static_cast<int>(cols.indexOf(QStringLiteral("\"DATEYMD\"")));
  for (const QVariantList& row : rows_) {
    if (row.value(dateAt).toString() != previousEnd) continue;
    // One stored vector per set.
    c.exec(QStringLiteral("DELETE FROM P_KESANSYO WHERE CID = ?"), {cid});
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    c.exec(QStringLiteral("INSERT INTO P_KESANSYO (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), row);
    return;
  }
}

}  // namespace quilbo::maintenance
