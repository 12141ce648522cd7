#include "ledger/books_record.h"

#include <QStringList>

#include "ledger/schema.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"

namespace quilbo::ledger {

void RefreshBooksRecordCopy(const QString& cid) {
  // The copy has the record's columns; both names come from the schema
  // registry, never from input.
  const QString columns = schema::Require(u"WK_COMPANY").columnNames().join(u", ");
  db::Connection& c = db::DbConnection();
  c.exec(QStringLiteral("DELETE FROM WK_COMPANY"));
  c.exec(QStringLiteral("INSERT INTO WK_COMPANY (%1) SELECT %1 FROM T_COMP_MAIN WHERE CID = ?").arg(columns), {cid});
}

BooksRecordCopy ReadBooksRecordCopy() {
  const schema::Table& t = schema::Require(u"WK_COMPANY");
  db::Reader r = db::DbConnection().read(QStringLiteral("SELECT %1 FROM WK_COMPANY").arg(t.columnNames().join(u", ")));
  BooksRecordCopy copy;
  if (!r.next()) return copy;
  copy.found = true;
  for (int i = 0; i < t.columnCount(); ++i) copy.values << r.value(i);
  copy.cid = r.text(QStringLiteral("CID"));
  copy.kisyu = r.text(QStringLiteral("KISYU"));
  copy.kimatu = r.text(QStringLiteral("KIMATU"));
  copy.nendosu = r.text(QStringLiteral("NENDOSU"));
  copy.gkbn = r.text(QStringLiteral("GKBN"));
  copy.siinlday = r.text(QStringLiteral("SIINLDAY"));
  copy.aicode = r.text(QStringLiteral("AICODE"));
  copy.kancng = r.text(QStringLiteral("KANCNG"));
  return copy;
}

BooksRecordEvents& BooksRecordEvents::instance() {
  static BooksRecordEvents events;
  return events;
}

bool PreviousYearSwitchedIn(const QString& cid) {
  // A row left for a set without a books record switches nothing in.
  return db::DbConnection()
      .scalar(QStringLiteral("SELECT 1 FROM %1 s JOIN T_COMP_MAIN m ON m.CID = s.CID WHERE s.CID = ?")
                  .arg(schema::Require(kYearSwitchTable).name),
              {cid})
      .isValid();
}

void StorePreviousYearSwitch(const QString& cid) {
  const QString table = schema::Require(kYearSwitchTable).name;
  db::Connection& c = db::DbConnection();
  c.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(table), {cid});
  c.exec(QStringLiteral("INSERT INTO %1 (CID) VALUES (?)").arg(table), {cid});
}

void ClearPreviousYearSwitch(const QString& cid) {
  db::DbConnection().exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(schema::Require(kYearSwitchTable).name),
                          {cid});
}

bool WorkingYearIsArchivedYear(const QString& cid) {
  db::Connection& c = db::DbConnection();
  const QVariant working = c.scalar(QStringLiteral("SELECT KISYU FROM T_COMP_MAIN WHERE CID = ?"), {cid});
  const QVariant archived = c.scalar(QStringLiteral("SELECT KISYU FROM BT_COMP_MAIN WHERE CID = ?"), {cid});
  const QString w = working.isNull() ? QString() : working.toString();
  return !w.isEmpty() && w == (archived.isNull() ? QString() : archived.toString());
}

void PrepareYearSwitchTable() {
  db::Connection& c = db::DbConnection();
  const schema::Table& t = schema::Require(kYearSwitchTable);
  if (c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {t.name}).isValid())
    return;
  for (const QString& sql : schema::CreateStatements(t)) c.exec(sql);
  // Before the switch was stored, a set counted as switched in while its
  // working year was its archived one: such a set was switched in when the
  // file was last used, and its current year waits in its copy.
  QStringList sets;
  {
    db::Reader r = c.read(QStringLiteral("SELECT CID FROM T_COMP_MAIN ORDER BY CID"));
    while (r.next()) sets << r.text(0);
  }
  for (const QString& cid : sets)
    if (WorkingYearIsArchivedYear(cid)) StorePreviousYearSwitch(cid);
}

void TakeRunStateFromBooks() {
  RunState& run = Run();
  const BooksRecordCopy copy = ReadBooksRecordCopy();
  // The copy holds the current set's record: the set the work left current
  // (a switch, a deletion, the start-up) is the one it names.
  const QString cid = copy.found ? copy.cid : kNoSet;
  run.CurrentCID = cid;
  run.PeriodLabel = copy.found ? PeriodLabelOf(copy.gkbn, copy.nendosu, copy.kisyu) : QString();
  run.NowYearLoaded = !PreviousYearSwitchedIn(cid);
}

}  // namespace quilbo::ledger
