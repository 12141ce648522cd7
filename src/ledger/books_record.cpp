#include "ledger/books_record.h"

#include "ledger/schema.h"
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

void AnnounceBooksRecordChanged() { emit BooksRecordEvents::instance().changed(); }

}  // namespace quilbo::ledger
