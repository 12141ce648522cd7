/*
 * Moves the per-set journal patterns and standard descriptions between their stored tables and
 * work copies, and edits the work copies row by row. Table names come from the schema registry and
 * are spliced into SQL text, while values are bound. One column list serves both tables, so a work
 * table must carry the stored table's column names. CarryAccountCodeIntoPatterns writes the stored
 * pattern table directly, inside its caller's transaction.
 */
#include "master/edit_lists.h"

#include <functional>

#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "platform/db/connection.h"

namespace quilbo::master {

namespace {

// "col1", "col2", ... of a registry table, for statements that copy whole rows.
QString ColumnList(const schema::Table& t) {
  // Double-quoted, so SQL reads each name as an identifier spelled exactly as the registry gives
  // it.
  QStringList cols;
  for (const QString& c : t.columnNames()) cols << QStringLiteral("\"%1\"").arg(c);
  return cols.join(QStringLiteral(", "));
}

// Runs one change of the work copy in its own transaction.
Result ChangeInTransaction(const QString& sql, const QVariantList& params, const QString& procedure) {
  // One statement in its own transaction; if its WHERE matches no row, nothing changes.
  return ResultOf(procedure, [&] {
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    c.exec(sql, params);
    t.commit();
  });
}

// Runs a writer of the ledger in its own transaction: its failure is its own
// box; a failure of the transaction names procedure.
Result WriteInTransaction(const std::function<Result()>& write, const QString& procedure) {
  return ResultOf(procedure, [&]() -> Result {
    // A writer's failed Result is passed back unchanged, and leaving without commit leaves the
    // transaction uncommitted.
    db::Transaction t;
    if (Result r = write(); !r) return r;
    t.commit();
    return Result();
  });
}

}  // namespace

Result CopyListIntoWorkTable(const QString& cid, const EditListTables& tables, const QString& procedure) {
  return ResultOf(procedure, [&] {
    const schema::Table& stored = schema::Require(tables.stored);
    const schema::Table& work = schema::Require(tables.work);
    const QString cols = ColumnList(stored);
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    // Every row goes, whatever its set, so afterwards the work copy holds only the set just
    // loaded.
    c.exec(QStringLiteral("DELETE FROM \"%1\"").arg(work.name));
    c.exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\" WHERE \"CID\" = ?")
               .arg(work.name, cols, stored.name),
           {cid});
    t.commit();
  });
}

Result StoreWorkTable(const QString& cid, const EditListTables& tables, const QString& procedure) {
  return ResultOf(procedure, [&] {
    const schema::Table& stored = schema::Require(tables.stored);
    const schema::Table& work = schema::Require(tables.work);
    const QString cols = ColumnList(stored);
    QString order;
    // storeOrder becomes SQL text, so it is first checked against the work table's columns. An
    // unknown name throws kOwnError with a message naming the column and the table.
    if (!tables.storeOrder.isEmpty()) {
      if (work.indexOf(tables.storeOrder) < 0)
        throw Failure(kOwnError, QStringLiteral("“%1”不是%2的列。").arg(tables.storeOrder, work.name));
      // For descriptions this appends ORDER BY "TEKINO". Patterns have an empty storeOrder and are
      // inserted in whatever order the work table yields.
      order = QStringLiteral(" ORDER BY \"%1\"").arg(tables.storeOrder);
    }
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    // The delete and the insert share one transaction. Only the work table's rows of this set are
    // copied back.
    c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"CID\" = ?").arg(stored.name), {cid});
    c.exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\" WHERE \"CID\" = ?%4")
               .arg(stored.name, cols, work.name, order),
           {cid});
    t.commit();
  });
}

Result CountWorkRows(const EditListTables& tables, qint64& rows, const QString& procedure) {
  return ResultOf(procedure, [&] {
    const schema::Table& work = schema::Require(tables.work);
    // Counts every row regardless of CID; after CopyListIntoWorkTable, that is the loaded set's
    // rows only.
    rows = db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(work.name)).toLongLong();
  });
}

Result ReadPatternLists(const QString& cid, PatternLists& lists, const QString& procedure) {
  return ResultOf(procedure, [&] {
    db::Connection& c = db::DbConnection();
    PatternLists out;
    {
      // Null or empty account codes are left out, as are KOCODE 202, 258 and 362.
      db::Reader r = c.read(QStringLiteral("SELECT \"KMCODE\", \"KANNAME\" FROM \"T_KANJO\" "
                                           "WHERE \"KMCODE\" IS NOT NULL AND \"KMCODE\" <> '' "
                                           "AND \"KOCODE\" NOT IN (?, ?, ?) AND \"SYORIKBN\" = ? AND \"SIYOU\" = ? "
                                           "ORDER BY \"KMCODE\""),
                            {QStringLiteral("202"), QStringLiteral("258"), QStringLiteral("362"), QStringLiteral("0"),
                             QStringLiteral("Y")});
      while (r.next()) out.accounts << r.text(0) + QLatin1Char(' ') + r.text(1);
    }
    {
      // Read from the stored T_TEKIYO, not WK_TEKIYO, so descriptions changed in the work copy but
      // not yet stored are not offered.
      db::Reader r =
          c.read(QStringLiteral("SELECT \"TENAME\" FROM \"T_TEKIYO\" WHERE \"CID\" = ? ORDER BY \"TEKINO\""), {cid});
      while (r.next()) out.descriptions << r.text(0);
    }
    lists = std::move(out);
  });
}

