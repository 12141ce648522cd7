#include "maintenance/year_vectors.h"

#include <QStringList>
#include <QVariantList>
#include <optional>

#include "ledger/amount_range.h"
#include "ledger/books_record.h"
#include "ledger/schema.h"
#include "maintenance/year_end.h"
#include "platform/db/connection.h"
#include "platform/text/money.h"

namespace quilbo::maintenance {

namespace {

QStringList VectorColumns() {
  QStringList cols;
  for (const auto& c : schema::Require(QStringLiteral("P_KESANSYO")).columns) cols << QStringLiteral("\"%1\"").arg(c.name);
  return cols;
}

}  // namespace

Result StoreArchivedYearVector(const QString& cid) {
  db::Connection& c = db::DbConnection();
  const QStringList columns = VectorColumns();
  const QString cols = columns.join(u',');
  const FiscalYear archived = ArchivedFiscalYear(cid);
  // What the restored tables hold: a backup written with the previous year
  // switched in holds the archived year in the working tables too.
  const bool archivedYearWorking = ledger::WorkingYearIsArchivedYear(cid);
  std::optional<QVariantList> vector;
  if (archived.valid() && !archivedYearWorking) {
    try {
      // Everything but the vector read here is undone when this ends.
      db::Savepoint archivedYear(c, QStringLiteral("archived_year_vector"));
      if (Result loaded = LoadArchivedYear(cid); !loaded) return loaded;
      c.exec(QStringLiteral("DELETE FROM P_KESANSYO WHERE CID = ?"), {cid});
      if (Result stored = StoreYearVector(cid, archived.startYM(), archived.endYM(), archived.endDate); !stored)
        return stored;
      db::Reader r = c.read(QStringLiteral("SELECT %1 FROM P_KESANSYO WHERE CID = ?").arg(cols), {cid});
      if (r.next()) {
        QVariantList row;
        for (qsizetype i = 0; i < columns.size(); ++i) row << r.value(int(i));
        vector = row;
      }
    } catch (const MoneyOverflow&) {
      // Archived amounts no save has checked (read from a backup) may sum
      // past 64 bits in the statement's formulas.
      throw Failure(kOwnError, ledger::OutOfRangeText(QStringLiteral("上一年度的年度利润"), Money::totalLimit()));
    }
  }
  // One stored vector per set.
  c.exec(QStringLiteral("DELETE FROM P_KESANSYO WHERE CID = ?"), {cid});
  if (archived.valid() && archivedYearWorking) {
    c.exec(QStringLiteral("INSERT INTO P_KESANSYO (%1) SELECT %1 FROM BT_KESANSYO WHERE CID = ?").arg(cols), {cid});
  } else if (vector) {
    QStringList marks;
    for (qsizetype i = 0; i < vector->size(); ++i) marks << QStringLiteral("?");
    c.exec(QStringLiteral("INSERT INTO P_KESANSYO (%1) VALUES (%2)").arg(cols, marks.join(u',')), *vector);
  }
  return {};
}

}  // namespace quilbo::maintenance