Result ReadWorkPattern(const QString& cid, const QString& krcode, const QString& kscode,
                       std::optional<PatternText>& pattern, const QString& procedure) {
  // Reset first, so both a failure and a missing pair leave nullopt; only the first row read is
  // used.
  pattern.reset();
  return ResultOf(procedure, [&] {
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT \"SINAME\", \"TENAME\" FROM \"WK_SI_PATTERN\" "
                                                          "WHERE \"CID\" = ? AND \"KRCODE\" = ? AND \"KSCODE\" = ?"),
                                           {cid, krcode, kscode});
    if (r.next()) pattern = PatternText{r.text(0), r.text(1)};
  });
}

Result RegisterWorkPattern(const QString& cid, const QString& krcode, const QString& kscode, const PatternText& text,
                           const QString& procedure) {
  return WriteInTransaction(
      [&] {
        // Writes to kPatternTables.work, the WK_SI_PATTERN copy, never to the stored table.
        return ledger::WriteSiPatternTable(
            ledger::RowValues({cid, krcode, kscode, text.siname, text.tename, QStringLiteral("1"), QString()}),
            kPatternTables.work);
      },
      procedure);
}

Result ModifyWorkPattern(const QString& cid, const QString& krcode, const QString& kscode, const PatternText& text,
                         const QString& procedure) {
  return ChangeInTransaction(QStringLiteral("UPDATE \"WK_SI_PATTERN\" SET \"SINAME\" = ?, \"TENAME\" = ? "
                                            "WHERE \"CID\" = ? AND \"KRCODE\" = ? AND \"KSCODE\" = ?"),
                             {text.siname, text.tename, cid, krcode, kscode}, procedure);
}

Result DeleteWorkPattern(const QString& cid, const QString& krcode, const QString& kscode, const QString& procedure) {
  return ChangeInTransaction(
      QStringLiteral("DELETE FROM \"WK_SI_PATTERN\" WHERE \"CID\" = ? AND \"KRCODE\" = ? AND \"KSCODE\" = ?"),
      {cid, krcode, kscode}, procedure);
}

void CarryAccountCodeIntoPatterns(const QString& cid, const QString& oldCode, const QString& newCode) {
  db::Connection& c = db::DbConnection();
  // Two statements, so a pattern naming the old code as KRCODE, as KSCODE or as both follows it on
  // each side. Only T_SI_PATTERN changes; WK_SI_PATTERN does not.
  c.exec(QStringLiteral("UPDATE T_SI_PATTERN SET KRCODE = ? WHERE CID = ? AND KRCODE = ?"), {newCode, cid, oldCode});
  c.exec(QStringLiteral("UPDATE T_SI_PATTERN SET KSCODE = ? WHERE CID = ? AND KSCODE = ?"), {newCode, cid, oldCode});
}

Result ReadWorkDescriptions(const QString& cid, std::vector<Description>& descriptions, const QString& procedure) {
  return ResultOf(procedure, [&] {
    std::vector<Description> out;
    // TEKINO is text; for the three-digit numbers SmallestFreeNumber gives, text order equals
    // number order.
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT \"TEKINO\", \"TENAME\" FROM \"WK_TEKIYO\" WHERE \"CID\" = ? ORDER BY \"TEKINO\""),
        {cid});
    while (r.next()) out.push_back({r.text(0), r.text(1)});
    descriptions = std::move(out);
  });
}

QString SmallestFreeNumber(const QList<int>& used) {
  // Counts up from 1: for used {1, 2, 4} the loop stops at 3 and returns "003". Zero and negative
  // numbers never block, and 1000 or more formats wider, as "1000".
  int k = 1;
  while (used.contains(k)) ++k;
  return QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
}

Result RegisterWorkDescription(const QString& cid, const Description& description, const QString& procedure) {
  return WriteInTransaction(
      [&] {
        // Writes to WK_TEKIYO with the number taken as given; nothing here checks it against
        // numbers already in use.
        return ledger::WriteTekiyoTable(ledger::RowValues({cid, description.tekino, description.tename}),
                                        kDescriptionTables.work);
      },
      procedure);
}

Result ModifyWorkDescription(const QString& cid, const Description& description, const QString& procedure) {
  // Only TENAME changes, with the set and number selecting the row.
  return ChangeInTransaction(
      QStringLiteral("UPDATE \"WK_TEKIYO\" SET \"TENAME\" = ? WHERE \"CID\" = ? AND \"TEKINO\" = ?"),
      {description.tename, cid, description.tekino}, procedure);
}

Result DeleteWorkDescription(const QString& cid, const QString& tekino, const QString& procedure) {
  return ChangeInTransaction(QStringLiteral("DELETE FROM \"WK_TEKIYO\" WHERE \"CID\" = ? AND \"TEKINO\" = ?"),
                             {cid, tekino}, procedure);
}

}  // namespace quilbo::master
